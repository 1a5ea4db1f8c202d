#pragma once
// The result of one SQL text on a CNXDBConnect. A query is read whole when it opens (a snapshot)
// and no statement stays open afterwards, so rows can be changed through another recordset while
// this one is walked, and another connection can write meanwhile.

#include <QString>
#include <QVariant>

#include <vector>

class CNXDBConnect;
struct sqlite3_stmt;

// Column type classes: how a value is written into SQL.
enum NXDBTypeClass
{
    NXDB_CLASS_INTEGER = 0,
    NXDB_CLASS_REAL = 1,
    NXDB_CLASS_TEXT = 2
};

class CNXDBRecordset final
{
public:
    explicit CNXDBRecordset(CNXDBConnect* owner) : m_pOwner(owner) {}
    CNXDBRecordset(const CNXDBRecordset&) = delete;
    CNXDBRecordset& operator=(const CNXDBRecordset&) = delete;

    bool Open(const QString& sql);
    // Runs a statement with ? parameters bound to values, in order (null, integers, doubles, texts,
    // byte arrays): values never become SQL text. The prepared statement is kept by the connection,
    // so running the same text again costs no parsing.
    bool Open(const QString& sql, const QVariantList& values);
    bool Close();
    bool IsClosed() const { return !m_bOpen; }

    bool MoveFirst();
    bool MoveNext();
    bool IsEOF();
    int GetRecordCount();
    // Rows inserted, changed or deleted by the last statement without result columns.
    int GetChangedRows() const { return m_nChangedRows; }

    bool GetFieldString(const QString& name, QString& out);
    bool GetFieldInt(const QString& name, int& out);

    // Columns of the result, by position.
    int GetFieldCount() const { return static_cast<int>(m_columns.size()); }
    QString GetFieldName(int index) const;
    int GetFieldTypeClass(int index) const;
    bool GetFieldString(int index, QString& out);

    static void EscapeQuotes(QString& text);

    const QString& GetLastError() const { return m_strLastError; }
    CNXDBConnect* GetOwner() const { return m_pOwner; }

private:
    struct Column
    {
        QString name;
        int typeClass = NXDB_CLASS_TEXT;
    };

    bool Run(sqlite3_stmt* stmt);
    int FindField(const QString& name) const;
    const QVariant& Value(int column) const;
    void Reset();

    CNXDBConnect* m_pOwner = nullptr; // not owned; must outlive the recordset
    bool m_bOpen = false;
    std::vector<Column> m_columns;
    std::vector<QVariant> m_values; // row-major
    size_t m_nRows = 0;
    size_t m_nPos = 0;
    int m_nChangedRows = 0;
    QString m_strLastError;
};
