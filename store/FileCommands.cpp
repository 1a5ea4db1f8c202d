#include "store/FileCommands.h"

#include "foundation/db/NXDBConnect.h"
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
    // Named before anything can wait; the sheet's row is saved only into this file.
    const SFileRef ref = m_tree.GetCurFileRef();
    if (ref.IsNone() || !m_pQuestions || !m_guards.CheckModifyPassword(ref))
        return false;
    CNXDBConnect* connection = m_tree.EnsureConnection(ref.handle);
    if (!connection)
        return false;

    const QString path = m_tree.FindFile(ref.handle)->path;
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
    facts.counts = kestro::ReadFileCounts(m_tree, ref.handle);

    CNXDBRecord row;
    if (!row.Open(QStringLiteral("kt_file"), QStringLiteral("file_id"), 1, connection)) {
        m_tree.ShowError(kFailedFileProperty);
        return false;
    }
    QString modifyDigestBefore;
    row.GetString(QStringLiteral("modify_pwd"), modifyDigestBefore);
    // The attribute stays as it is while the sheet is open: Cancel, or the program ending, leaves
    // the file as it was.
    if (!m_pQuestions->EditFileSheet(row, facts))
        return false;
    // The sheet waited: its row goes to its own file, and only while that file is still open.
    if (!m_tree.FindFile(ref.handle)) {
        m_tree.ShowError(kestro::FileClosedText());
        return false;
    }

    // A read-only file is made writable just for the save, on a connection opened for writing.
    if (wasReadOnly) {
        if (!CFileGuards::WriteReadOnlyAttribute(path, false, &m_tree.FindFile(ref.handle)->takenWriteBits)) {
            m_tree.ShowError(QStringLiteral("Unable to write read-only file property!"));
            return false;
        }
        connection->Close();
        m_tree.EnsureConnection(ref.handle);
    }
    const bool saved = row.Save();
    const bool readOnlyAfter = saved ? facts.readOnly : wasReadOnly;
    if (readOnlyAfter != (CFileGuards::ReadAccess(path) != CFileGuards::EAccess::Writable))
        m_guards.SetReadOnlyAttribute(ref, readOnlyAfter);
    else
        m_guards.RefreshReadOnly(ref);
    if (!saved) {
        m_tree.ShowError(kFailedFileProperty);
        return false;
    }
    // A new modify password is the one the gate asks for from now on: the flag is read from the
    // file at every change, so a digest left over from before would meet the new flag.
    QString modifyDigest;
    row.GetString(QStringLiteral("modify_pwd"), modifyDigest);
    if (modifyDigest != modifyDigestBefore)
        m_tree.FindFile(ref.handle)->pendingModifyPassword = modifyDigest;
    QString title;
    row.GetString(QStringLiteral("file_title"), title);
    m_tree.ShowFileTitle(ref.handle, title);
    m_guards.IncrementModifyTimes(ref, 1);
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
    CNXDBConnect* connection = file ? m_tree.EnsureConnection(file->handle) : nullptr;
    if (!connection || !m_pQuestions)
        return false;
    if (!m_pMailDir || !m_pMailDir->isValid())
        m_pMailDir = std::make_unique<QTemporaryDir>();
    if (!m_pMailDir->isValid())
        return false;
    m_tree.ReleaseFileUsers(file->path);
    // A copy through the database itself, with whatever the write-ahead log still holds.
    const QString copy = m_pMailDir->filePath(QFileInfo(file->path).fileName());
    QFile::remove(copy);
    if (!connection->CopyDatabaseTo(copy)) {
        m_tree.ShowError(connection->GetLastError());
        return false;
    }
    m_pQuestions->SendFileByMail(copy);
    return true;
}

bool CFileCommands::ShowSyncDialog()
{
    return m_pQuestions && m_pQuestions->ShowSyncSheet();
}
