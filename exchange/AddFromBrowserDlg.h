#pragma once
// Captures the addresses that browser windows on the desktop show: the windows of each browser
// class in turn, and in each the child windows that hold the address. The user checks rows and OK
// adds them as bookmarks of the target folder. On X11 a window's text is its title as the window
// manager knows it; browsers of this desktop keep their address bar inside their own window, so
// only windows that show an address as a child window of their own are listed.

#include "exchange/ExchangeInterfaces.h"
#include "foundation/ui/BMSkinDialog.h"
#include "platform/windows/WindowEnumerator.h"

#include <QList>
#include <QString>

#include <memory>

class CBMListCtrl;
class QPushButton;

// One row of the capture: the browser window's title and the address its field holds.
struct SBrowserUrl
{
    QString name;
    QString address;
    bool operator==(const SBrowserUrl&) const = default;
};

// The top-level window class of a browser and the class of its child that holds the address.
struct SBrowserClass
{
    const char* frame;
    const char* address;
};

namespace kestro {

// The browsers searched, in order.
const QList<SBrowserClass>& BrowserClasses();
// Every address field's first line that is a web address, with its window's title (at most 255
// characters; the field's text is read up to 1024), in table order and then window order.
// Nothing is compared: the same address twice gives two rows.
QList<SBrowserUrl> ReadBrowserUrls(const CBMWindowEnumerator& windows);

} // namespace kestro

class CAddFromBrowserDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    enum Control
    {
        IDC_LIST = 1127,
        IDC_SELECT_ALL = 1128
    };

    // The checked rows go to sink, which must outlive the dialog; none lists the desktop's windows.
    CAddFromBrowserDlg(IBookmarkSink& sink, std::unique_ptr<CBMWindowEnumerator> windows = nullptr,
                       QWidget* parent = nullptr);

    // The folder the bookmarks go to; -1 until it is set.
    int m_nTargetFolderId = -1;

    // Fills the list; runs once, as the dialog opens.
    void LoadBrowserUrls();
    void SelectAll();
    // Adds the checked rows, top to bottom, then closes; a failed add is reported once.
    void accept() override;

    CBMListCtrl* List() const { return m_pList; }
    QPushButton* SelectAllButton() const { return m_pSelectAll; }
    // Rows added by the last OK.
    int Added() const { return m_nAdded; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    IBookmarkSink& m_sink;
    std::unique_ptr<CBMWindowEnumerator> m_pWindows;
    bool m_bLoaded = false;
    int m_nAdded = 0;
    CBMListCtrl* m_pList = nullptr;      // child of the dialog
    QPushButton* m_pSelectAll = nullptr; // child of the dialog
};
