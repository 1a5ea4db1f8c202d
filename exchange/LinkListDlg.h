#pragma once
// A list of links, each with a check box, of which OK adds the checked ones as bookmarks of the
// target folder: the body of the dialogs that take links from browser windows and from HTML
// pages. The dialog fills its list once, as it opens.

#include "exchange/ExchangeInterfaces.h"
#include "foundation/ui/BMSkinDialog.h"

#include <QList>
#include <QString>

class CBMListCtrl;
class QPushButton;

class CLinkListDlg : public CBMSkinDialog
{
    Q_OBJECT
public:
    enum Control
    {
        IDC_LIST = 1127,
        IDC_SELECT_ALL = 1128
    };

    // The checked rows go to sink, which must outlive the dialog.
    CLinkListDlg(IBookmarkSink& sink, const QString& caption, int listId, QWidget* parent = nullptr);

    // The folder the bookmarks go to; -1 until it is set.
    int m_nTargetFolderId = -1;

    // A new unchecked row at the end.
    void AddRow(const QString& name, const QString& address);
    void SelectAll();
    // Adds the checked rows, top to bottom, makes them stay, then closes; the rows not added
    // (refused, or lost with a batch that could not be saved) are reported once.
    void accept() override;

    CBMListCtrl* List() const { return m_pList; }
    QPushButton* SelectAllButton() const { return m_pSelectAll; }
    // Rows added by the last OK.
    int Added() const { return m_nAdded; }

protected:
    // Fills the list, as the dialog opens.
    virtual void LoadRows() = 0;
    void showEvent(QShowEvent* event) override;

private:
    IBookmarkSink& m_sink;
    bool m_bLoaded = false;
    int m_nAdded = 0;
    CBMListCtrl* m_pList = nullptr;      // child of the dialog
    QPushButton* m_pSelectAll = nullptr; // child of the dialog
};
