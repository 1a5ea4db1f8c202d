#pragma once
// One row of one table, addressed by table name, key column and key value. Loads every column
// as text, writes changed columns back with UPDATE, or the row as new with INSERT under a newly
// allocated key, and keeps the row state column edit_flag ('A' inserted, 'E' updated).

#include "foundation/db/NXDBRecordset.h"

#include <QString>

#include <memory>
#include <vector>

class CNXDBConnect;
struct sqlite3;

struct NXDBColumn
{
    QString name;
    int typeClass = NXDB_CLASS_TEXT;
    QString value; // as loaded or set; never SQL-escaped
    bool changed = false;
};

struct NXDBAuditInfo
{
    int createdBy = 0;
    QString createdFrom;
    int modifiedBy = 0;
    QString modifiedFrom;
};

class CNXDBRecord
{
public:
    enum Mode
    {
        MODE_NEW = 0,
        MODE_INSERT = 1,
        MODE_UPDATE = 2,
        MODE_CLEAN = 3
    };

    CNXDBRecord() = default;
    virtual ~CNXDBRecord();
    CNXDBRecord(const CNXDBRecord&) = delete;
    CNXDBRecord& operator=(const CNXDBRecord&) = delete;

    bool Open(const QString& table, const QString& keyColumn, int key, CNXDBConnect* connection);
    bool Load();

    bool GetString(const QString& column, QString& out) const;
    bool GetInt(const QString& column, int& out) const;
    bool SetString(const QString& column, const QString& text);
    bool SetInt(const QString& column, int value);
    int FindColumn(const QString& column) const;
    void MarkChanged(int index);

    bool Save();
    bool SaveAsNew();
    bool CopyFrom(const CNXDBRecord& other);

    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }
    int GetKey() const { return m_bLoaded ? m_nKey : -1; }
    int GetNewKey();
    // The key to use next, from the table's largest key plus one (0 for an empty table): keys count
    // up from the range's start and, past its end, go on upward, never wrapping onto taken ones.
    static int KeyAfter(int maxPlusOne, int range = 1000000);
    bool IsLoaded() const { return m_bLoaded; }

    QString BuildSelectSQL() const;
    QString BuildInsertSQL() const;
    QString BuildUpdateSQL() const;
    QString FormatValue(const NXDBColumn& column) const;

    void SetAuditInfo(const NXDBAuditInfo& audit) { m_audit = audit; }
    const std::vector<NXDBColumn>& GetColumns() const { return m_columns; }
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    QString GetLastError() const;
    // The value to bind for a column's text; false, with the error text, when it does not fit the
    // column. Other writers of record rows use it to write what a record would.
    static bool BoundValue(const NXDBColumn& column, QVariant* value, QString* error);
    // The row state a record keeps of an edit_flag text: the text without the blanks of any kind
    // that end it.
    static QString RowState(QString editFlag);
    // Whether a row with this edit_flag text is one a record does not load: one marked deleted.
    static bool IsDeletedRow(const QString& editFlag);
    // Gives the connection the SQL function nxdb_deleted(edit_flag), 1 where IsDeletedRow holds for
    // the value as a record reads it, else 0; for statements that pick rows as a record would load
    // them. False with SQLite's reason.
    static bool AddDeletedRowFunction(sqlite3* db, QString* error);

private:
    // Indices of the columns an INSERT and an UPDATE write.
    std::vector<int> InsertColumns() const;
    std::vector<int> UpdateColumns() const;
    // Builds and runs the INSERT or UPDATE of a save; the mode and changed flags are left alone.
    bool WriteRow(bool insert);
    void MarkSaved();
    bool SetValue(const QString& column, const QString& text);
    void SetAndMark(int index, const QString& text);

    QString m_strTable;
    QString m_strKeyColumn;
    int m_nKey = -1;
    bool m_bLoaded = false;
    std::unique_ptr<CNXDBRecordset> m_pRecordset;
    std::vector<NXDBColumn> m_columns;
    int m_nMode = MODE_NEW;
    NXDBAuditInfo m_audit;
    int m_nKeyMultiplier = 1;
    int m_nKeyRange = 1000000;
    bool m_bHasAuditColumns = false;
    bool m_bHasEditFlag = false;
    QString m_strLastError;
    QString m_strSelectSql; // the bound forms of the key lookup and the key allocation
    QString m_strNewKeySql;
};
