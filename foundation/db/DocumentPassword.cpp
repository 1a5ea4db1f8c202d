/*
 * Keeps the document database password in one process-wide cache guarded by a mutex: the first
 * read fills it from the secret store, and a successful set replaces it.
 */
#include "foundation/db/DocumentPassword.h"

#include "platform/secrets/SecretStore.h"

#include <mutex>
#include <optional>

namespace {

const QString kSection = QStringLiteral("SystemOption");
const QString kEntry = QStringLiteral("DBPassword");

// The setting's value as last read or written in this process.
struct CPasswordCache
{
    std::mutex mutex;
    std::optional<QString> value;
};

CPasswordCache& Cache()
{
    static CPasswordCache cache;
    return cache;
}

} // namespace

QString BuiltInDocumentDatabasePassword()
{
    return QStringLiteral("pebble-marrows-5816");
}

QString GetDocumentDatabasePassword()
{
    CPasswordCache& cache = Cache();
    const std::lock_guard lock(cache.mutex);
    if (!cache.value) {
        const CSecretStore secrets;
        cache.value = secrets.ReadSecret(kSection, kEntry, BuiltInDocumentDatabasePassword());
    }
    return *cache.value;
}

bool SetDocumentDatabasePassword(const QString& password)
{
    CPasswordCache& cache = Cache();
    // The lock is held across the secret store call, so a read never sees a set that is only half
    // done.
    const std::lock_guard lock(cache.mutex);
    CSecretStore secrets;
    const bool stored =
        password.isEmpty() ? secrets.DeleteSecret(kSection, kEntry) : secrets.WriteSecret(kSection, kEntry, password);
    // A refused store leaves the cache as it was, so reads keep returning the old value.
    if (stored)
        cache.value = password.isEmpty() ? BuiltInDocumentDatabasePassword() : password;
    return stored;
}
