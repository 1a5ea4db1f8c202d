#include "shell/UrlListHost.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "store/BMDBTree.h"
#include "store/FileGuards.h"
#include "store/TabClassView.h"

#include <QDir>

#include <algorithm>

CNXDBConnect* CUrlListHost::GetConnection()
{
    return m_pView ? &m_pView->GetTree().GetConnection() : nullptr;
}

QString CUrlListHost::GetCurFilePath()
{
    return m_pView ? m_pView->GetTree().GetCurFilePath() : QString();
}

int CUrlListHost::GetCurFolderId()
{
    return m_pView ? m_pView->GetTree().GetSelectedFolderId() : -1;
}

QString CUrlListHost::GetCurItemPath()
{
    return m_pView ? m_pView->GetTree().GetItemPath() : QString();
}

bool CUrlListHost::CheckModifyPassword()
{
    return m_pView && m_pView->GetGuards().CheckModifyPassword();
}

void CUrlListHost::IncrementModifyTimes(int k, const QString& filePath)
{
    if (!m_pView || k <= 0)
        return;
    CBMDBTree& tree = m_pView->GetTree();
    const QString current = tree.GetCurFilePath();
    if (filePath.isEmpty() || filePath == current) {
        m_pView->GetGuards().IncrementModifyTimes(k);
        return;
    }
    const std::vector<DBTreeFile>& files = tree.GetFiles();
    const bool open = std::any_of(files.begin(), files.end(),
                                  [&](const DBTreeFile& file) { return file.path == filePath; });
    if (!open || CFileGuards::ReadAccess(filePath) != CFileGuards::EAccess::Writable)
        return;
    CNXDBConnect own;
    CNXDBRecordset rs(&own);
    if (!own.OpenJet(filePath, QString(), GetDocumentDatabasePassword()) ||
        !rs.Open(QStringLiteral("update kt_file set modify_times = modify_times + %1").arg(k)))
        qWarning("Kestro could not count a change of %s", qPrintable(QDir::toNativeSeparators(filePath)));
}
