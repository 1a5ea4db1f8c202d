#pragma once
// "Customize columns": the user moves columns between the hidden list ("&Free") and the shown
// list ("&Show columns") and orders the shown ones. CColumnChooser holds the rules; the dialog
// shows its two lists and saves the set on OK.

#include "foundation/ui/BMSkinDialog.h"

#include <QList>
#include <QString>

class CBMColumnDefs;
class CBMListBox;
class CSettingsStore;
class QPushButton;

class CColumnChooser final
{
public:
    struct SItem
    {
        int id = 0;
        QString text;
    };
    struct SButtonStates
    {
        bool add = false;
        bool remove = false;
        bool up = false;
        bool down = false;
    };

    // Columns without a title are left out of both lists.
    explicit CColumnChooser(const CBMColumnDefs& defs);

    const QList<SItem>& Free() const { return m_free; }
    const QList<SItem>& Shown() const { return m_shown; }

    // Moves the selected free items to the end of the shown list, the highest index first.
    void Add(const QList<int>& selectedFree);
    // Moves the selected shown items to the end of the free list, the highest index first; a
    // required column stays. Returns how many were refused.
    int Remove(const QList<int>& selectedShown);
    // The item's new index; -1 when it cannot move (first or last already, or not one selected).
    int MoveUp(const QList<int>& selectedShown);
    int MoveDown(const QList<int>& selectedShown);

    SButtonStates States(int freeSelected, const QList<int>& selectedShown, int currentShown) const;

    // Writes the shown ids into the set; false when none is shown.
    bool Commit(CBMColumnDefs& defs) const;

private:
    const CBMColumnDefs& m_defs;
    QList<SItem> m_free;
    QList<SItem> m_shown;
};

class CColumnSelDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    enum Control
    {
        IDC_FREE = 1092,
        IDC_SHOWN = 1093,
        IDC_MOVE_DOWN = 1094,
        IDC_ADD = 1095,
        IDC_REMOVE = 1096,
        IDC_MOVE_UP = 1097
    };

    // Both are not owned and must outlive the dialog; OK saves the set to settings.
    CColumnSelDlg(CBMColumnDefs* defs, CSettingsStore* settings, QWidget* parent = nullptr);
    ~CColumnSelDlg() override;

    CBMListBox* FreeList() const { return m_pFree; }
    CBMListBox* ShownList() const { return m_pShown; }
    QPushButton* Button(int id) const;
    QPushButton* OkButton() const { return m_pOk; }

    void accept() override;

private:
    void Fill();
    void OnAdd();
    void OnRemove();
    void OnMove(bool up);
    void UpdateButtons();
    static QList<int> SelectedRows(const CBMListBox* list);

    CBMColumnDefs* m_pDefs = nullptr;      // not owned
    CSettingsStore* m_pSettings = nullptr; // not owned
    std::unique_ptr<CColumnChooser> m_pChooser;
    CBMListBox* m_pFree = nullptr;    // child of the dialog
    CBMListBox* m_pShown = nullptr;   // child of the dialog
    QPushButton* m_pAdd = nullptr;    // child of the dialog
    QPushButton* m_pRemove = nullptr; // child of the dialog
    QPushButton* m_pUp = nullptr;     // child of the dialog
    QPushButton* m_pDown = nullptr;   // child of the dialog
    QPushButton* m_pOk = nullptr;     // child of the dialog
    QPushButton* m_pCancel = nullptr; // child of the dialog
};
