#pragma once
// How values cross between SQLite and the layer: a result column's type class, a stored value as
// a variant and as the layer's text, and a variant bound as a statement parameter. For the
// layer's own use.

#include <QString>
#include <QVariant>

#include <array>
#include <string_view>

struct sqlite3_stmt;

namespace nxdb {

// Type class of a column from its declared type; expressions have none, so their value decides.
int TypeClassOf(const char* declType, int storageType);
QVariant ReadValue(sqlite3_stmt* stmt, int column);
// The text a stored value reads as: NULL is "", trailing white space removed.
QString ValueText(const QVariant& value);
// The same text straight from a stepped statement's column, with no value in between.
QString ColumnText(sqlite3_stmt* stmt, int column);
// ColumnText's text as UTF-8, with no string made: integers are written into number, texts point
// into the statement until it moves on. False where only ColumnText makes it (floating values,
// blobs, a text that starts with U+FEFF).
bool ColumnUtf8(sqlite3_stmt* stmt, int column, std::string_view* text, std::array<char, 24>& number);
// Null, integer, floating, text and byte-array variants; anything else binds as its text. Texts and
// bytes are bound without a copy: *keep holds them and must live until the statement is reset.
int BindValue(sqlite3_stmt* stmt, int index, const QVariant& value, QByteArray* keep);
// An identifier quoted for SQL, embedded double quotes doubled.
QString QuoteIdentifier(const QString& name);
void AppendQuotedIdentifier(QString& sql, const QString& name);

} // namespace nxdb
