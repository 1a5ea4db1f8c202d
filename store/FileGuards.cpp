#include "store/FileGuards.h"

#include "foundation/db/NXDBConnect.h"
#include "store/BMDBTree.h"
#include "store/CommandQuestions.h"

#include <QFile>

#include <sys/stat.h>

namespace {

const QString kFailedReadOnly = QStringLiteral("Unable to write read-only file property!");

} // namespace

bool CFileGuards::CheckModifyPassword()
{
    return CheckModifyPassword(m_tree.GetCurFileRef());
}

bool CFileGuards::CheckModifyPassword(const SFileRef& ref)
{
    DBTreeFile* file = m_tree.FindFile(ref.handle);
    // Without the file's own answer nothing may be changed.
    if (!file || !m_tree.EnsureConnection(ref.handle))
        return false;
    QString needed = QStringLiteral("N");
    m_tree.ReadFileText(ref.handle, QStringLiteral("is_need_modpwd"), &needed);
    if (needed != QLatin1String("Y") || file->pendingModifyPassword.isEmpty())
        return true;
    if (!m_pQuestions || !m_pQuestions->AskModifyPassword(file->pendingModifyPassword))
        return false;
    // The box waited: the entry is looked up again.
    file = m_tree.FindFile(ref.handle);
    if (!file)
        return false;
    file->pendingModifyPassword.clear(); // the same open file never asks again
    return true;
}

void CFileGuards::IncrementModifyTimes(int count)
{
    IncrementModifyTimes(m_tree.GetCurFileRef(), count);
}

bool CFileGuards::CountModifyTimes(const SFileRef& ref, int count)
{
    DBTreeFile* file = m_tree.FindFile(ref.handle);
    if (!file || count <= 0)
        return false;
    file->modifyTimes += count;
    return true;
}

void CFileGuards::IncrementModifyTimes(const SFileRef& ref, int count)
{
    if (!CountModifyTimes(ref, count))
        return;
    // Added to what the file holds: another entry of the same file, or the check thread, may
    // have counted meanwhile.
    m_tree.UpdateFileField(ref.handle, QStringLiteral("modify_times"),
                           QStringLiteral("modify_times + %1").arg(count), false,
                           /*quiet=*/true);
}

bool CFileGuards::CheckReadOnly() const
{
    return !m_tree.IsCurFileWritable();
}

bool CFileGuards::RefreshReadOnly()
{
    return RefreshReadOnly(m_tree.GetCurFileRef());
}

bool CFileGuards::RefreshReadOnly(const SFileRef& ref)
{
    DBTreeFile* file = m_tree.FindFile(ref.handle);
    if (!file)
        return true;
    const EAccess access = ReadAccess(file->path);
    // A file that is back after it was gone is a new file under the old name: the connection
    // still holds the old one, whose writes would be lost.
    CNXDBConnect& connection = *file->connection;
    if (file->unavailable && access != EAccess::Missing)
        connection.Close();
    // A connection opened for reading stays so; once the file and its directory may be written,
    // it is opened again, or every write would fail on it.
    // A damaged file stays read-only as long as it is open.
    else if (connection.IsOpen() && connection.IsReadOnly() && connection.GetDamage().isEmpty() &&
             CNXDBConnect::CanOpenForWriting(file->path))
        connection.Close();
    file->unavailable = access == EAccess::Missing || !m_tree.EnsureConnection(file->handle);
    // The connection has the last word: a writable file in a directory this user may not write
    // opens for reading only.
    file->readOnly = access != EAccess::Writable || connection.IsReadOnly();
    return file->readOnly || file->unavailable;
}

bool CFileGuards::SetReadOnlyAttribute(bool readOnly)
{
    return SetReadOnlyAttribute(m_tree.GetCurFileRef(), readOnly);
}

bool CFileGuards::SetReadOnlyAttribute(const SFileRef& ref, bool readOnly)
{
    DBTreeFile* file = m_tree.FindFile(ref.handle);
    if (!file)
        return false;
    const bool ok = WriteReadOnlyAttribute(file->path, readOnly, &file->takenWriteBits);
    if (!ok)
        m_tree.ShowError(kFailedReadOnly);
    RefreshReadOnly(ref);
    return ok;
}

CFileGuards::EAccess CFileGuards::ReadAccess(const QString& path)
{
    struct stat info = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return EAccess::Missing;
    // The attribute is the owner's write bit; a file this user may not write counts the same.
    return CNXDBConnect::IsWritableFile(path) ? EAccess::Writable : EAccess::ReadOnly;
}

bool CFileGuards::WriteReadOnlyAttribute(const QString& path, bool readOnly, unsigned* takenBits)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0)
        return false;
    const mode_t writeBits = info.st_mode & 0222;
    // A group-writable file must not come back as the owner's alone.
    const mode_t givenBack = takenBits && (*takenBits & 0222) ? mode_t(*takenBits & 0222) : mode_t(S_IWUSR);
    const mode_t mode = readOnly ? (info.st_mode & ~mode_t(0222)) : (info.st_mode | givenBack);
    if (::chmod(name.constData(), mode & 07777) != 0)
        return false;
    // Set again on a file already read-only: what was taken before stays the thing to give back.
    if (takenBits && (!readOnly || writeBits))
        *takenBits = readOnly ? unsigned(writeBits) : 0u;
    return true;
}
