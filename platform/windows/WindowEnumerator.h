#pragma once
// Lists other programs' windows. On X11 the managed top-level windows (EWMH) with their titles
// and classes; where there is no X11 display (Wayland, offscreen) nothing is found.

#include <QList>
#include <QString>
#include <QWindow>

#include <memory>

struct BMWindowInfo
{
    WId handle = 0;
    QString className;
    QString title;
};

class CBMWindowEnumerator
{
public:
    virtual ~CBMWindowEnumerator() = default;
    // Children of parent, or the top-level windows when parent is 0.
    virtual QList<BMWindowInfo> Enumerate(WId parent) const = 0;
};

class CEmptyWindowEnumerator final : public CBMWindowEnumerator
{
public:
    QList<BMWindowInfo> Enumerate(WId parent) const override { return {}; }
};

// Every window below parent, as Windows enumerates child windows: each child, then the windows
// below it, then the next child. A window met again is not listed twice.
QList<BMWindowInfo> EnumerateDescendants(const CBMWindowEnumerator& windows, WId parent);

// The X11 lister when the program runs on the xcb platform, else the empty one.
std::unique_ptr<CBMWindowEnumerator> CreateWindowEnumerator();
