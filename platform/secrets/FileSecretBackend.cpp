// File form: one JSON object mapping "<section>/<entry>" to the value's text.
#include "platform/secrets/FileSecretBackend.h"

#include "platform/registry/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLockFile>

namespace {

// How long Update waits for another process that holds the lock.
constexpr int kLockTimeoutMs = 10000;

} // namespace

// With an empty directory the file goes in the config directory.
CFileSecretBackend::CFileSecretBackend(const QString& directory)
    : m_strPath(QDir(directory.isEmpty() ? kestro::files::ConfigDirectory() : directory)
                    .filePath(QStringLiteral("secrets.json")))
{
}

// A missing file is an empty store. If the file can not be read, or its content is not a JSON
// object, it is copied aside. The result is true, with error set, when a copy was made, so the
// caller may start empty; it is false when no copy could be made.
bool CFileSecretBackend::Load(QJsonObject* secrets, QString* error) const
{
    *secrets = {};
    QFile file(m_strPath);
    if (!file.exists())
        return true;
    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (document.isObject()) {
            *secrets = document.object();
            return true;
        }
        problem = QStringLiteral("damaged");
    }
    const QString copy = kestro::files::KeepDamagedCopy(m_strPath);
    qWarning("kestro: secrets file %s can not be used (%s)%s", qPrintable(m_strPath), qPrintable(problem),
             copy.isEmpty() ? "; it is not written over"
                            : qPrintable(QStringLiteral("; a copy is kept as ") + copy));
    if (error)
        *error = QStringLiteral("%1: %2").arg(m_strPath, problem);
    // With a copy kept aside the store may start again empty; without one, nothing is lost by refusing.
    return !copy.isEmpty();
}

ESecretRead CFileSecretBackend::Read(const QString& key, QString* value, QString* error)
{
    QJsonObject secrets;
    QString loadError;
    // A load that only succeeded by keeping a damaged copy still sets loadError, and the read then
    // reports Failed instead of NotFound.
    if (!Load(&secrets, &loadError) || !loadError.isEmpty()) {
        if (error)
            *error = loadError;
        return ESecretRead::Failed;
    }
    const auto it = secrets.constFind(key);
    // Entries that are not strings count as absent.
    if (it == secrets.constEnd() || !it->isString())
        return ESecretRead::NotFound;
    *value = it->toString();
    return ESecretRead::Found;
}

bool CFileSecretBackend::Update(const QString& key, const QString* value, QString* error)
{
    // The directory must exist before the lock file, which lives beside secrets.json, can be made.
    if (!QDir().mkpath(QFileInfo(m_strPath).absolutePath())) {
        if (error)
            *error = QStringLiteral("%1: cannot create the directory").arg(m_strPath);
        return false;
    }
    // The lock covers the load, the change and the write, so an update made by another process in
    // between is reloaded here and kept.
    QLockFile lock(m_strPath + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs)) {
        if (error)
            *error = QStringLiteral("%1 is locked by another program").arg(m_strPath);
        return false;
    }
    QJsonObject secrets;
    // A damaged file that was copied aside loads as empty, and the write below replaces it; if no
    // copy could be made, the update stops and the file stays.
    if (!Load(&secrets, error))
        return false;
    // A null value means removal, and removing a key that is not there succeeds without touching
    // the file.
    if (value)
        secrets.insert(key, *value);
    else if (!secrets.contains(key))
        return true;
    else
        secrets.remove(key);
    // The file is readable and writable only by its owner.
    return kestro::files::WriteAtomically(m_strPath, QJsonDocument(secrets).toJson(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner, error);
}

bool CFileSecretBackend::Write(const QString& key, const QString& value, QString* error)
{
    return Update(key, &value, error);
}

bool CFileSecretBackend::Remove(const QString& key, QString* error)
{
    return Update(key, nullptr, error);
}
