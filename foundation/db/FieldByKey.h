#pragma once

#include <QString>

class CNXDBConnect;

// One column of the row whose key column equals key; "" on any failure (no connection, failed
// query, no row, unreadable value).
QString GetFieldByKey(CNXDBConnect* connection, const QString& table, const QString& keyColumn,
                      const QString& column, int key);
