#include "exchange/AddFromBrowserDlg.h"

#include "exchange/ClipboardMonitor.h"
#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/ui/BMSmallControls.h"
#include "foundation/util/MessageBox.h"

#include <QHeaderView>
#include <QPushButton>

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
    const QList<BMWindowInfo> top = windows.Enumerate(0);
    for (const SBrowserClass& browser : BrowserClasses()) {
        for (const BMWindowInfo& frame : top) {
            if (frame.className != QLatin1String(browser.frame))
                continue;
            const QString title = frame.title.left(kTitleLength);
            for (const BMWindowInfo& field : windows.Enumerate(frame.handle)) {
                if (field.className != QLatin1String(browser.address))
                    continue;
                const QString address = CapturedAddress(field.title.left(kTextLength));
                if (!address.isEmpty())
                    rows.append({title, address});
            }
        }
    }
    return rows;
}

} // namespace kestro

CAddFromBrowserDlg::CAddFromBrowserDlg(IBookmarkSink& sink, std::unique_ptr<CBMWindowEnumerator> windows,
                                       QWidget* parent)
    : CBMSkinDialog(parent), m_sink(sink), m_pWindows(windows ? std::move(windows) : CreateWindowEnumerator())
{
    SetCaptionText(QStringLiteral("Import URL from browser"));
    CBMSkin::ApplyFace(this);
    const CBMDialogUnits units(font());
    resize(units.Size(300, 200));
    m_pList = new CBMListCtrl(this);
    m_pList->setProperty("controlId", IDC_LIST);
    m_pList->setGeometry(units.Rect(12, 34, 276, 134));
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("URL")});
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    const int third = m_pList->width() / 3;
    m_pList->setColumnWidth(0, third);
    m_pList->setColumnWidth(1, 2 * third + 2);
    m_pSelectAll = new QPushButton(QStringLiteral("&Select All"), this);
    m_pSelectAll->setProperty("controlId", IDC_SELECT_ALL);
    m_pSelectAll->setGeometry(units.Rect(12, 176, 60, 14));
    connect(m_pSelectAll, &QPushButton::clicked, this, &CAddFromBrowserDlg::SelectAll);
    AddOkCancelButtons({182, 176}, {238, 176});
}

void CAddFromBrowserDlg::showEvent(QShowEvent* event)
{
    if (!m_bLoaded) {
        m_bLoaded = true;
        LoadBrowserUrls();
    }
    CBMSkinDialog::showEvent(event);
}

void CAddFromBrowserDlg::LoadBrowserUrls()
{
    m_pList->clear();
    for (const SBrowserUrl& row : kestro::ReadBrowserUrls(*m_pWindows)) {
        auto* item = new QTreeWidgetItem(m_pList, {row.name, row.address});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
}

void CAddFromBrowserDlg::SelectAll()
{
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        m_pList->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void CAddFromBrowserDlg::accept()
{
    m_nAdded = 0;
    int failed = 0;
    QString reason;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_pList->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        QString error;
        if (m_sink.AddUrl(item->text(0), item->text(1), m_nTargetFolderId, nullptr, &error)) {
            ++m_nAdded;
        } else {
            ++failed;
            reason = error;
        }
    }
    if (failed > 0)
        ShowErrorBox(QStringLiteral("Failed to add new URL! (%1 of %2: %3)")
                         .arg(QString::number(failed), QString::number(failed + m_nAdded), reason));
    CBMSkinDialog::accept();
}
