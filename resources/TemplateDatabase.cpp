#include "resources/TemplateDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

QByteArray TemplateDatabaseBytes()
{
    QFile file(QStringLiteral(":/db/template.kt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool WriteTemplateDatabase(const QString& path, QString* error)
{
    const QByteArray bytes = TemplateDatabaseBytes();
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("the document template is missing from the program");
        return false;
    }
    const bool replaces = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A new document is its owner's alone: it will hold web logins. A replaced file keeps its mode.
    if (!replaces && ::fchmod(file.handle(), 0600) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return false;
    }
    // A WAL left beside a replaced file would be replayed onto the new one.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
