#pragma once
// The document database password: one password for every document file, the template included.

#include <QString>

// The value every document file is made with; the setting's default.
QString BuiltInDocumentDatabasePassword();

// The password used to open document files: the protected setting, or the built-in value. Read
// from the secret store once and then kept, since every open of a document file asks for it and
// a keychain answers over D-Bus. Safe from any thread.
QString GetDocumentDatabasePassword();

// Stores a new value of the setting (and keeps it); an empty text removes the setting, so the
// built-in value applies again. False when the secret store refuses.
bool SetDocumentDatabasePassword(const QString& password);
