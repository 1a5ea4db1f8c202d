#include "resources/TemplateDatabase.h"

#include <QFile>
#include <QSaveFile>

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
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
