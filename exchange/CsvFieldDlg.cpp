/*
 * Builds the CSV field dialog on top of a CCsvFieldList, which holds the order and the check
 * marks. The tree widget only shows that list: Fill rebuilds it after a bulk change, while a
 * single check box toggle goes straight into the list through itemChanged. A move button changes
 * the list, makes the same swap in m_columns and refills with the moved row selected.
 * UpdateButtons enables the move buttons from the list's CanMove rules for the selected row. OK
 * replaces m_columns with the checked columns in order, and the dialog stays open when none is
 * checked.
 */
#include "exchange/CsvFieldDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/util/MessageBox.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

CCsvFieldDlg::CCsvFieldDlg(QWidget* parent) : CBMSkinDialog(parent)
{
    setWindowTitle(QStringLiteral("CSV(Delimited) file format"));
    SetCaptionText(windowTitle());
    CBMSkin::ApplyFace(this);
    const CBMDialogUnits units(font());
    resize(units.Size(220, 170));

    m_pList = new QTreeWidget(this);
    m_pList->setProperty("controlId", int(IDC_FIELDS));
    m_pList->setGeometry(units.Rect(10, 30, 140, 120));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setHeaderLabels({QStringLiteral("CVS Field No"), QStringLiteral("Kestro field name")});
    m_pList->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A third of the list for the number; the label takes the rest (the last section stretches).
    m_pList->setColumnWidth(0, (m_pList->width() - 2 * m_pList->frameWidth()) / 3);

    const auto makeButton = [&](int id, const QString& text, int y) {
        auto* button = new QPushButton(text, this);
        button->setProperty("controlId", id);
        button->setGeometry(units.Rect(158, y, 52, 14));
        return button;
    };
    m_pSelectAll = makeButton(IDC_SELECT_ALL, QStringLiteral("&Select All"), 30);
    m_pUp = makeButton(IDC_MOVE_UP, QStringLiteral("Move &Up"), 52);
    m_pDown = makeButton(IDC_MOVE_DOWN, QStringLiteral("Move &Down"), 70);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    AddOkCancelButtons({104, 152}, {160, 152}, &ok, &cancel);
    ok->setText(QStringLiteral("&Ok"));
    cancel->setText(QStringLiteral("&Cancel"));

    connect(m_pSelectAll, &QPushButton::clicked, this, [this] {
        m_fields.SelectAll();
        Fill(SelectedRow());
    });
    connect(m_pUp, &QPushButton::clicked, this, [this] { OnMove(true); });
    connect(m_pDown, &QPushButton::clicked, this, [this] { OnMove(false); });
    // Only column 0 has a check box. Fill blocks this signal, so only a toggle made by the user
    // writes a check mark into the list.
    connect(m_pList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0)
            m_fields.SetChecked(m_pList->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CCsvFieldDlg::UpdateButtons);

    // m_columns starts in the list's starting order, which is table order, so GetColumns returns
    // all six columns until OK. Fill(-1) selects nothing, so both move buttons start disabled:
    // CanMoveUp(-1) and CanMoveDown(-1) are false.
    for (int row = 0; row < m_fields.Count(); ++row)
        m_columns << QString::fromLatin1(kCsvFields[size_t(m_fields.FieldAt(row))].m_pszColumn);
    Fill(-1);
}

CCsvFieldDlg::~CCsvFieldDlg() = default;

QPushButton* CCsvFieldDlg::Button(int id) const
{
    switch (id) {
    case IDC_SELECT_ALL:
        return m_pSelectAll;
    case IDC_MOVE_UP:
        return m_pUp;
    case IDC_MOVE_DOWN:
        return m_pDown;
    default:
        return nullptr;
    }
}

int CCsvFieldDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    return selected.isEmpty() ? -1 : m_pList->indexOfTopLevelItem(selected.front());
}

void CCsvFieldDlg::Fill(int selectRow)
{
    {
        // Blocking signals keeps clear and setCheckState from sending each check state back
        // through itemChanged, and keeps UpdateButtons from running on a half-built list. It runs
        // once after the block instead.
        const QSignalBlocker blocker(m_pList);
        m_pList->clear();
        for (int row = 0; row < m_fields.Count(); ++row) {
            auto* item = new QTreeWidgetItem(m_pList, {QString::number(row), m_fields.LabelAt(row)});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, m_fields.IsChecked(row) ? Qt::Checked : Qt::Unchecked);
        }
        // topLevelItem returns null for -1 or for a row past the end, so Fill(-1) leaves no
        // selection.
        if (QTreeWidgetItem* item = m_pList->topLevelItem(selectRow)) {
            m_pList->setCurrentItem(item);
            item->setSelected(true);
        }
    }
    UpdateButtons();
}

void CCsvFieldDlg::OnMove(bool up)
{
    const int row = SelectedRow();
    // The list returns -1 when nothing is selected or the row is at an edge, for example Up on row
    // 0. Otherwise it returns the new row: Down on row 2 gives 3, and rows 2 and 3 trade places
    // both in the list and in m_columns.
    const int moved = up ? m_fields.MoveUp(row) : m_fields.MoveDown(row);
    if (moved < 0)
        return;
    m_columns.swapItemsAt(row, moved);
    Fill(moved);
}

void CCsvFieldDlg::UpdateButtons()
{
    const int row = SelectedRow();
    m_pUp->setEnabled(m_fields.CanMoveUp(row));
    m_pDown->setEnabled(m_fields.CanMoveDown(row));
}

void CCsvFieldDlg::accept()
{
    // m_columns is overwritten only when OK succeeds. Cancel, or an OK with nothing checked,
    // leaves it as it was.
    const QStringList checked = m_fields.CheckedColumns();
    if (checked.isEmpty()) {
        ShowMessageBox(QStringLiteral("At least one field will be selected!"));
        return;
    }
    m_columns = checked;
    CBMSkinDialog::accept();
}
