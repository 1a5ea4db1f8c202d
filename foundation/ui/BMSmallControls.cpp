/*
 * Small widget behaviours for dialogs, each standing alone: enabling a scroll area's bars, a label
 * that triggers an action when clicked, a combo that reports Enter, tab pages painted white, a
 * list that posts change codes to its parent, and a sort helper for header views. The combo and
 * the list notify through queued calls, so listeners run after the widget has finished the event.
 */
#include "foundation/ui/BMSmallControls.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>

void CBMFlatScrollBar::EnableScrollBar(unsigned bars, unsigned arrows)
{
    if (!m_pWindow)
        return;
    // Only kDisableBoth disables; kEnableBoth or any other value enables. A bars value of 2
    // matches neither test and changes nothing.
    const bool enable = arrows != kDisableBoth;
    if (bars == kHorz || bars == kBoth)
        m_pWindow->horizontalScrollBar()->setEnabled(enable);
    if (bars == kVert || bars == kBoth)
        m_pWindow->verticalScrollBar()->setEnabled(enable);
}

CBMMailLink::CBMMailLink(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setForegroundRole(QPalette::Link);
}

void CBMMailLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Checked after the label's own handling: a press dragged off the label and released outside
    // does not trigger, nor does a destroyed or unset command.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_command)
        m_command->trigger();
}

CBMEnterComboBox::CBMEnterComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // The edit ignores Enter, so the key reaches the combo whichever of the two has the focus.
    installEventFilter(this);
}

bool CBMEnterComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            QMetaObject::invokeMethod(this, &CBMEnterComboBox::EnterPressed, Qt::QueuedConnection);
    }
    // The key is never consumed, so the combo still handles Enter itself.
    return QComboBox::eventFilter(watched, event);
}

void CBMFlatTabCtrl::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    if (QWidget* page = widget(index)) {
        QPalette white = page->palette();
        white.setColor(QPalette::Window, Qt::white);
        page->setPalette(white);
        // Without auto-fill the white Window colour would not be painted behind the page.
        page->setAutoFillBackground(true);
    }
}

CBMListBox::CBMListBox(QWidget* parent) : QListWidget(parent)
{
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { Post(kChanged); });
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { Post(kChanged); });
}

void CBMListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A left click queues 6 and 7 before the list acts, and a selection the click changes
        // queues another 7, so the parent gets 6, 7, 7.
        Post(kPressed);
        Post(kChanged);
    }
    QListWidget::mousePressEvent(event);
}

void CBMListBox::Post(int code)
{
    // Nothing is queued without a parent; the list is the call's context, so a call still pending
    // when the list is destroyed is dropped.
    if (parentWidget())
        QMetaObject::invokeMethod(
            this, [this, code] { emit Notify(code); }, Qt::QueuedConnection);
}

CBMListCtrl::CBMListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
}

void SortHeaderByColumn(QHeaderView* header, int column, bool ascending)
{
    if (!header)
        return;
    const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    const auto* tree = qobject_cast<const QTreeView*>(header->parentWidget());
    const auto* table = qobject_cast<const QTableView*>(header->parentWidget());
    const bool sortsItself = (tree && tree->isSortingEnabled()) || (table && table->isSortingEnabled());
    // Taken before the indicator is set below: a header already showing column 2 ascending, asked
    // again for column 2 ascending, is unchanged, so its model is sorted here.
    const bool unchanged = header->isSortIndicatorShown() && header->sortIndicatorSection() == column &&
                           header->sortIndicatorOrder() == order;
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, order);
    // A view that sorts on the indicator has sorted on its change; an unchanged indicator sorts
    // nothing by itself, yet rows added since must come into order too.
    if ((!sortsItself || unchanged) && header->model())
        header->model()->sort(column, order);
}
