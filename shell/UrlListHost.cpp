/*
 * Forwards each call to the folder view's tree or guards through a QPointer, which reads null once
 * the view is destroyed. In that state each getter returns an empty file ref, -1 or an empty path,
 * the password check returns false, and the counters do nothing.
 */
#include "shell/UrlListHost.h"

#include "store/BMDBTree.h"
#include "store/FileGuards.h"
#include "store/TabClassView.h"

SFileRef CUrlListHost::GetCurFile()
{
    return m_pView ? m_pView->GetTree().GetCurFileRef() : SFileRef();
}

int CUrlListHost::GetCurFolderId()
{
    return m_pView ? m_pView->GetTree().GetSelectedFolderId() : -1;
}

QString CUrlListHost::GetCurItemPath()
{
    return m_pView ? m_pView->GetTree().GetItemPath() : QString();
}

bool CUrlListHost::CheckModifyPassword(const SFileRef& file)
{
    // With no view the check fails, so a command gated on it is refused.
    return m_pView && m_pView->GetGuards().CheckModifyPassword(file);
}

void CUrlListHost::IncrementModifyTimes(int k, const SFileRef& file)
{
    // The guards take the file first and k second, the reverse of this method's parameters.
    if (m_pView)
        m_pView->GetGuards().IncrementModifyTimes(file, k);
}

void CUrlListHost::CountModifyTimes(int k, const SFileRef& file)
{
    if (m_pView)
        m_pView->GetGuards().CountModifyTimes(file, k);
}
