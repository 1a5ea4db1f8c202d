#pragma once
// Hot tracking of an item view: the row under the mouse is drawn highlighted (the skin style
// paints it) without being selected.

class QAbstractItemView;
class QModelIndex;
class QWidget;

namespace kestro::hottrack {

void SetEnabled(QAbstractItemView& view, bool enabled);
bool IsEnabled(const QAbstractItemView& view);
// True when index lies in the row under the mouse of a view that tracks it.
bool IsHot(const QWidget* view, const QModelIndex& index);

} // namespace kestro::hottrack
