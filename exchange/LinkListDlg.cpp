/*
 * Lists links as checkable name and address rows and adds the checked ones as bookmarks through
 * the sink when OK is pressed. A subclass supplies the rows in LoadRows, which runs once, on the
 * first show. Select All checks every row. On OK, each checked row goes to the target folder, the
 * batch is committed, and any refused or lost rows are reported in one box before the dialog
 * closes.
 */
#include "exchange/LinkListDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/ui/BMSmallControls.h"
#include "foundation/util/MessageBox.h"

#include <QPushButton>

CLinkListDlg::CLinkListDlg(IBookmarkSink& sink, const QString& caption, int listId, QWidget* parent)
    : CBMSkinDialog(parent), m_sink(sink)
{
    SetCaptionText(caption);
    CBMSkin::ApplyFace(this);
    const CBMDialogUnits units(font());
    resize(units.Size(300, 200));
    m_pList = new CBMListCtrl(this);
    m_pList->setProperty("controlId", listId);
    m_pList->setGeometry(units.Rect(12, 34, 276, 134));
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("URL")});
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Name gets a third of the list's width and URL the other two thirds plus two pixels: a
    // 600-pixel list gives columns of 200 and 402.
    const int third = m_pList->width() / 3;
    m_pList->setColumnWidth(0, third);
    m_pList->setColumnWidth(1, 2 * third + 2);
    m_pSelectAll = new QPushButton(QStringLiteral("&Select All"), this);
    m_pSelectAll->setProperty("controlId", IDC_SELECT_ALL);
    m_pSelectAll->setGeometry(units.Rect(12, 176, 60, 14));
    connect(m_pSelectAll, &QPushButton::clicked, this, &CLinkListDlg::SelectAll);
    AddOkCancelButtons({182, 176}, {238, 176});
}

void CLinkListDlg::showEvent(QShowEvent* event)
{
    // Rows load on the first show only, so showing the dialog again keeps them. The clear() drops
    // any row added before that show.
    if (!m_bLoaded) {
        m_bLoaded = true;
        m_pList->clear();
        LoadRows();
    }
    CBMSkinDialog::showEvent(event);
}

void CLinkListDlg::AddRow(const QString& name, const QString& address)
{
    auto* item = new QTreeWidgetItem(m_pList, {name, address});
    // The check box sits in column 0, which is where accept reads each row's state.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
}

void CLinkListDlg::SelectAll()
{
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        m_pList->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void CLinkListDlg::accept()
{
    // Reset so that Added() counts only this OK.
    m_nAdded = 0;
    int failed = 0;
    QString reason;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_pList->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        QString error;
        // Rows go with no note to m_nTargetFolderId. When a row is refused, only the last error
        // survives as the reported reason.
        if (m_sink.AddUrl(item->text(0), item->text(1), m_nTargetFolderId, nullptr, &error)) {
            ++m_nAdded;
        } else {
            ++failed;
            reason = error;
        }
    }
    // What the file does not keep was not added either.
    if (QString error; const int lost = kestro::CommitCountingLost(m_sink, m_nAdded, &error)) {
        failed += lost;
        m_nAdded -= lost;
        reason = error;
    }
    if (failed > 0)
        ShowErrorBox(QStringLiteral("Failed to add new URL! (%1 of %2: %3)")
                         .arg(QString::number(failed), QString::number(failed + m_nAdded), reason));
    // The dialog closes even when some rows failed.
    CBMSkinDialog::accept();
}
