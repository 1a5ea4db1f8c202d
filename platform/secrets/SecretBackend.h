#pragma once
// Where protected values are kept. Keys are "<section>/<entry>". Error texts never hold a value.

#include <QString>

enum class ESecretRead
{
    Found,
    NotFound,
    Failed,
};

class ISecretBackend
{
public:
    virtual ~ISecretBackend() = default;
    virtual ESecretRead Read(const QString& key, QString* value, QString* error) = 0;
    virtual bool Write(const QString& key, const QString& value, QString* error) = 0;
    // Removing a key that is not there succeeds.
    virtual bool Remove(const QString& key, QString* error) = 0;
};
