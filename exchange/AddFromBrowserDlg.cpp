/*
 * Lists the addresses that browser windows on the desktop hold, for the link list dialog.
 * ReadBrowserUrls matches each browser class against the top-level windows, then searches each
 * matching frame's descendants for the address field. The dialog owns the window enumerator, and
 * LoadBrowserUrls turns each row into a list row.
 */
#include "exchange/AddFromBrowserDlg.h"

#include "exchange/ClipboardMonitor.h"

namespace {

constexpr qsizetype kTitleLength = 255;
constexpr qsizetype kTextLength = 1024;

} // namespace

namespace kestro {

const QList<SBrowserClass>& BrowserClasses()
{
    static const QList<SBrowserClass> classes = {
        {"IEFrame", "Edit"},
        {"Afx:400000:b:10011:6:20899", "Edit"},
        {"OpWindow", "FRAMES2"},
    };
    return classes;
}

QList<SBrowserUrl> ReadBrowserUrls(const CBMWindowEnumerator& windows)
{
    QList<SBrowserUrl> rows;
    // Top-level windows are enumerated once and reused for every browser class.
    const QList<BMWindowInfo> top = windows.Enumerate(0);
    for (const SBrowserClass& browser : BrowserClasses()) {
        for (const BMWindowInfo& frame : top) {
            if (frame.className != QLatin1String(browser.frame))
                continue;
            const QString title = frame.title.left(kTitleLength);
            for (const BMWindowInfo& field : EnumerateDescendants(windows, frame.handle)) {
                if (field.className != QLatin1String(browser.address))
                    continue;
                // An empty capture means the field holds no address, so it adds no row.
                const QString address = CapturedAddress(field.title.left(kTextLength));
                if (!address.isEmpty())
                    rows.append({title, address});
            }
        }
    }
    return rows;
}

} // namespace kestro

// A null enumerator is replaced by a created one, so LoadBrowserUrls can dereference m_pWindows.
CAddFromBrowserDlg::CAddFromBrowserDlg(IBookmarkSink& sink, std::unique_ptr<CBMWindowEnumerator> windows,
                                       QWidget* parent)
    : CLinkListDlg(sink, QStringLiteral("Import URL from browser"), IDC_LIST, parent),
      m_pWindows(windows ? std::move(windows) : CreateWindowEnumerator())
{
}

void CAddFromBrowserDlg::LoadBrowserUrls()
{
    for (const SBrowserUrl& row : kestro::ReadBrowserUrls(*m_pWindows))
        AddRow(row.name, row.address);
}
