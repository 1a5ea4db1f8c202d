#pragma once
// Document files made from the template, read back as tables of folders and bookmarks, and
// stand-ins for the task context and the sink.

#include "exchange/ImpExpTask.h"
#include "shell/DocumentExchangeStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

class ExchangeTest : public ::testing::Test
{
protected:
    // A new document file; sql (may be empty) runs on it first.
    QString MakeDocument(const QString& name, const QStringList& sql = {});
    void ExecOn(const QString& path, const QStringList& sql);
    QString ScalarOn(const QString& path, const QString& sql);
    // "folder path|name|address|note" of every bookmark in url_id order; the path is relative to
    // the folder below (its own bookmarks have ""), subfolders joined by "/"; a NULL note is "<null>".
    QStringList BookmarkTable(const QString& path, int belowTypeId);
    // The paths of every folder below a folder, in type_id order.
    QStringList FolderPaths(const QString& path, int belowTypeId);
    // The type_id of the folder with that name (the first one).
    int FolderId(const QString& path, const QString& name);

    testsupport::CTempDir m_dir;
};

QString FolderSql(int id, const QString& name, int parent);
// note nullptr leaves url_notes NULL.
QString UrlSql(int id, const QString& name, const QString& address, int folder, const char* note = nullptr);

// Records what a task reports; can press Cancel once a number of pumps went by.
class CRecordingContext : public ITaskContext
{
public:
    void SetTotal(int t) override { total = t; }
    int GetTotal() const override { return total; }
    void EnableCancel(bool enable) override { cancelStates << enable; }
    void SetTexts(const QString& d, const QString& f, const QString& i) override { texts = {d, f, i}; }
    void SetPos(int p) override { positions << p; }
    void Pump() override { ++pumps; }

    int total = 1;
    int pumps = 0;
    QList<bool> cancelStates;
    QList<int> positions;
    QStringList texts;
};

// A document store that sets the task's cancel flag when an export reaches the bookmarks of a folder.
class CCancelAtFolderStore : public CDocumentExchangeStore
{
public:
    bool ForEachUrl(int folderId, const std::function<bool(const SUrlRow&)>& visit, QString* error) override
    {
        if (folderId == cancelAt && task)
            task->SetCancel(true);
        return CDocumentExchangeStore::ForEachUrl(folderId, visit, error);
    }

    CImpExpTask* task = nullptr;
    int cancelAt = -1;
};

// Passes everything to the document store; sets the task's cancel flag after a number of
// bookmarks, and refuses the bookmarks whose name is listed.
class CTestSink : public IBookmarkSink
{
public:
    explicit CTestSink(CDocumentExchangeStore& store) : m_store(store) {}

    int GetFolderId(TFolderItem item) const override { return m_store.GetFolderId(item); }
    QString GetItemPath(TFolderItem item) const override { return m_store.GetItemPath(item); }
    TFolderItem AddFolder(const QString& name, TFolderItem parent, QString* error) override
    {
        return m_store.AddFolder(name, parent, error);
    }
    bool AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                QString* error) override;
    bool AddUrlColumns(const SUrlRow& row, const QList<EUrlColumn>& columns, int folderId,
                       QString* error) override;
    bool Commit(QString* error) override
    {
        ++commits;
        return m_store.Commit(error);
    }

    CImpExpTask* task = nullptr;
    int cancelAfter = -1;
    QStringList refuse;
    int added = 0;
    int commits = 0;

private:
    CDocumentExchangeStore& m_store;
};
