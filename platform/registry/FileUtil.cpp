/*
 * File helpers for the registry: where its files live, a write that lands whole or not at all,
 * keeping a damaged file aside, and a stamp that changes when a file is written or replaced.
 */
#include "platform/registry/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace kestro::files {

QString ConfigDirectory()
{
    // Under the XDG defaults this is ~/.config/kestro.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kestro");
}

bool WriteAtomically(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions,
                     QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("cannot create the directory"));
    // QSaveFile writes to a temporary file and renames it over the path on commit, so readers see
    // the old or the new content, never part of it; any early return leaves the path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // Narrow the mode before the first byte goes in.
    if (!file.setPermissions(permissions))
        return fail(QStringLiteral("cannot set the file mode"));
    if (file.write(bytes) != bytes.size())
        return fail(file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

QString KeepDamagedCopy(const QString& path)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = source.readAll();
    // Tries .damaged, then .damaged-1 up to .damaged-999, skipping any name that holds other
    // content. An empty result, also when every name is taken or the copy fails, means nothing was
    // kept.
    for (int n = 0; n < 1000; ++n) {
        const QString copy =
            n == 0 ? path + QStringLiteral(".damaged") : path + QStringLiteral(".damaged-%1").arg(n);
        QFile existing(copy);
        if (existing.exists()) {
            // The same damage was kept already (by another store object).
            if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
                return copy;
            continue;
        }
        if (QFile::copy(path, copy))
            return copy;
        return {};
    }
    return {};
}

QByteArray FileStamp(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // Device, inode, size and modification time in nanoseconds, such as "64769:1234:512:1000.5": a
    // rename over the path changes the inode, and a write changes the size or the time.
    return QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino)) +
           ':' + QByteArray::number(qlonglong(info.st_size)) + ':' +
           QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(info.st_mtim.tv_nsec));
}

} // namespace kestro::files
