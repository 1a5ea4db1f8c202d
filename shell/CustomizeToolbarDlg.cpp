/*
 * Lets the user edit the toolbar's button order in two list widgets, where each item carries its
 * command id under kIdRole. The right-hand list is the dialog's only state: Layout() reads it row
 * by row. FillAvailable rebuilds the left-hand list from it. The buttons and double-clicks drive
 * AddSelected, RemoveSelected, MoveSelected and Reset, which move items between the lists.
 * SetLayout and Reset replace both lists at once, so SetLayout can run only after both lists and
 * m_table are ready.
 */
#include "shell/CustomizeToolbarDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "shell/CommandTable.h"
#include "shell/ToolbarLayout.h"
#include "store/PropPageControls.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace {

// IdOf reads the id back from this role; an item with no data there reads as 0.
constexpr int kIdRole = Qt::UserRole;

int IdOf(const QListWidgetItem* item)
{
    return item->data(kIdRole).toInt();
}

// A separator as the bar draws one, so that its row lines up with the buttons' icons.
QIcon SeparatorIcon()
{
    // 16x16 matches the icon size set on both lists: a grey line in column 7 and a white one in
    // column 8, rows 1 to 14, with the rest transparent.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(7, 1, 7, 14);
    painter.setPen(Qt::white);
    painter.drawLine(8, 1, 8, 14);
    return pixmap;
}

} // namespace

CCustomizeToolbarDlg::CCustomizeToolbarDlg(CCommandTable& table, const QList<int>& layout, QWidget* parent)
    : CBMSkinDialog(parent), m_table(table)
{
    SetCaptionText(QStringLiteral("Customize Toolbar"));
    CBMSkin::ApplyFace(this);
    // Sizes and positions below are in dialog units derived from the font, so the whole layout
    // scales with it.
    const CBMDialogUnits units(font());
    resize(units.Size(280, 186));

    m_pAvailable = new QListWidget(this);
    m_pAvailable->setGeometry(units.Rect(7, 41, 100, 112));
    m_pCurrent = new QListWidget(this);
    m_pCurrent->setGeometry(units.Rect(173, 41, 100, 112));
    // Both lists share one icon size, so the drawn separator and the command icons line up.
    for (QListWidget* list : {m_pAvailable, m_pCurrent})
        list->setIconSize(QSize(16, 16));
    QLabel* available = kestro::pages::MakeLabel(QStringLiteral("A&vailable buttons:"), m_pAvailable, this);
    available->setGeometry(units.Rect(7, 30, 100, 10));
    QLabel* current = kestro::pages::MakeLabel(QStringLiteral("&Toolbar buttons:"), m_pCurrent, this);
    current->setGeometry(units.Rect(173, 30, 100, 10));

    // All five buttons sit in the middle column at x 112 and differ only in y; autoDefault is off,
    // so pressing Enter while one has focus does not click it as the default.
    const auto button = [&](const QString& text, int y, QStyle::StandardPixmap icon) {
        auto* push = new QPushButton(text, this);
        push->setIcon(style()->standardIcon(icon));
        push->setGeometry(units.Rect(112, y, 56, 15));
        push->setAutoDefault(false);
        return push;
    };
    connect(button(QStringLiteral("&Add"), 49, QStyle::SP_ArrowRight), &QPushButton::clicked, this,
            &CCustomizeToolbarDlg::AddSelected);
    connect(button(QStringLiteral("&Remove"), 67, QStyle::SP_ArrowLeft), &QPushButton::clicked, this,
            &CCustomizeToolbarDlg::RemoveSelected);
    // MoveSelected rejects a step past either end of the list, so these buttons do nothing on the
    // first or last row.
    connect(button(QStringLiteral("Move &Up"), 93, QStyle::SP_ArrowUp), &QPushButton::clicked, this,
            [this] { MoveSelected(-1); });
    connect(button(QStringLiteral("Move &Down"), 111, QStyle::SP_ArrowDown), &QPushButton::clicked, this,
            [this] { MoveSelected(1); });
    connect(button(QStringLiteral("R&eset"), 138, QStyle::SP_BrowserReload), &QPushButton::clicked, this,
            &CCustomizeToolbarDlg::Reset);
    // AddSelected and RemoveSelected take no argument, so the double-clicked item is dropped and
    // they act on the current row.
    connect(m_pAvailable, &QListWidget::itemDoubleClicked, this, &CCustomizeToolbarDlg::AddSelected);
    connect(m_pCurrent, &QListWidget::itemDoubleClicked, this, &CCustomizeToolbarDlg::RemoveSelected);
    AddOkCancelButtons({167, 164}, {222, 164});
    // SetLayout runs last because it fills both lists and reads command text and icons from
    // m_table.
    SetLayout(layout);
}

// The caller owns the returned item until a list takes it. An id that is neither the separator nor
// in the table gets an item with only its id, with no text or icon. Every '&' is stripped from the
// action text, so "&Open" shows as "Open".
QListWidgetItem* CCustomizeToolbarDlg::MakeItem(int id) const
{
    auto* item = new QListWidgetItem;
    item->setData(kIdRole, id);
    if (id == kestro::toolbar::kSeparator) {
        item->setIcon(SeparatorIcon());
        item->setText(QStringLiteral("Separator"));
    } else if (const QAction* action = m_table.Action(id)) {
        item->setIcon(action->icon());
        item->setText(QString(action->text()).remove(u'&'));
    }
    return item;
}

void CCustomizeToolbarDlg::FillAvailable()
{
    // The separator is always there to take; each command only while the bar lacks it.
    const QList<int> shown = Layout();
    // The bar's ids are read before the clear; they come from the other list, which this does not
    // touch. Row 0 is the separator, and it is left selected.
    m_pAvailable->clear();
    m_pAvailable->addItem(MakeItem(kestro::toolbar::kSeparator));
    for (int id : kestro::toolbar::Commands()) {
        if (!shown.contains(id))
            m_pAvailable->addItem(MakeItem(id));
    }
    m_pAvailable->setCurrentRow(0);
}

QList<int> CCustomizeToolbarDlg::Layout() const
{
    QList<int> layout;
    // The order comes straight from the right-hand list; nothing else keeps it.
    for (int row = 0; row < m_pCurrent->count(); ++row)
        layout.append(IdOf(m_pCurrent->item(row)));
    return layout;
}

void CCustomizeToolbarDlg::SetLayout(const QList<int>& layout)
{
    m_pCurrent->clear();
    // The incoming layout is shown only after Normalised, so Layout() can differ from what was
    // passed in.
    for (int id : kestro::toolbar::Normalised(layout))
        m_pCurrent->addItem(MakeItem(id));
    FillAvailable();
}

bool CCustomizeToolbarDlg::AddSelected()
{
    QListWidgetItem* item = m_pAvailable->currentItem();
    if (!item)
        return false;
    const int id = IdOf(item);
    // In front of the selected button, as the bar's own customising did; at the end without one.
    const int row = m_pCurrent->currentRow() < 0 ? m_pCurrent->count() : m_pCurrent->currentRow();
    m_pCurrent->insertItem(row, MakeItem(id));
    // Separators can be added any number of times and stay offered. A command leaves the left list
    // so it cannot be added twice, and the selection keeps its row, or moves to the last row, or
    // clears if the list empties.
    if (id != kestro::toolbar::kSeparator) {
        const int from = m_pAvailable->row(item);
        delete m_pAvailable->takeItem(from);
        m_pAvailable->setCurrentRow(qMin(from, m_pAvailable->count() - 1));
    }
    m_pCurrent->setCurrentRow(row + 1 < m_pCurrent->count() ? row + 1 : row);
    return true;
}

bool CCustomizeToolbarDlg::RemoveSelected()
{
    const int row = m_pCurrent->currentRow();
    if (row < 0)
        return false;
    const int id = IdOf(m_pCurrent->item(row));
    delete m_pCurrent->takeItem(row);
    // The next row takes the removed one's place, or the previous row if the last was removed; an
    // empty list ends with no selection.
    m_pCurrent->setCurrentRow(qMin(row, m_pCurrent->count() - 1));
    // Rebuilding rather than inserting puts the command back in its place in Commands() order; the
    // loop then selects it. A removed separator simply disappears.
    if (id != kestro::toolbar::kSeparator) {
        FillAvailable();
        for (int i = 0; i < m_pAvailable->count(); ++i) {
            if (IdOf(m_pAvailable->item(i)) == id)
                m_pAvailable->setCurrentRow(i);
        }
    }
    return true;
}

bool CCustomizeToolbarDlg::MoveSelected(int step)
{
    const int row = m_pCurrent->currentRow();
    const int to = row + step;
    // Example: with 4 rows, row 3 and step +1 gives 4 and is refused, and row 0 and step -1 gives
    // -1 and is refused. takeItem and insertItem move the same item object, so nothing is rebuilt.
    if (row < 0 || to < 0 || to >= m_pCurrent->count())
        return false;
    m_pCurrent->insertItem(to, m_pCurrent->takeItem(row));
    m_pCurrent->setCurrentRow(to);
    return true;
}

void CCustomizeToolbarDlg::Reset()
{
    // Going through SetLayout normalises the default layout and rebuilds the left list, like any
    // other layout.
    SetLayout(kestro::toolbar::DefaultLayout());
}
