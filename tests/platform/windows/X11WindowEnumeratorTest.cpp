#include "platform/windows/X11WindowEnumerator.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <cstring>

namespace {

// A private Xvfb server for the test; skipped where none is installed.
class X11WindowEnumeratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        m_server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
        ASSERT_TRUE(m_server.waitForStarted());
        QByteArray display;
        while (!display.contains('\n') && m_server.waitForReadyRead(30000))
            display += m_server.readAllStandardOutput();
        ASSERT_TRUE(display.contains('\n')) << "Xvfb gave no display number";
        m_pConnection = xcb_connect((":" + display.trimmed()).constData(), nullptr);
        ASSERT_EQ(0, xcb_connection_has_error(m_pConnection));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_pConnection)).data->root;
    }
    void TearDown() override
    {
        if (m_pConnection)
            xcb_disconnect(m_pConnection);
        m_server.kill();
        m_server.waitForFinished();
    }

    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_pConnection, xcb_intern_atom(m_pConnection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }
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

    QProcess m_server;
    xcb_connection_t* m_pConnection = nullptr;
    xcb_window_t m_root = 0;
};

} // namespace

TEST_F(X11WindowEnumeratorTest, ListsClientWindowsWithTitlesAndClasses)
{
    const xcb_window_t browser =
        MakeWindow(m_root, QByteArray("navigator\0Navigator\0", 20), "Kestro – Start");
    const xcb_window_t terminal = MakeWindow(m_root, QByteArray("xterm\0XTerm\0", 12), "shell");
    const xcb_window_t child = MakeWindow(browser, QByteArray("edit\0Edit\0", 10), "");
    // No window manager runs here, so the test publishes the client list itself.
    const xcb_window_t clients[] = {terminal, browser};
    xcb_change_property(m_pConnection, XCB_PROP_MODE_REPLACE, m_root, Atom("_NET_CLIENT_LIST"),
                        XCB_ATOM_WINDOW, 32, 2, clients);
    xcb_flush(m_pConnection);

    CX11WindowEnumerator enumerator(m_pConnection);
    const QList<BMWindowInfo> top = enumerator.Enumerate(0);
    ASSERT_EQ(2, top.size());
    EXPECT_EQ(WId(terminal), top[0].handle);
    EXPECT_EQ(QString("XTerm"), top[0].className);
    EXPECT_EQ(QString("shell"), top[0].title);
    EXPECT_EQ(QString("Navigator"), top[1].className);
    EXPECT_EQ(QString::fromUtf8("Kestro – Start"), top[1].title);

    const QList<BMWindowInfo> children = enumerator.Enumerate(browser);
    ASSERT_EQ(1, children.size());
    EXPECT_EQ(WId(child), children[0].handle);
    EXPECT_EQ(QString("Edit"), children[0].className);
}

TEST_F(X11WindowEnumeratorTest, AServerThatStopsAnsweringDoesNotHoldTheListerUp)
{
    MakeWindow(m_root, QByteArray("navigator\0Navigator\0", 20), "Start");
    xcb_flush(m_pConnection);
    CX11WindowEnumerator enumerator(m_pConnection, 200);
    ASSERT_EQ(1, enumerator.Enumerate(0).size());
    EXPECT_FALSE(enumerator.Stalled());

    // A stopped server takes requests and answers none.
    ASSERT_EQ(0, ::kill(pid_t(m_server.processId()), SIGSTOP));
    CX11WindowEnumerator late(m_pConnection, 200);
    const QList<BMWindowInfo> windows = late.Enumerate(0);
    ::kill(pid_t(m_server.processId()), SIGCONT);
    EXPECT_TRUE(late.Stalled());
    for (const BMWindowInfo& window : windows)
        EXPECT_TRUE(window.title.isEmpty());
}
