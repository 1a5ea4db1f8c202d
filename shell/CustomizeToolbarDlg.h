#pragma once
// "Customize Toolbar": the commands the toolbar can hold on the left, the bar's buttons in their
// order on the right. Buttons and separators are added, removed and moved; Reset gives the
// program's own bar. Nothing changes until OK.

#include "foundation/ui/BMSkinDialog.h"

#include <QList>

class CCommandTable;
class QListWidget;
class QListWidgetItem;

class CCustomizeToolbarDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    // table must outlive the dialog; layout: the bar as it stands.
    CCustomizeToolbarDlg(CCommandTable& table, const QList<int>& layout, QWidget* parent = nullptr);

    QList<int> Layout() const;
    void SetLayout(const QList<int>& layout);

    // Each acts on the selected row; false when there is none to act on.
    bool AddSelected();
    bool RemoveSelected();
    bool MoveSelected(int step);
    void Reset();

    QListWidget* AvailableList() const { return m_pAvailable; }
    QListWidget* CurrentList() const { return m_pCurrent; }

private:
    QListWidgetItem* MakeItem(int id) const;
    void FillAvailable();

    CCommandTable& m_table;
    QListWidget* m_pAvailable = nullptr; // children of the dialog
    QListWidget* m_pCurrent = nullptr;
};
