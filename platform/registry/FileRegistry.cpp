/*
 * Keeps, for each hive, a parsed tree together with the file stamp and the bytes it came from.
 * Read refreshes the cache when the stamp has changed and hands the tree to fn. Modify takes the
 * in-process mutex, then a lock file, re-reads the content, applies fn and writes the whole tree
 * back atomically. A file that can't be read or parsed leaves the hive empty, with a copy kept
 * aside, or with writes refused when no copy could be made.
 */
#include "platform/registry/FileRegistry.h"

#include "platform/registry/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

namespace {

constexpr int kLockTimeoutMs = 10000;

} // namespace

CFileRegistry::CFileRegistry(const QString& directory)
    : m_strDirectory(directory.isEmpty() ? kestro::files::ConfigDirectory() : directory)
{
}

QString CFileRegistry::HivePath(ERegHive hive) const
{
    return QDir(m_strDirectory).filePath(HiveName(hive) + QStringLiteral(".reg"));
}

// Any hive but LocalMachine is the current user's.
CFileRegistry::SHive& CFileRegistry::HiveOf(ERegHive hive) const
{
    return hive == ERegHive::LocalMachine ? m_localMachine : m_currentUser;
}

// Runs with m_mutex held by both callers. An empty stamp means stat failed, which is taken as no
// file.
void CFileRegistry::Refresh(ERegHive hive, bool compareContent) const
{
    SHive& state = HiveOf(hive);
    const QString path = HivePath(hive);
    const QByteArray stamp = kestro::files::FileStamp(path);
    if (state.loaded && stamp == state.stamp && !compareContent)
        return;

    QString problem;
    QByteArray bytes;
    if (!stamp.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        else
            problem = file.errorString();
    }
    // A file replaced twice within one timestamp tick can come back with the old stamp (inode
    // reused, same size), so a write looks at the content itself before trusting what it holds.
    if (state.loaded && problem.isEmpty() && bytes == state.bytes) {
        state.stamp = stamp;
        return;
    }
    state.loaded = true;
    state.stamp = stamp;
    state.bytes = bytes;
    state.writeBlocked = false;
    state.tree.Clear();
    if (stamp.isEmpty())
        return; // no file yet: an empty hive

    if (problem.isEmpty()) {
        if (state.tree.Parse(bytes, &problem))
            return;
        problem = QStringLiteral("damaged, %1").arg(problem);
    }

    // If the copy can't be made, writes stay blocked, so the damaged file is never replaced by an
    // empty hive.
    const QString copy = kestro::files::KeepDamagedCopy(path);
    if (copy.isEmpty()) {
        state.writeBlocked = true;
        qWarning("kestro: registry file %s can not be used (%s); it starts empty and is not written over.",
                 qPrintable(path), qPrintable(problem));
    } else {
        qWarning("kestro: registry file %s can not be used (%s); it starts empty, a copy is kept as %s.",
                 qPrintable(path), qPrintable(problem), qPrintable(copy));
    }
}

void CFileRegistry::Read(ERegHive hive, const ReadFn& fn) const
{
    QMutexLocker lock(&m_mutex);
    Refresh(hive);
    // fn runs with the mutex held; a call back into this object from fn would block on it.
    fn(HiveOf(hive).tree);
}

ERegResult CFileRegistry::Modify(ERegHive hive, const ModifyFn& fn)
{
    QMutexLocker lock(&m_mutex);
    const QString path = HivePath(hive);
    if (!QDir().mkpath(m_strDirectory)) {
        qWarning("kestro: can not create the registry directory %s", qPrintable(m_strDirectory));
        return ERegResult::WriteFailed;
    }
    QLockFile fileLock(path + QStringLiteral(".lock"));
    // The lock file keeps other objects and programs from writing between this re-read and the
    // write below.
    if (!fileLock.tryLock(kLockTimeoutMs)) {
        qWarning("kestro: registry file %s is locked by another program", qPrintable(path));
        return ERegResult::WriteFailed;
    }
    Refresh(hive, true);
    SHive& state = HiveOf(hive);
    if (state.writeBlocked)
        return ERegResult::AccessDenied;
    const ERegResult result = fn(state.tree);
    // A failing fn writes nothing to the file.
    if (result != ERegResult::Success)
        return result;

    QString error;
    const QByteArray bytes = state.tree.Serialize();
    if (!kestro::files::WriteAtomically(path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                                        &error)) {
        qWarning("kestro: can not write the registry file: %s", qPrintable(error));
        state.loaded = false; // drop the change: the next use reads the file again
        return ERegResult::WriteFailed;
    }
    // Recording the new stamp and bytes lets the next Refresh see this write as unchanged.
    state.stamp = kestro::files::FileStamp(path);
    state.bytes = bytes;
    return ERegResult::Success;
}
