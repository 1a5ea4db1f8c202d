/*
 * Puts a secret backend behind settings-style section and entry names, which are joined into one
 * key such as "Proxy/Password". The backend is chosen once, at construction. Every call goes
 * through Check, which keeps the text of the last failure for GetLastError and logs it.
 */
#include "platform/secrets/SecretStore.h"

#include "platform/secrets/FileSecretBackend.h"
#include "platform/secrets/KeychainSecretBackend.h"

namespace {

QString SecretKey(const QString& section, const QString& entry)
{
    return section + u'/' + entry;
}

std::unique_ptr<ISecretBackend> MakeBackend(ESecretBackend backend, const QString& directory)
{
    // Automatic is resolved here, once; any result other than Keychain gives the file backend.
    if (backend == ESecretBackend::Automatic)
        backend = CSecretStore::ChooseBackend();
    if (backend == ESecretBackend::Keychain)
        return std::make_unique<CKeychainSecretBackend>();
    return std::make_unique<CFileSecretBackend>(directory);
}

} // namespace

CSecretStore::CSecretStore(ESecretBackend backend, const QString& directory)
    : m_backend(MakeBackend(backend, directory))
{
}

CSecretStore::CSecretStore(std::unique_ptr<ISecretBackend> backend) : m_backend(std::move(backend)) {}

CSecretStore::~CSecretStore() = default;

ESecretBackend CSecretStore::ChooseBackend()
{
    // Compared in lower case, so "FILE" also forces the file backend; any other value falls back
    // to detection.
    const QString forced = qEnvironmentVariable("KESTRO_SECRET_BACKEND").toLower();
    if (forced == QLatin1String("file"))
        return ESecretBackend::File;
    if (forced == QLatin1String("keychain"))
        return ESecretBackend::Keychain;
    return CKeychainSecretBackend::IsServiceAvailable() ? ESecretBackend::Keychain : ESecretBackend::File;
}

bool CSecretStore::Check(bool ok) const
{
    // A success clears the text, so GetLastError is empty after a call that worked.
    if (ok)
        m_strLastError.clear();
    else
        qWarning("kestro: protected settings: %s", qPrintable(m_strLastError));
    return ok;
}

QString CSecretStore::ReadSecret(const QString& section, const QString& entry,
                                 const QString& strDefault) const
{
    QString value;
    const ESecretRead read = m_backend->Read(SecretKey(section, entry), &value, &m_strLastError);
    // A missing entry returns the default without a warning; a failed read also returns it, but
    // logs the error.
    if (!Check(read != ESecretRead::Failed) || read == ESecretRead::NotFound)
        return strDefault;
    return value;
}

bool CSecretStore::WriteSecret(const QString& section, const QString& entry, const QString& strValue)
{
    return Check(m_backend->Write(SecretKey(section, entry), strValue, &m_strLastError));
}

bool CSecretStore::DeleteSecret(const QString& section, const QString& entry)
{
    return Check(m_backend->Remove(SecretKey(section, entry), &m_strLastError));
}
