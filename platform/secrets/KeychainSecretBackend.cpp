/*
 * Stores secrets under the service name "Kestro" in the Secret Service through QtKeychain, with
 * one job per call, created on the stack. Read, Write and Remove only set up their job's key and
 * data. Run drives the job to its end synchronously and turns a timeout or a job error into false
 * with a text, but lets a missing entry through so that callers can tell it apart.
 */
#include "platform/secrets/KeychainSecretBackend.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Kestro");
const QString kSecretsName = QStringLiteral("org.freedesktop.secrets");
constexpr int kJobTimeoutMs = 30000;

} // namespace

bool CKeychainSecretBackend::IsServiceAvailable()
{
    // Checked first, so that no connection is tried when there is no session bus at all.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const auto registered = bus.interface()->isServiceRegistered(kSecretsName);
    if (registered.isValid() && registered.value())
        return true;
    // A service that is not running yet also counts, when the bus can start it on demand.
    const auto activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kSecretsName);
}

bool CKeychainSecretBackend::Run(QKeychain::Job& job, QString* error)
{
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // A job that already finished inside start() would otherwise leave the loop waiting the full
    // 30 seconds.
    if (!finished)
        loop.exec();
    if (!finished) {
        if (error)
            *error = QStringLiteral("the Secret Service did not answer");
        return false;
    }
    // A missing entry passes here; Read turns it into NotFound and Remove into success.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        if (error)
            *error = job.errorString();
        return false;
    }
    return true;
}

ESecretRead CKeychainSecretBackend::Read(const QString& key, QString* value, QString* error)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    if (!Run(job, error))
        return ESecretRead::Failed;
    if (job.error() == QKeychain::EntryNotFound)
        return ESecretRead::NotFound;
    *value = job.textData();
    return ESecretRead::Found;
}

bool CKeychainSecretBackend::Write(const QString& key, const QString& value, QString* error)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(value);
    return Run(job, error);
}

bool CKeychainSecretBackend::Remove(const QString& key, QString* error)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    return Run(job, error);
}
