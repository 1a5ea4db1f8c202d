#pragma once
// The document database password: one password for every document file, the template included.

#include <QString>

// The value every document file is made with; the setting's default.
QString BuiltInDocumentDatabasePassword();

// The password used to open document files (the setting, or the built-in value).
QString GetDocumentDatabasePassword();
