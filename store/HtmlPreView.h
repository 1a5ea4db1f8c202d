#pragma once
// The preview pane under the URL list: a web browser with a toolbar of its own (Home, Back,
// Forward, Stop, Refresh, add the page as a bookmark, the address box and Open). The browser is
// made only when the pane first shows a page, so the program runs without the web engine (and
// what it loads) until then; the pane shows its own blank before.

#include "platform/browser/WebBrowser.h"

#include <QHash>
#include <QWidget>

class CBMEnterComboBox;
class QAction;
class QLabel;
class QStackedWidget;
class QToolBar;

namespace kestro::preview {

// The address the pane navigates to for a text typed or chosen; invalid for an empty text and for
// any address the preview does not show (only web pages: no local files, no view-source:, data:
// or javascript:).
QUrl NavigableUrl(const QString& text);

} // namespace kestro::preview

class CHtmlPreView final : public QWidget
{
    Q_OBJECT
public:
    enum Command
    {
        ID_HOME = 32875,
        ID_BACK = 32876,
        ID_FORWARD = 32877,
        ID_STOP = 32878,
        ID_REFRESH = 32879,
        ID_ADD_URL = 32880,
        ID_ADDRESS = 32881,
        ID_OPEN = 32882,
    };

    explicit CHtmlPreView(QWidget* parent = nullptr);
    ~CHtmlPreView() override;

    // What makes the browser; without one the pane shows no page.
    void SetBrowserFactory(WebBrowserFactory factory) { m_factory = std::move(factory); }
    // Adding the page shown as a bookmark: whether it can be done now (a folder is selected and
    // its file may be written), and doing it with the page's address.
    void SetBookmarkAdder(std::function<bool()> canAdd, std::function<void(const QString& address)> add);

    // What the URL list's preview does: the address goes into the box and is shown.
    void ShowAddress(const QString& address);
    // The go-to steps with text: the box shows it, its list gains it unless an entry begins with it
    // (letter case ignored), and the browser goes there. An address the preview does not show is
    // refused with a note in the pane.
    void GoTo(const QString& text);
    // The note the pane shows in place of a refused page; empty while it shows none.
    QString RefusalText() const;
    // Adds the page shown as a bookmark; refused, with a message, when there is none.
    void AddPageAsBookmark();
    void UpdateCommandStates();

    CBMEnterComboBox* AddressBox() const { return m_pAddress; }
    QAction* Action(int id) const { return m_actions.value(id, nullptr); }
    // None until the pane first shows a page.
    IWebBrowser* Browser() const { return m_pBrowser.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool EnsureBrowser();
    void OnUrlChanged(const QUrl& url);

    QToolBar* m_pToolBar = nullptr;
    CBMEnterComboBox* m_pAddress = nullptr;
    QStackedWidget* m_pPage = nullptr; // the blank, the refusal note or the browser
    QWidget* m_pBlank = nullptr;       // in the browser's place until it is made
    QLabel* m_pRefusal = nullptr;
    QHash<int, QAction*> m_actions;
    WebBrowserFactory m_factory;
    std::unique_ptr<IWebBrowser> m_pBrowser;
    std::function<bool()> m_canAdd;
    std::function<void(const QString&)> m_add;
    bool m_bEditEnding = false; // while the address box's editing ends
};
