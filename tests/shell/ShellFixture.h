#pragma once
// An application object on a registry in memory, with its one-instance lock, its first
// document and its dialogs in a temporary directory, and message boxes recorded, not shown.

#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "shell/KestroApp.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QStringList>

#include <functional>

class CBMDBTree;
class CKestroView;
#include <memory>

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new application on the fixture's registry (so a second one is a restart).
    std::unique_ptr<CKestroApp> MakeApp();
    // MakeApp, then the start-up with these arguments; fails the test when it ends.
    std::unique_ptr<CKestroApp> Start(const QStringList& arguments = {});
    CSettingsStore& Settings() { return *m_pSettings; }
    // A document file made from the template.
    QString MakeDocument(const QString& name);
    QString InstanceDir() const { return m_dir.FilePath(QStringLiteral("run")); }
    QString DefaultDocument() const { return m_dir.FilePath(QStringLiteral("first/Bookmarks.kt")); }
    // Runs a real event loop, one that waits between events as the program's own loop does (so the
    // idle hook runs), until done() holds; false when it never does.
    static bool RunEventLoopUntil(const std::function<bool()>& done);
    // The folder tree of a started program, and the absolute paths of its open files in order.
    static CBMDBTree& TreeOf(CKestroApp& app);
    static QStringList OpenPaths(CKestroApp& app);
    // Runs sql on path through a connection of its own, expecting both to work; the first column
    // of the first row.
    static QString Sql(const QString& path, const QString& sql);
    // The names a URL list shows, in its order.
    static QStringList ListNames(const CKestroView& list);

    testsupport::CTempDir m_dir;
    CMemoryRegistry m_registry;
    std::unique_ptr<CSettingsStore> m_pSettings;
    QStringList m_messages;
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    QString m_dialogPath; // what the file dialogs give
    QList<CKestroApp::EFileDialog> m_dialogs;
};
