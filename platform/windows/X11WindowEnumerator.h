#pragma once

#include "platform/windows/WindowEnumerator.h"

#include <xcb/xcb.h>

// Windows of an X11 display: the window manager's client list (_NET_CLIENT_LIST) for the top
// level, falling back to the root's children; titles from _NET_WM_NAME or WM_NAME, classes
// from WM_CLASS. Each answer of the server is awaited for a limited time only; once one is late,
// the lister asks nothing more and what it has not read is missing.
class CX11WindowEnumerator final : public CBMWindowEnumerator
{
public:
    static constexpr int kReplyTimeoutMs = 1000;

    explicit CX11WindowEnumerator(xcb_connection_t* connection, // not owned
                                  int replyTimeoutMs = kReplyTimeoutMs);
    QList<BMWindowInfo> Enumerate(WId parent) const override;
    // Whether an answer came too late.
    bool Stalled() const { return m_bStalled; }

private:
    // The reply to a request, to be freed; none when it failed or came too late.
    void* WaitReply(unsigned int sequence) const;
    xcb_atom_t Atom(const char* name) const;
    QByteArray Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;
    QList<xcb_window_t> Children(xcb_window_t window) const;

    xcb_connection_t* m_pConnection = nullptr;
    xcb_window_t m_root = 0;
    int m_nReplyTimeoutMs = kReplyTimeoutMs;
    mutable bool m_bStalled = false;
};
