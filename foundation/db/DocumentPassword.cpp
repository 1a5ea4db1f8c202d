#include "foundation/db/DocumentPassword.h"

#include "platform/secrets/SecretStore.h"

QString BuiltInDocumentDatabasePassword()
{
    return QStringLiteral("pebble-marrows-5816");
}

QString GetDocumentDatabasePassword()
{
    const CSecretStore secrets;
    return secrets.ReadSecret(QStringLiteral("SystemOption"), QStringLiteral("DBPassword"),
                              BuiltInDocumentDatabasePassword());
}
