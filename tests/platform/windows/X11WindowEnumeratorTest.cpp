/*
 * Runs the window enumerator against a private X server that the fixture starts for each test, and
 * keeps that server's connection and root window. Each test creates windows with a class value and
 * a title, then checks what Enumerate returns. A zero parent lists the windows named in the client
 * list, in that list's order. A window handle lists that window's own children. The second test
 * stops the server process partway through to show that an enumerator with a short limit still
 * returns and reports that it stalled.
 */
#include "platform/windows/X11WindowEnumerator.h"
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

class X11WindowEnumeratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test is skipped rather than failed on machines without the server binary, so Start
        // is never reached there.
        if (!testsupport::CPrivateXServer::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        // Start returns an empty string on success and otherwise the reason, which the assertion
        // prints.
        const QString error = m_x.Start();
        ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
        m_pConnection = m_x.Connection();
        m_root = m_x.Root();
    }

    testsupport::CPrivateXServer m_x;
    xcb_connection_t* m_pConnection = nullptr;
    xcb_window_t m_root = 0;
};

} // namespace

TEST_F(X11WindowEnumeratorTest, ListsClientWindowsWithTitlesAndClasses)
{
    // The byte arrays take an explicit length (20, 12, 10) because a plain string literal would
    // end at the first embedded NUL. Each holds two NUL-terminated names, and the expected
    // className is the second of them.
    const xcb_window_t browser =
        m_x.MakeWindow(m_root, QByteArray("navigator\0Navigator\0", 20), "Kestro – Start");
    const xcb_window_t terminal = m_x.MakeWindow(m_root, QByteArray("xterm\0XTerm\0", 12), "shell");
    // The child is created under the browser window, not the root, and is left out of the client
    // list, so it only appears when the browser is passed as the parent.
    const xcb_window_t child = m_x.MakeWindow(browser, QByteArray("edit\0Edit\0", 10), "");
    // The terminal is listed first although it was created second, so the expected order below
    // follows the client list, not the creation order.
    m_x.SetClientList({terminal, browser});

    CX11WindowEnumerator enumerator(m_pConnection);
    const QList<BMWindowInfo> top = enumerator.Enumerate(0);
    ASSERT_EQ(2, top.size());
    EXPECT_EQ(WId(terminal), top[0].handle);
    EXPECT_EQ(QString("XTerm"), top[0].className);
    EXPECT_EQ(QString("shell"), top[0].title);
    EXPECT_EQ(QString("Navigator"), top[1].className);
    // The title contains a non-ASCII dash, so the expected value is built with fromUtf8 to check
    // that the title is decoded as UTF-8.
    EXPECT_EQ(QString::fromUtf8("Kestro – Start"), top[1].title);

    const QList<BMWindowInfo> children = enumerator.Enumerate(browser);
    ASSERT_EQ(1, children.size());
    EXPECT_EQ(WId(child), children[0].handle);
    EXPECT_EQ(QString("Edit"), children[0].className);
}

TEST_F(X11WindowEnumeratorTest, AServerThatStopsAnsweringDoesNotHoldTheListerUp)
{
    m_x.MakeWindow(m_root, QByteArray("navigator\0Navigator\0", 20), "Start");
    // The flush makes sure the window exists on the server before the enumerator sends its first
    // request.
    xcb_flush(m_pConnection);
    CX11WindowEnumerator enumerator(m_pConnection, 200);
    ASSERT_EQ(1, enumerator.Enumerate(0).size());
    EXPECT_FALSE(enumerator.Stalled());

    // A stopped server takes requests and answers none.
    ASSERT_EQ(0, ::kill(pid_t(m_x.ProcessId()), SIGSTOP));
    // A fresh enumerator is used after the stop, so its Stalled state reflects only the stopped
    // server and not the earlier calls.
    CX11WindowEnumerator late(m_pConnection, 200);
    const QList<BMWindowInfo> windows = late.Enumerate(0);
    ::kill(pid_t(m_x.ProcessId()), SIGCONT);
    EXPECT_TRUE(late.Stalled());
    // Any number of windows is accepted here, but every returned title must be empty because no
    // title reply can arrive from a stopped server.
    for (const BMWindowInfo& window : windows)
        EXPECT_TRUE(window.title.isEmpty());
}
