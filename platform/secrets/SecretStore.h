#pragma once
// Passwords kept in settings (the proxy password, the default login password, the document
// database password), protected for the current user. Addressed like settings, by section and
// entry, but never stored in the registry files, logged or shown.

#include "platform/secrets/SecretBackend.h"

#include <memory>

enum class ESecretBackend
{
    Automatic, // the Secret Service where one runs, else the file; KESTRO_SECRET_BACKEND=file|keychain
               // decides
    Keychain,
    File,
};

class CSecretStore final
{
public:
    // directory: for the file backend; empty means Kestro's config directory.
    explicit CSecretStore(ESecretBackend backend = ESecretBackend::Automatic, const QString& directory = {});
    explicit CSecretStore(std::unique_ptr<ISecretBackend> backend);
    ~CSecretStore();
    CSecretStore(const CSecretStore&) = delete;
    CSecretStore& operator=(const CSecretStore&) = delete;

    // The default when the value is missing or can not be read.
    QString ReadSecret(const QString& section, const QString& entry, const QString& strDefault = {}) const;
    bool WriteSecret(const QString& section, const QString& entry, const QString& strValue);
    bool DeleteSecret(const QString& section, const QString& entry);
    const QString& GetLastError() const { return m_strLastError; }

    static ESecretBackend ChooseBackend();

private:
    bool Check(bool ok) const;

    std::unique_ptr<ISecretBackend> m_backend;
    mutable QString m_strLastError;
};
