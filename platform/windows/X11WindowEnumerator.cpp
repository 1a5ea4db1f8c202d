/*
 * Reads other programs' windows from an X server through xcb without blocking on a silent server.
 * Each query goes through WaitReply, which waits up to the set timeout. Once a reply is late, it
 * marks the lister as stalled, so every later query is discarded at once and returns nothing.
 * Atom, Property and Children build on it. Enumerate takes top-level ids from the client list, or
 * else the children of the root or parent, then reads each window's title and class.
 */
#include "platform/windows/X11WindowEnumerator.h"

#include <xcb/xcbext.h>

#include <QDeadlineTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <poll.h>

namespace {

struct CFreeDeleter
{
    // xcb hands out replies allocated with malloc, so they are released with free when the pointer
    // goes out of scope.
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XcbReply = std::unique_ptr<T, CFreeDeleter>;

} // namespace

CX11WindowEnumerator::CX11WindowEnumerator(xcb_connection_t* connection, int replyTimeoutMs)
    : m_pConnection(connection), m_nReplyTimeoutMs(replyTimeoutMs)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // With no screen m_root stays 0, and Enumerate then returns nothing.
    if (screens.rem > 0)
        m_root = screens.data->root;
}

void* CX11WindowEnumerator::WaitReply(unsigned int sequence) const
{
    // A server that stopped answering gets no further requests from this lister.
    if (m_bStalled || xcb_connection_has_error(m_pConnection)) {
        xcb_discard_reply(m_pConnection, sequence);
        return nullptr;
    }
    // The request may still sit in xcb's output buffer; without the flush the server would not see
    // it and the wait would run out.
    xcb_flush(m_pConnection);
    const QDeadlineTimer deadline(m_nReplyTimeoutMs);
    while (true) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Nonzero once this sequence's reply or error has arrived; on an error the reply stays
        // null and the error is freed, so a failed request looks like a missing one to callers.
        if (xcb_poll_for_reply(m_pConnection, sequence, &reply, &error)) {
            std::free(error);
            return reply;
        }
        if (deadline.hasExpired()) {
            xcb_discard_reply(m_pConnection, sequence);
            m_bStalled = true;
            return nullptr;
        }
        pollfd socket = {xcb_get_file_descriptor(m_pConnection), POLLIN, 0};
        ::poll(&socket, 1, int(std::clamp<qint64>(deadline.remainingTime(), 1, 10)));
    }
}

xcb_atom_t CX11WindowEnumerator::Atom(const char* name) const
{
    XcbReply<xcb_intern_atom_reply_t> reply(static_cast<xcb_intern_atom_reply_t*>(
        WaitReply(xcb_intern_atom(m_pConnection, 1, uint16_t(std::strlen(name)), name).sequence)));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray CX11WindowEnumerator::Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
{
    if (property == XCB_ATOM_NONE)
        return {};
    // Up to 64 KiB of a property, enough for titles, classes and client lists.
    XcbReply<xcb_get_property_reply_t> reply(static_cast<xcb_get_property_reply_t*>(
        WaitReply(xcb_get_property(m_pConnection, 0, window, property, type, 0, 16384).sequence)));
    // A missing property comes back with type NONE; that and no reply both give an empty array.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

QList<xcb_window_t> CX11WindowEnumerator::Children(xcb_window_t window) const
{
    QList<xcb_window_t> children;
    XcbReply<xcb_query_tree_reply_t> reply(
        static_cast<xcb_query_tree_reply_t*>(WaitReply(xcb_query_tree(m_pConnection, window).sequence)));
    if (!reply)
        return children;
    const xcb_window_t* ids = xcb_query_tree_children(reply.get());
    for (int i = 0; i < xcb_query_tree_children_length(reply.get()); ++i)
        children.append(ids[i]);
    return children;
}

QList<BMWindowInfo> CX11WindowEnumerator::Enumerate(WId parent) const
{
    QList<BMWindowInfo> windows;
    // A broken connection or no root gives an empty list instead of queries that cannot succeed.
    if (!m_pConnection || xcb_connection_has_error(m_pConnection) || !m_root)
        return windows;
    QList<xcb_window_t> ids;
    if (parent == 0) {
        const QByteArray list = Property(m_root, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        // Each entry is a 4-byte window id; a trailing partial entry is ignored, e.g. 10 bytes
        // give two ids.
        for (qsizetype i = 0; i + 4 <= list.size(); i += 4) {
            xcb_window_t id;
            std::memcpy(&id, list.constData() + i, 4);
            ids.append(id);
        }
    }
    // An empty or missing client list, and any nonzero parent, fall back to the tree's children.
    if (ids.isEmpty())
        ids = Children(parent ? xcb_window_t(parent) : m_root);

    // Looked up once per call rather than once per window.
    const xcb_atom_t netName = Atom("_NET_WM_NAME"), utf8 = Atom("UTF8_STRING");
    for (xcb_window_t id : ids) {
        BMWindowInfo info;
        info.handle = id;
        const QByteArray name = Property(id, netName, utf8);
        // A missing or empty _NET_WM_NAME falls back to WM_NAME, read as Latin-1.
        info.title = name.isEmpty() ? QString::fromLatin1(Property(id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING))
                                    : QString::fromUtf8(name);
        // WM_CLASS holds the instance and then the class, each ending in NUL.
        const QList<QByteArray> parts = Property(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
        // e.g. "inst\0Cls\0" splits into inst, Cls and an empty tail, giving the class Cls; a
        // value without a NUL leaves the class empty.
        if (parts.size() >= 2)
            info.className = QString::fromLatin1(parts[1]);
        windows.append(info);
    }
    return windows;
}
