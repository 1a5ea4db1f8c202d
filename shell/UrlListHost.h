#pragma once
// The URL list's commands over the folder view: the tree's current file and selection, and the
// modify-password gate and modify counter of the file a command names.

#include "store/UrlCommands.h"

#include <QPointer>

class CTabClassView;

class CUrlListHost final : public IUrlListHost
{
public:
    // The view is not owned; when it is gone the host answers as with no file open.
    explicit CUrlListHost(CTabClassView& view) : m_pView(&view) {}

    SFileRef GetCurFile() override;
    int GetCurFolderId() override;
    QString GetCurItemPath() override;
    bool CheckModifyPassword(const SFileRef& file) override;
    void IncrementModifyTimes(int k, const SFileRef& file) override;
    void CountModifyTimes(int k, const SFileRef& file) override;

private:
    QPointer<CTabClassView> m_pView;
};
