#pragma once
// Document files made from the template, a folder tree model over them, and a host that records
// what the tree asked for instead of showing it.

#include "foundation/db/NXDBRecordset.h"
#include "store/BMDBTree.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

class CFakeTreeHost : public IDBTreeQuestions, public IDBTreeHooks
{
public:
    bool AskOpenPassword(const QString& storedDigest) override
    {
        asked << storedDigest;
        return acceptPassword;
    }
    void ShowError(const QString& text) override { errors << text; }
    void Beep() override { ++beeps; }
    bool ConfirmOverwrite(const QString& path) override
    {
        overwriteAsked << path;
        return allowOverwrite;
    }
    bool DeleteFolderContents(CNXDBConnect&, int typeId) override
    {
        contentsDeleted << typeId;
        return typeId != failContentsOf;
    }
    void OnFolderSelected(int typeId) override { selected << typeId; }
    void OnMonitorChanged(bool on) override { monitor << on; }
    void OnLoadProgress(int loaded, int total) override { progress << qMakePair(loaded, total); }
    void OnFileLoaded(CBMFolderNode*) override { ++filesLoaded; }
    void ShowSelection(CBMFolderNode* item) override { shown << item; }

    bool acceptPassword = true;
    bool allowOverwrite = false;
    int failContentsOf = -1;
    QStringList asked, errors, overwriteAsked;
    QList<int> contentsDeleted, selected;
    QList<bool> monitor;
    QList<QPair<int, int>> progress;
    QList<CBMFolderNode*> shown;
    int beeps = 0;
    int filesLoaded = 0;
};

class StoreTest : public ::testing::Test
{
protected:
    // A new document file; sql (may be empty) runs on it first.
    QString MakeDocument(const QString& name, const QStringList& sql = {});
    // Runs statements on a file through a connection of its own.
    void ExecOn(const QString& path, const QStringList& sql);
    // "type_id|type_name|parent_id|edit_flag" of every folder, by id.
    QStringList FolderRows(const QString& path);
    QString ScalarOn(const QString& path, const QString& sql);
    // Children names of a node, in order, joined by ",".
    static QString Children(const CBMFolderNode* node);
    CBMFolderNode* FileRoot(int index) { return m_tree.FindFileRoot(index); }

    testsupport::CTempDir m_dir;
    CFakeTreeHost m_host;
    CBMDBTree m_tree{&m_host, &m_host};
};

// "insert into kt_type ..." for one folder.
QString FolderSql(int id, const QString& name, int parent, const QString& flag = QStringLiteral("A"));
