#pragma once

#include "platform/windows/WindowEnumerator.h"

#include <xcb/xcb.h>

// Windows of an X11 display: the window manager's client list (_NET_CLIENT_LIST) for the top
// level, falling back to the root's children; titles from _NET_WM_NAME or WM_NAME, classes
// from WM_CLASS.
class CX11WindowEnumerator final : public CBMWindowEnumerator
{
public:
    explicit CX11WindowEnumerator(xcb_connection_t* connection); // not owned
    QList<BMWindowInfo> Enumerate(WId parent) const override;

private:
    xcb_atom_t Atom(const char* name) const;
    QByteArray Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;
    QList<xcb_window_t> Children(xcb_window_t window) const;

    xcb_connection_t* m_pConnection = nullptr;
    xcb_window_t m_root = 0;
};
