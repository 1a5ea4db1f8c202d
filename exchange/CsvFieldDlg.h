#pragma once
// "CSV(Delimited) file format": the user checks the fields that make up a CSV line and puts them
// in order. The rules live in CCsvFieldList; the dialog shows its rows. After OK the column list
// holds the checked fields' columns in their order.

#include "exchange/CsvFields.h"
#include "foundation/ui/BMSkinDialog.h"

#include <QStringList>

class QPushButton;
class QTreeWidget;

class CCsvFieldDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    enum Control
    {
        IDD = 8200,
        IDC_SELECT_ALL = 1128,
        IDC_FIELDS = 1129,
        IDC_MOVE_UP = 1130,
        IDC_MOVE_DOWN = 1131
    };

    explicit CCsvFieldDlg(QWidget* parent = nullptr);
    ~CCsvFieldDlg() override;

    // Every column in table order until OK, then the chosen ones.
    const QStringList& GetColumns() const { return m_columns; }

    QTreeWidget* FieldList() const { return m_pList; }
    QPushButton* Button(int id) const;
    const CCsvFieldList& Fields() const { return m_fields; }

    void accept() override;

private:
    void Fill(int selectRow);
    void OnMove(bool up);
    void UpdateButtons();
    int SelectedRow() const;

    CCsvFieldList m_fields;
    QStringList m_columns;
    QTreeWidget* m_pList = nullptr;      // child of the dialog
    QPushButton* m_pSelectAll = nullptr; // child of the dialog
    QPushButton* m_pUp = nullptr;        // child of the dialog
    QPushButton* m_pDown = nullptr;      // child of the dialog
};
