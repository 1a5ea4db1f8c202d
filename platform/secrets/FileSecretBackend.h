#pragma once
// Protected values in a file of their own that only the user can read (mode 0600), for
// desktops without a Secret Service. Objects on any thread may share the file.

#include "platform/secrets/SecretBackend.h"

#include <QJsonObject>

class CFileSecretBackend final : public ISecretBackend
{
public:
    // directory: where the file lives; empty means Kestro's config directory.
    explicit CFileSecretBackend(const QString& directory = {});

    ESecretRead Read(const QString& key, QString* value, QString* error) override;
    bool Write(const QString& key, const QString& value, QString* error) override;
    bool Remove(const QString& key, QString* error) override;

    const QString& FilePath() const { return m_strPath; }

private:
    bool Load(QJsonObject* secrets, QString* error) const;
    bool Update(const QString& key, const QString* value, QString* error);

    QString m_strPath;
};
