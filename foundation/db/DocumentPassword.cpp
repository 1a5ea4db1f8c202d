#include "foundation/db/DocumentPassword.h"

QString BuiltInDocumentDatabasePassword()
{
    return QStringLiteral("pebble-marrows-5816");
}

QString GetDocumentDatabasePassword()
{
    // Until the settings store holds the password, every file opens with the built-in value.
    return BuiltInDocumentDatabasePassword();
}
