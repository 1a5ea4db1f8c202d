#pragma once
// Protected values in the desktop's Secret Service (through QtKeychain). Each call waits for
// the service's answer in a local event loop, for a bounded time.

#include "platform/secrets/SecretBackend.h"

namespace QKeychain {
class Job;
}

class CKeychainSecretBackend final : public ISecretBackend
{
public:
    ESecretRead Read(const QString& key, QString* value, QString* error) override;
    bool Write(const QString& key, const QString& value, QString* error) override;
    bool Remove(const QString& key, QString* error) override;

    // True when a Secret Service runs, or can be started, on the session bus. Never blocks
    // when there is no session bus.
    static bool IsServiceAvailable();

private:
    static bool Run(QKeychain::Job& job, QString* error);
};
