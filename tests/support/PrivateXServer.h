#pragma once
// A private Xvfb display for tests that read real X11 windows, with a connection of the test's
// own and windows made on it. Where Xvfb is not installed, Start says so and the test skips.

#include <xcb/xcb.h>

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <cstring>

namespace testsupport {

class CPrivateXServer final
{
public:
    CPrivateXServer() = default;
    CPrivateXServer(const CPrivateXServer&) = delete;
    CPrivateXServer& operator=(const CPrivateXServer&) = delete;
    ~CPrivateXServer()
    {
        if (m_pConnection)
            xcb_disconnect(m_pConnection);
        m_server.kill();
        m_server.waitForFinished();
    }

    static bool Available() { return !QStandardPaths::findExecutable("Xvfb").isEmpty(); }

    // Empty once the display is up and connected; else what went wrong.
    QString Start()
    {
        m_server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
        if (!m_server.waitForStarted())
            return QStringLiteral("Xvfb does not start");
        QByteArray display;
        while (!display.contains('\n') && m_server.waitForReadyRead(30000))
            display += m_server.readAllStandardOutput();
        if (!display.contains('\n'))
            return QStringLiteral("Xvfb gave no display number");
        m_pConnection = xcb_connect((":" + display.trimmed()).constData(), nullptr);
        if (xcb_connection_has_error(m_pConnection))
            return QStringLiteral("no connection to Xvfb");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_pConnection)).data->root;
        return {};
    }

    xcb_connection_t* Connection() const { return m_pConnection; }
    xcb_window_t Root() const { return m_root; }
    qint64 ProcessId() const { return m_server.processId(); }

    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_pConnection, xcb_intern_atom(m_pConnection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }
    // wmClass: the instance and the class, each ending in NUL.
    xcb_window_t MakeWindow(xcb_window_t parent, const QByteArray& wmClass, const QByteArray& title)
    {
        const xcb_window_t id = xcb_generate_id(m_pConnection);
        xcb_create_window(m_pConnection, XCB_COPY_FROM_PARENT, id, parent, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(m_pConnection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            wmClass.size(), wmClass.constData());
        xcb_change_property(m_pConnection, XCB_PROP_MODE_REPLACE, id, Atom("_NET_WM_NAME"),
                            Atom("UTF8_STRING"), 8, title.size(), title.constData());
        return id;
    }
    // No window manager runs here, so a test publishes the client list itself.
    void SetClientList(const QList<xcb_window_t>& clients)
    {
        xcb_change_property(m_pConnection, XCB_PROP_MODE_REPLACE, m_root, Atom("_NET_CLIENT_LIST"),
                            XCB_ATOM_WINDOW, 32, uint32_t(clients.size()), clients.constData());
        xcb_flush(m_pConnection);
    }

private:
    QProcess m_server;
    xcb_connection_t* m_pConnection = nullptr;
    xcb_window_t m_root = 0;
};

} // namespace testsupport
