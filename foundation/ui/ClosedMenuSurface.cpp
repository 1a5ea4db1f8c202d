/*
 * Keeps a menu's window image small while the menu is closed. ShrinkSurfaceWhenClosed gives each
 * menu at most one watcher, a child found by kWatcherName that goes away with the menu. The
 * watcher sees each Hide of the menu and, once the event loop comes round again, shrinks the
 * backing store to 1 x 1 if the menu is still there and still hidden.
 */
#include "foundation/ui/ClosedMenuSurface.h"

#include <QBackingStore>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {

const QString kWatcherName = QStringLiteral("kestro-closed-menu-surface");

class CClosedMenuSurface final : public QObject
{
public:
    explicit CClosedMenuSurface(QMenu* menu) : QObject(menu)
    {
        setObjectName(kWatcherName);
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            // Once the hiding is through, and only if the menu has not opened again meanwhile.
            QTimer::singleShot(0, this, [menu = QPointer<QMenu>(static_cast<QMenu*>(watched))] {
                if (menu && !menu->isVisible()) {
                    if (QBackingStore* store = menu->backingStore())
                        store->resize(QSize(1, 1));
                }
            });
        }
        // Returning false lets the Hide go on to the menu; the watcher only looks at the event.
        return false;
    }
};

} // namespace

namespace kestro::ui {

void ShrinkSurfaceWhenClosed(QMenu* menu)
{
    // The named direct child marks a menu that already has a watcher, so a second call adds none.
    if (menu && !menu->findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly))
        new CClosedMenuSurface(menu);
}

} // namespace kestro::ui
