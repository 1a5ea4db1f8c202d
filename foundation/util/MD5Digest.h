#pragma once

#include <QString>

// Digest text of a password: MD5 of its first 31 bytes (UTF-8) as 32 lowercase hex digits.
// Never empty; callers store and compare its first 30 characters.
QString GetMD5Digest(const QString& password);
