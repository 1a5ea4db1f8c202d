#pragma once
// The URL list's commands over the folder view: the tree's connection and selection, the file's
// modify-password gate and its modify counter.

#include "store/UrlCommands.h"

#include <QPointer>

class CTabClassView;

class CUrlListHost final : public IUrlListHost
{
public:
    // The view is not owned; when it is gone the host answers as with no file open.
    explicit CUrlListHost(CTabClassView& view) : m_pView(&view) {}

    CNXDBConnect* GetConnection() override;
    QString GetCurFilePath() override;
    int GetCurFolderId() override;
    QString GetCurItemPath() override;
    bool CheckModifyPassword() override;
    // The current file through its guards (one statement for k); another open file, whose sheet
    // outlived its being current, through a connection of its own when it may be written.
    void IncrementModifyTimes(int k, const QString& filePath) override;

private:
    QPointer<CTabClassView> m_pView;
};
