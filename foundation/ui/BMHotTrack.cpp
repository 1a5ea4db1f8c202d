/*
 * Gives an item view a hot row. A CBMHotTracker child of the view, found again by its object name,
 * filters the viewport's mouse moves and leave events. It keeps the column-0 index of the row
 * under the mouse and repaints the viewport when that changes, while IsHot lets painting code ask
 * about any index.
 */
#include "foundation/ui/BMHotTrack.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QPersistentModelIndex>

namespace {

// Follows the mouse over the view's viewport and keeps the row under it.
class CBMHotTracker final : public QObject
{
public:
    static constexpr const char* kName = "kestroHotTracker";

    // The view is the parent, so the tracker is deleted with the view.
    explicit CBMHotTracker(QAbstractItemView& view) : QObject(&view), m_view(view)
    {
        setObjectName(QLatin1String(kName));
        view.viewport()->installEventFilter(this);
    }

    bool IsHot(const QModelIndex& index) const
    {
        // The column is ignored, so every cell of the row counts; once the row is removed the
        // persistent index turns invalid and no row is hot.
        return m_hot.isValid() && index.isValid() && index.model() == m_hot.model() &&
               index.row() == m_hot.row() && index.parent() == m_hot.parent();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
            // Over empty space indexAt gives an invalid index, which clears the hot row.
            SetHot(m_view.indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Leave:
            SetHot(QModelIndex());
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void SetHot(const QModelIndex& index)
    {
        // Reduced to column 0, so moving across the cells of one row causes no repaint.
        const QModelIndex row = index.isValid() ? index.siblingAtColumn(0) : QModelIndex();
        if (row == m_hot)
            return;
        m_hot = row;
        m_view.viewport()->update();
    }

    QAbstractItemView& m_view;
    QPersistentModelIndex m_hot;
};

CBMHotTracker* Tracker(const QObject* view)
{
    if (!view)
        return nullptr;
    // Only a direct child named kName that really is a tracker counts.
    return dynamic_cast<CBMHotTracker*>(
        view->findChild<QObject*>(QLatin1String(CBMHotTracker::kName), Qt::FindDirectChildrenOnly));
}

} // namespace

namespace kestro::hottrack {

void SetEnabled(QAbstractItemView& view, bool enabled)
{
    CBMHotTracker* tracker = Tracker(&view);
    // Nothing changes when the view is already in the asked state.
    if (enabled == (tracker != nullptr))
        return;
    // Moves without a button pressed reach the viewport only while it tracks the mouse.
    view.viewport()->setMouseTracking(enabled);
    view.viewport()->setAttribute(Qt::WA_Hover, enabled);
    if (enabled)
        new CBMHotTracker(view);
    else
        delete tracker;
    view.viewport()->update();
}

bool IsEnabled(const QAbstractItemView& view)
{
    return Tracker(&view) != nullptr;
}

bool IsHot(const QWidget* view, const QModelIndex& index)
{
    const CBMHotTracker* tracker = Tracker(view);
    return tracker && tracker->IsHot(index);
}

} // namespace kestro::hottrack
