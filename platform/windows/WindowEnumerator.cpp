/*
 * Walks window trees through an enumerator and picks the enumerator for the running platform.
 */
#include "platform/windows/WindowEnumerator.h"

#include <QGuiApplication>
#include <QSet>

#ifdef KESTRO_HAVE_XCB
#include "platform/windows/X11WindowEnumerator.h"
#endif

QList<BMWindowInfo> EnumerateDescendants(const CBMWindowEnumerator& windows, WId parent)
{
    QList<BMWindowInfo> found;
    // The parent starts as seen, so a child list that names it again does not list it.
    QSet<WId> seen{parent};
    // Each level's children still to visit, deepest last.
    QList<QList<BMWindowInfo>> levels{windows.Enumerate(parent)};
    // next holds, per level, the index of the child to take next; the two lists grow and shrink
    // together as a stack, e.g. children A and B where A has child C give A, C, B.
    QList<qsizetype> next{0};
    while (!levels.isEmpty()) {
        if (next.back() >= levels.back().size()) {
            levels.removeLast();
            next.removeLast();
            continue;
        }
        const BMWindowInfo window = levels.back()[next.back()++];
        // A handle met before is skipped with its subtree, so a cycle in what Enumerate reports
        // cannot loop forever.
        if (seen.contains(window.handle))
            continue;
        seen.insert(window.handle);
        found.append(window);
        levels.append(windows.Enumerate(window.handle));
        next.append(0);
    }
    return found;
}

std::unique_ptr<CBMWindowEnumerator> CreateWindowEnumerator()
{
#ifdef KESTRO_HAVE_XCB
    // Off xcb, without the X11 native interface or without a connection, the empty lister is
    // returned.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (xcb_connection_t* connection = x11->connection())
                return std::make_unique<CX11WindowEnumerator>(connection);
        }
    }
#endif
    return std::make_unique<CEmptyWindowEnumerator>();
}
