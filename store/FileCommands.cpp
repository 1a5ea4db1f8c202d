#include "store/FileCommands.h"

#include "foundation/db/NXDBRecord.h"
#include "foundation/util/Utility.h"
#include "store/BMDBTree.h"
#include "store/CommandQuestions.h"
#include "store/FileGuards.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

const QString kFailedFileProperty = QStringLiteral("Failed to update file property!");

QString TimeText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

CFileCommands::CFileCommands(CBMDBTree& tree, CFileGuards& guards, ICommandQuestions* questions)
    : m_tree(tree), m_guards(guards), m_pQuestions(questions)
{
}

CFileCommands::~CFileCommands() = default;

QString CFileCommands::SizeText(qint64 bytes)
{
    return FormatNumberWithCommas(static_cast<qint32>(bytes / 1024)) + QStringLiteral(" KB") +
           QStringLiteral("  (") + FormatNumberWithCommas(static_cast<qint32>(bytes & 0xffffffff)) +
           QStringLiteral(" Bytes") + QStringLiteral(")");
}

bool CFileCommands::EditFileProperties()
{
    DBTreeFile* file = m_tree.GetCurFile();
    if (!file || !m_pQuestions || !m_guards.CheckModifyPassword())
        return false;
    if (!m_tree.EnsureCurrentConnection())
        return false;

    const QString path = file->path;
    const QFileInfo info(path);
    SFileSheetFacts facts;
    facts.path = info.absoluteFilePath();
    facts.fileName = info.fileName();
    facts.created = TimeText(info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime());
    facts.lastAccess = TimeText(info.lastRead());
    facts.lastModified = TimeText(info.lastModified());
    facts.sizeText = SizeText(info.size());
    const bool wasReadOnly = CFileGuards::ReadAccess(path) != CFileGuards::EAccess::Writable;
    facts.readOnly = wasReadOnly;
    facts.folders = m_tree.CountFolders();
    facts.urls = m_tree.CountUrls();
    facts.validUrls = m_tree.CountValidUrls();
    facts.updatedUrls = m_tree.CountUpdatedUrls();
    facts.duplicatedUrls = m_tree.CountDuplicatedUrls();

    CNXDBRecord row;
    if (!row.Open(QStringLiteral("kt_file"), QStringLiteral("file_id"), 1, &m_tree.GetConnection())) {
        m_tree.ShowError(kFailedFileProperty);
        return false;
    }
    // The attribute stays as it is while the sheet is open: Cancel, or the program ending, leaves
    // the file as it was.
    if (!m_pQuestions->EditFileSheet(row, facts))
        return false;

    // A read-only file is made writable just for the save, on a connection opened for writing.
    if (wasReadOnly) {
        if (!CFileGuards::WriteReadOnlyAttribute(path, false)) {
            m_tree.ShowError(QStringLiteral("Unable to write read-only file property!"));
            return false;
        }
        m_tree.CloseConnection();
        m_tree.EnsureCurrentConnection();
    }
    const bool saved = row.Save();
    const bool readOnlyAfter = saved ? facts.readOnly : wasReadOnly;
    if (readOnlyAfter != (CFileGuards::ReadAccess(path) != CFileGuards::EAccess::Writable))
        m_guards.SetReadOnlyAttribute(readOnlyAfter);
    else
        m_guards.RefreshReadOnly();
    if (!saved) {
        m_tree.ShowError(kFailedFileProperty);
        return false;
    }
    m_guards.IncrementModifyTimes();
    return true;
}

bool CFileCommands::CloseFile()
{
    const int index = m_tree.GetCurIndex();
    if (index < 0)
        return false;
    // Only a file that can be written learns who closed it; a read-only or vanished one is left
    // alone, without an error box.
    if (!m_guards.RefreshReadOnly() && !m_strUserName.isEmpty())
        m_tree.UpdateFileField(QStringLiteral("last_modifier"), m_strUserName, true, /*quiet=*/true);
    return m_tree.RemoveFile(index);
}

bool CFileCommands::SendFileByMail()
{
    const DBTreeFile* file = m_tree.GetCurFile();
    if (!file || !m_pQuestions || !m_tree.EnsureCurrentConnection())
        return false;
    if (!m_pMailDir || !m_pMailDir->isValid())
        m_pMailDir = std::make_unique<QTemporaryDir>();
    if (!m_pMailDir->isValid())
        return false;
    m_tree.ReleaseFileUsers(file->path);
    // A copy through the database itself, with whatever the write-ahead log still holds.
    const QString copy = m_pMailDir->filePath(QFileInfo(file->path).fileName());
    QFile::remove(copy);
    if (!m_tree.GetConnection().CopyDatabaseTo(copy)) {
        m_tree.ShowError(m_tree.GetConnection().GetLastError());
        return false;
    }
    m_pQuestions->SendFileByMail(copy);
    return true;
}

bool CFileCommands::ShowSyncDialog()
{
    return m_pQuestions && m_pQuestions->ShowSyncSheet();
}
