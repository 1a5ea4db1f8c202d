#pragma once
// Captures the addresses that browser windows on the desktop show: the windows of each browser
// class in turn, and in each the windows below it, at any depth, that hold the address. The user checks rows
// and OK adds them as bookmarks of the target folder. On X11 a window's text is its title as the window
// manager knows it; browsers of this desktop keep their address bar inside their own window, so
// only windows that show an address as a child window of their own are listed.

#include "exchange/LinkListDlg.h"
#include "platform/windows/WindowEnumerator.h"

#include <QList>
#include <QString>

#include <memory>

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

class CAddFromBrowserDlg final : public CLinkListDlg
{
    Q_OBJECT
public:
    // The checked rows go to sink, which must outlive the dialog; none lists the desktop's windows.
    CAddFromBrowserDlg(IBookmarkSink& sink, std::unique_ptr<CBMWindowEnumerator> windows = nullptr,
                       QWidget* parent = nullptr);

    // Fills the list; runs once, as the dialog opens.
    void LoadBrowserUrls();

protected:
    void LoadRows() override { LoadBrowserUrls(); }

private:
    std::unique_ptr<CBMWindowEnumerator> m_pWindows;
};
