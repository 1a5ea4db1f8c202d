/*
 * Implements the column dialog. CColumnChooser works on two plain lists of id and title, taken
 * from the column set when it is built, and writes back only in Commit. Each dialog handler passes
 * the lists' selected rows to the chooser, rebuilds both list widgets from it with Fill, and then
 * recomputes the button states. Rebuilding clears every selection, so the buttons follow the
 * chooser's state, not the old selection. Without a column set there is no chooser, and every
 * handler returns at once.
 */
#include "foundation/ui/ColumnSelDlg.h"

#include "foundation/ui/BMColumnDefs.h"
#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/ui/BMSmallControls.h"
#include "foundation/util/MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// Highest row first with duplicates dropped, so that taking one row never moves a row still to be
// taken. Example: {1, 3, 3} gives {3, 1}.
QList<int> Descending(QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

// The free list keeps definition order and the shown list keeps the set's shown order. A shown id
// with no definition is left out.
CColumnChooser::CColumnChooser(const CBMColumnDefs& defs) : m_defs(defs)
{
    for (const CBMColumnDef& def : defs.GetDefinitions()) {
        if (!defs.IsShown(def.id) && !def.text.isEmpty())
            m_free << SItem{def.id, def.text};
    }
    for (int id : defs.GetShownIds()) {
        const CBMColumnDef* def = defs.GetDefinition(id);
        if (def && !def->text.isEmpty())
            m_shown << SItem{id, def->text};
    }
}

void CColumnChooser::Add(const QList<int>& selectedFree)
{
    // Because rows go highest first, several items arrive in reverse: selecting rows 1 and 3
    // appends row 3 and then row 1.
    for (int row : Descending(selectedFree)) {
        // A row outside the free list is skipped without a word.
        if (row >= 0 && row < m_free.size())
            m_shown << m_free.takeAt(row);
    }
}

int CColumnChooser::Remove(const QList<int>& selectedShown)
{
    int refused = 0;
    for (int row : Descending(selectedShown)) {
        if (row < 0 || row >= m_shown.size())
            continue;
        // The required column keeps its place, and the count tells the dialog how many beeps to
        // give.
        if (m_defs.IsRequired(m_shown[row].id)) {
            ++refused;
            continue;
        }
        m_free << m_shown.takeAt(row);
    }
    return refused;
}

int CColumnChooser::MoveUp(const QList<int>& selectedShown)
{
    if (selectedShown.size() != 1)
        return -1;
    const int row = selectedShown.front();
    // Row 0 has no row above it to swap with.
    if (row <= 0 || row >= m_shown.size())
        return -1;
    m_shown.swapItemsAt(row, row - 1);
    return row - 1;
}

int CColumnChooser::MoveDown(const QList<int>& selectedShown)
{
    if (selectedShown.size() != 1)
        return -1;
    const int row = selectedShown.front();
    // On an empty list size() - 1 is -1, so every row is refused.
    if (row < 0 || row >= m_shown.size() - 1)
        return -1;
    m_shown.swapItemsAt(row, row + 1);
    return row + 1;
}

// Up and Down go by the current row, not the selected one, and only while exactly one row is
// selected.
CColumnChooser::SButtonStates CColumnChooser::States(int freeSelected, const QList<int>& selectedShown,
                                                     int currentShown) const
{
    SButtonStates states;
    states.add = freeSelected > 0;
    states.remove = !selectedShown.isEmpty();
    const bool one = selectedShown.size() == 1;
    states.up = one && currentShown > 0;
    states.down = one && currentShown >= 0 && currentShown < m_shown.size() - 1;
    return states;
}

bool CColumnChooser::Commit(CBMColumnDefs& defs) const
{
    // An empty shown list leaves the set unchanged.
    if (m_shown.isEmpty())
        return false;
    QList<int> ids;
    for (const SItem& item : m_shown)
        ids << item.id;
    defs.SetShownIds(ids);
    return true;
}

CColumnSelDlg::CColumnSelDlg(CBMColumnDefs* defs, CSettingsStore* settings, QWidget* parent)
    : CBMSkinDialog(parent), m_pDefs(defs), m_pSettings(settings)
{
    SetCaptionText(QStringLiteral("Customize columns"));
    CBMSkin::ApplyFace(this);
    // Every geometry below is in dialog units of the dialog's font, converted by units.
    const CBMDialogUnits units(font());
    resize(units.Size(280, 200));

    auto* freeLabel = new QLabel(QStringLiteral("&Free"), this);
    freeLabel->setGeometry(units.Rect(10, 40, 100, 8));
    m_pFree = new CBMListBox(this);
    m_pFree->setProperty("controlId", IDC_FREE);
    m_pFree->setGeometry(units.Rect(10, 50, 100, 120));
    freeLabel->setBuddy(m_pFree);
    auto* shownLabel = new QLabel(QStringLiteral("&Show columns"), this);
    shownLabel->setGeometry(units.Rect(170, 40, 100, 8));
    m_pShown = new CBMListBox(this);
    m_pShown->setProperty("controlId", IDC_SHOWN);
    m_pShown->setGeometry(units.Rect(170, 50, 100, 120));
    shownLabel->setBuddy(m_pShown);
    for (CBMListBox* list : {m_pFree, m_pShown}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Only the change notification updates the buttons; every other code is ignored.
        connect(list, &CBMListBox::Notify, this, [this](int code) {
            if (code == CBMListBox::kChanged)
                UpdateButtons();
        });
    }

    auto MakeButton = [&](int id, const QString& text, int y) {
        auto* button = new QPushButton(text, this);
        button->setProperty("controlId", id);
        button->setGeometry(units.Rect(116, y, 48, 14));
        button->setEnabled(false);
        return button;
    };
    m_pAdd = MakeButton(IDC_ADD, QStringLiteral("&Add->"), 62);
    m_pRemove = MakeButton(IDC_REMOVE, QStringLiteral("<- &Remove"), 82);
    m_pUp = MakeButton(IDC_MOVE_UP, QStringLiteral("Move &Up"), 112);
    m_pDown = MakeButton(IDC_MOVE_DOWN, QStringLiteral("Move &Down"), 132);
    AddOkCancelButtons({164, 178}, {220, 178}, &m_pOk, &m_pCancel);
    // OK stays off until the user has changed something.
    m_pOk->setEnabled(false);

    connect(m_pAdd, &QPushButton::clicked, this, &CColumnSelDlg::OnAdd);
    connect(m_pRemove, &QPushButton::clicked, this, &CColumnSelDlg::OnRemove);
    connect(m_pUp, &QPushButton::clicked, this, [this] { OnMove(true); });
    connect(m_pDown, &QPushButton::clicked, this, [this] { OnMove(false); });
    connect(m_pFree, &QListWidget::itemDoubleClicked, this, &CColumnSelDlg::OnAdd);
    connect(m_pShown, &QListWidget::itemDoubleClicked, this, &CColumnSelDlg::OnRemove);

    if (m_pDefs)
        m_pChooser = std::make_unique<CColumnChooser>(*m_pDefs);
    Fill();
}

CColumnSelDlg::~CColumnSelDlg() = default;

QPushButton* CColumnSelDlg::Button(int id) const
{
    switch (id) {
    case IDC_ADD:
        return m_pAdd;
    case IDC_REMOVE:
        return m_pRemove;
    case IDC_MOVE_UP:
        return m_pUp;
    case IDC_MOVE_DOWN:
        return m_pDown;
    default:
        return nullptr;
    }
}

// Rows ascending, as the chooser's move methods read the first one.
QList<int> CColumnSelDlg::SelectedRows(const CBMListBox* list)
{
    QList<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CColumnSelDlg::Fill()
{
    if (!m_pChooser)
        return;
    const auto FillList = [](CBMListBox* list, const QList<CColumnChooser::SItem>& items) {
        // Blocks the list's signals while it is cleared and refilled, so the rebuild emits none of
        // them.
        const QSignalBlocker blocker(list);
        list->clear();
        for (const CColumnChooser::SItem& item : items) {
            auto* entry = new QListWidgetItem(item.text, list);
            // The column id rides on the item under Qt::UserRole.
            entry->setData(Qt::UserRole, item.id);
        }
    };
    FillList(m_pFree, m_pChooser->Free());
    FillList(m_pShown, m_pChooser->Shown());
}

void CColumnSelDlg::OnAdd()
{
    if (!m_pChooser)
        return;
    m_pChooser->Add(SelectedRows(m_pFree));
    Fill();
    m_pOk->setEnabled(true);
    UpdateButtons();
}

void CColumnSelDlg::OnRemove()
{
    if (!m_pChooser)
        return;
    // One beep for each required column that stayed.
    for (int refused = m_pChooser->Remove(SelectedRows(m_pShown)); refused > 0; --refused)
        QApplication::beep();
    Fill();
    m_pOk->setEnabled(true);
    UpdateButtons();
}

void CColumnSelDlg::OnMove(bool up)
{
    if (!m_pChooser)
        return;
    const QList<int> selected = SelectedRows(m_pShown);
    if (selected.size() != 1)
        return;
    m_pOk->setEnabled(true);
    const int row = up ? m_pChooser->MoveUp(selected) : m_pChooser->MoveDown(selected);
    if (row < 0)
        return;
    Fill();
    // The moved item stays current, so pressing Up again moves it further; UpdateButtons reads
    // this current row.
    m_pShown->setCurrentRow(row);
    UpdateButtons();
}

void CColumnSelDlg::UpdateButtons()
{
    if (!m_pChooser)
        return;
    const CColumnChooser::SButtonStates states =
        m_pChooser->States(int(SelectedRows(m_pFree).size()), SelectedRows(m_pShown), m_pShown->currentRow());
    m_pAdd->setEnabled(states.add);
    m_pRemove->setEnabled(states.remove);
    m_pUp->setEnabled(states.up);
    m_pDown->setEnabled(states.down);
}

void CColumnSelDlg::accept()
{
    if (!m_pChooser || !m_pDefs)
        return;
    // With nothing shown, the message appears and the dialog stays open.
    if (!m_pChooser->Commit(*m_pDefs)) {
        ShowMessageBox(QStringLiteral("At least one of columns will be visible!"));
        return;
    }
    // Saved under "UrlListCol" only when a settings store was given; the set itself has already
    // changed.
    if (m_pSettings)
        m_pDefs->Save(*m_pSettings, QStringLiteral("UrlListCol"));
    CBMSkinDialog::accept();
}
