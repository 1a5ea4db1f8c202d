/*
 * Connects the list's in-place rename to the database and turns query results into list rows. Each
 * of the two views gets its own rename delegate, which hands a committed edit to OnEndLabelEdit;
 * that checks the name, asks the AllowChange gate, and writes url_name of the kt_url row through
 * the shared record only while the view's file is still open. GetOpenRename and ReopenRename carry
 * a half-typed rename across a reload by matching the row's item data. ReadRows and AppendRows
 * both map the key and field names to column positions once through FieldPositions, then build one
 * CBMListRow per result row: ReadRows from an open recordset, AppendRows by stepping a SQLite
 * statement directly.
 */
#include "store/BMDBListView.h"

#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/db/NXDBStatement.h"
#include "foundation/db/NXDBValue.h"
#include "foundation/ui/BMListTip.h"
#include "foundation/util/MessageBox.h"
#include "store/ListRowReader.h"
#include "store/UrlPropData.h"

#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

// Shared by both failure paths of OnEndLabelEdit: the record cannot be opened, or it cannot be
// saved.
const QString kFailedUpdate = QStringLiteral("Failed to update record!");

// Qt hands over an edit only when it is committed, so a cancel writes nothing.
class CRenameDelegate final : public QStyledItemDelegate
{
public:
    // The view is the delegate's QObject parent, so the delegate is deleted with the view; m_pView
    // is kept only to call back into it.
    explicit CRenameDelegate(CBMDBListView* view) : QStyledItemDelegate(view), m_pView(view) {}

    // The view is going: an editor still open commits as its window hides, into a view half
    // taken down. It is closed with the view and writes nothing.
    void Detach() { m_pView = nullptr; }

    // Called by Qt on commit only. The model takes the text only when OnEndLabelEdit accepts it,
    // so a refused or unwritable name leaves the cell showing its old name.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        // Any other editor type, or a delegate already detached by the destructor, writes nothing.
        if (!edit || !m_pView)
            return;
        const QString text = edit->text();
        if (m_pView->OnEndLabelEdit(index.row(), text))
            model->setData(index, text, Qt::EditRole);
    }

private:
    CBMDBListView* m_pView = nullptr; // owns this delegate
};

// Where the key and each field are among a result's columns (-1 when missing), looked up once,
// not once a row; names compare without regard to case.
std::vector<int> FieldPositions(int count, const std::function<QString(int)>& nameAt, const QString& keyField,
                                const QStringList& fields, int* key)
{
    // The names are read once, so each lookup scans this list instead of asking the result again.
    // Example: columns "URL_ID", "url_name" with keyField "url_id" and fields {"url_name", "gone"}
    // give *key 0 and positions {1, -1}.
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << nameAt(i);
    // When two columns share a name, the first one wins.
    auto Position = [&names](const QString& name) {
        for (int i = 0; i < names.size(); ++i) {
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    *key = Position(keyField);
    std::vector<int> positions;
    positions.reserve(size_t(fields.size()));
    for (const QString& field : fields)
        positions.push_back(Position(field));
    return positions;
}

} // namespace

CBMDBListView::CBMDBListView(QWidget* parent) : CBMListView(parent)
{
    // One delegate a view: a delegate's commit and close signals reach every view it serves.
    GetDetailsView()->setItemDelegate(new CRenameDelegate(this));
    GetIconView()->setItemDelegate(new CRenameDelegate(this));
}

// This runs before the base class destroys the views, so an editor closed during teardown reaches
// a detached delegate and not OnEndLabelEdit.
CBMDBListView::~CBMDBListView()
{
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(GetDetailsView()),
                                    static_cast<QAbstractItemView*>(GetIconView())}) {
        // dynamic_cast gives null for any other delegate, which is left alone.
        if (auto* delegate = dynamic_cast<CRenameDelegate*>(view->itemDelegate()))
            delegate->Detach();
    }
}

void CBMDBListView::Create()
{
    InitColumnNames();
    SetupColumns();
}

void CBMDBListView::BeginRename()
{
    const int row = GetFirstSelectedRow();
    const int column = GetModel().GetLabelColumn();
    // No rename when nothing is selected or the model has no label column.
    if (row < 0 || column < 0)
        return;
    if (CBMListTip* tip = GetCellTip())
        tip->hide();
    QAbstractItemView* view = GetCurrentView();
    const QModelIndex index = GetModel().index(row, column);
    // The current index must be the edited cell, because GetOpenRename finds the open editor
    // through currentIndex.
    view->setFocus();
    view->setCurrentIndex(index);
    view->edit(index);
}

CBMDBListView::SOpenRename CBMDBListView::GetOpenRename() const
{
    SOpenRename rename;
    QAbstractItemView* view = GetCurrentView();
    const QModelIndex index = view->currentIndex();
    // The views show no widgets of their own: a widget on a cell is the rename's editor.
    if (!index.isValid())
        return rename;
    // qobject_cast gives null when the cell has no widget, so open stays false.
    if (auto* edit = qobject_cast<QLineEdit*>(view->indexWidget(index))) {
        rename.open = true;
        rename.itemData = GetModel().ItemData(index.row());
        rename.text = edit->text();
        rename.cursor = edit->cursorPosition();
    }
    return rename;
}

// The first row whose item data matches gets the editor; rows are scanned in order.
void CBMDBListView::ReopenRename(const SOpenRename& rename)
{
    const int column = GetModel().GetLabelColumn();
    if (!rename.open || column < 0)
        return;
    for (int row = 0; row < GetModel().rowCount(); ++row) {
        if (GetModel().ItemData(row) != rename.itemData)
            continue;
        QAbstractItemView* view = GetCurrentView();
        const QModelIndex index = GetModel().index(row, column);
        // NoUpdate moves the current index without touching the selection, so GetOpenRename can
        // find this editor again.
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        view->edit(index);
        // edit() may open no editor; the typed text and cursor are then not restored.
        if (auto* edit = qobject_cast<QLineEdit*>(view->indexWidget(index))) {
            edit->setText(rename.text);
            edit->setCursorPosition(rename.cursor);
        }
        return;
    }
}

bool CBMDBListView::OnEndLabelEdit(int row, const QString& text)
{
    // The delegate's row is checked against the model's current size before it is used as an
    // index.
    if (row < 0 || row >= GetModel().rowCount())
        return false;
    if (const QString refusal = kestro::CheckUrlName(text); !refusal.isEmpty()) {
        ShowMessageBox(refusal);
        return false;
    }
    // The bookmark table by name, whatever the derived view's tables are.
    const int urlId = int(GetModel().ItemData(row));
    // Named before the gate can wait.
    const SFileRef file = m_file;
    // A refusal returns false, so the delegate leaves the model's text unchanged.
    if (!AllowChange(file))
        return false;
    // The row's own file, or nothing: the edit may have waited while another file opened.
    const std::shared_ptr<CNXDBConnect> connection = file.Lock();
    if (!connection) {
        ShowMessageBox(kestro::FileClosedText());
        return false;
    }
    // The shared record is reopened for every edit, on this row's key and through this file's own
    // connection.
    if (!m_record.Open(QStringLiteral("kt_url"), QStringLiteral("url_id"), urlId, connection.get())) {
        ShowMessageBox(kFailedUpdate);
        return false;
    }
    m_record.SetString(QStringLiteral("url_name"), text);
    if (!m_record.Save())
        ShowMessageBox(kFailedUpdate);
    return true;
}

std::vector<CBMListRow> CBMDBListView::ReadRows(CNXDBRecordset& recordset, const QString& keyField,
                                                const QStringList& fields)
{
    int key = -1;
    const std::vector<int> positions = FieldPositions(
        recordset.GetFieldCount(), [&recordset](int i) { return recordset.GetFieldName(i); }, keyField,
        fields, &key);

    // Values are cleared for each row, so a later field that cannot be read stays empty and never
    // keeps the previous row's text.
    std::vector<CBMListRow> rows;
    const int count = recordset.GetRecordCount();
    // An empty result, or no fields asked for, gives no rows.
    if (count <= 0 || positions.empty())
        return rows;
    rows.reserve(size_t(count));
    std::vector<QString> values(positions.size());
    for (recordset.MoveFirst(); !recordset.IsEOF(); recordset.MoveNext()) {
        std::fill(values.begin(), values.end(), QString());
        if (!recordset.GetFieldString(positions.front(), values.front()))
            continue;
        QString id;
        qint64 itemData = 0;
        // With no key column, or an unreadable one, item data stays 0; non-numeric key text also
        // parses to 0.
        if (key >= 0 && recordset.GetFieldString(key, id))
            itemData = id.toLongLong();
        for (size_t j = 1; j < positions.size(); ++j)
            recordset.GetFieldString(positions[j], values[j]);
        rows.emplace_back(itemData, values);
    }
    return rows;
}

bool CBMDBListView::LoadRows(CNXDBConnect* connection, const QString& sql, const QString& keyField,
                             const QStringList& fields)
{
    // Rows are gathered into a local vector first, so a failed query leaves the model as it was.
    std::vector<CBMListRow> rows;
    if (!AppendRows(connection, sql, keyField, fields, rows))
        return false;
    GetModel().SetShownRows(std::move(rows));
    return true;
}

bool CBMDBListView::AppendRows(CNXDBConnect* connection, const QString& sql, const QString& keyField,
                               const QStringList& fields, std::vector<CBMListRow>& rows,
                               std::span<const qint64> params) const
{
    if (!connection)
        return false;
    CNXDBStatement statement(connection, sql.toUtf8());
    sqlite3_stmt* stmt = statement.Get();
    if (!stmt)
        return false;
    // SQLite numbers parameters from 1. Example: two placeholders and params {7} bind ?1 to 7 and
    // ?2 to null.
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 0; i < count; ++i) {
        const int rc = size_t(i) < params.size() ? sqlite3_bind_int64(stmt, i + 1, params[size_t(i)])
                                                 : sqlite3_bind_null(stmt, i + 1);
        if (rc != SQLITE_OK)
            return false;
    }
    int key = -1;
    const std::vector<int> positions = FieldPositions(
        sqlite3_column_count(stmt), [stmt](int i) { return QString::fromUtf8(sqlite3_column_name(stmt, i)); },
        keyField, fields, &key);

    const CBMListModel& model = GetModel();
    // Cells are formatted through the model's own FormatText and ShowsStored, column by column.
    CListRowReader reader(
        positions, [&model](int column, const QString& stored) { return model.FormatText(column, stored); },
        [&model](int column) { return model.ShowsStored(column); });
    int rc = SQLITE_ROW;
    // Without a first field no row can be read, as with ReadRows.
    while (!positions.empty() && positions.front() >= 0 && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        qint64 itemData = 0;
        // An integer key is read as it is; any other type is read as text and parsed, so "42"
        // gives 42 and non-numeric text gives 0.
        if (key >= 0)
            itemData = sqlite3_column_type(stmt, key) == SQLITE_INTEGER
                           ? sqlite3_column_int64(stmt, key)
                           : nxdb::ColumnText(stmt, key).toLongLong();
        rows.push_back(reader.Read(stmt, itemData));
    }
    sqlite3_reset(stmt); // its pages let go, so that the cache can be handed back
    connection->ReleaseCacheMemory();
    // A normal end leaves rc at SQLITE_DONE. When the loop never steps (no first field), rc stays
    // SQLITE_ROW and the result is true with no rows. Any other code gives false, and rows already
    // appended stay in rows.
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}
