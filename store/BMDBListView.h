#pragma once
// A list view bound to a document database: it keeps the file its rows were read from (weakly:
// once the file has left the list, nothing is written to it), a table record for single-row writes, and the
// hooks through which a derived view names its columns, formats its cells and builds its query. An in-place
// rename is written to the row's url_name.

#include "foundation/db/NXDBRecord.h"
#include "foundation/ui/BMListView.h"
#include "store/DBTreeFile.h"

#include <QStringList>

#include <span>

class CNXDBConnect;
class CNXDBRecordset;

class CBMDBListView : public CBMListView
{
    Q_OBJECT
public:
    explicit CBMDBListView(QWidget* parent = nullptr);
    ~CBMDBListView() override;

    // Hooks of the derived view.
    virtual bool Refresh() { return true; }
    virtual void InitColumnNames() {}
    virtual void SetupColumns() {}
    virtual QString FormatCellText(int columnId, const QString& stored) const { return stored; }
    virtual QString GetSelectSql() const { return {}; }

    // The file of the rows (a copy: a command keeps it while the list moves on), and its
    // connection while it is open here (none after).
    SFileRef GetFile() const { return m_file; }
    CNXDBConnect* GetConnection() const { return m_file.Lock().get(); }
    CNXDBRecord& GetRecord() { return m_record; }

    // The Rename command: an in-place edit of the name of the first selected row.
    void BeginRename();
    // An in-place rename that is open: the row's item data and what has been typed so far.
    struct SOpenRename
    {
        bool open = false;
        qint64 itemData = -1;
        QString text;
        int cursor = 0;
    };
    SOpenRename GetOpenRename() const;
    // Opens the rename again on the row with that item data, with its typed text; nothing when
    // the row is gone.
    void ReopenRename(const SOpenRename& rename);
    // The end of an in-place rename of a row (a cancelled edit never gets here): writes the text
    // to the row's url_name once the gate let it, refusing an empty name as the sheet does.
    // Returns whether the row is to show the text.
    bool OnEndLabelEdit(int row, const QString& text);

protected:
    // Asked before a rename writes the file: the modify-password gate. False writes nothing.
    virtual bool AllowChange(const SFileRef& file) { return true; }
    // The creation's hook order: names first, then the columns built from them.
    void Create();
    void SetFile(const SFileRef& file) { m_file = file; }
    // The rows of an open recordset: keyField gives the item data, fields the model's columns in
    // order. A row whose first field cannot be read is left out.
    static std::vector<CBMListRow> ReadRows(CNXDBRecordset& recordset, const QString& keyField,
                                            const QStringList& fields);
    // The list's rows straight from a query, stepped into the model's rows with their texts as
    // shown, the same rows ReadRows makes. False (and the list as it was) when the query fails.
    bool LoadRows(CNXDBConnect* connection, const QString& sql, const QString& keyField,
                  const QStringList& fields);
    // The same rows added to rows, the model left as it is; the statement's parameters are bound to
    // params in order, and those beyond them to null.
    bool AppendRows(CNXDBConnect* connection, const QString& sql, const QString& keyField,
                    const QStringList& fields, std::vector<CBMListRow>& rows,
                    std::span<const qint64> params = {}) const;

private:
    SFileRef m_file; // an open file of the folder tree's
    CNXDBRecord m_record;
};
