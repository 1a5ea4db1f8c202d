#include "exchange/ImportDocFile.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBError.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/db/NXDBValue.h"
#include "foundation/util/BMFileInfo.h"
#include "store/RecordColumns.h"
#include "store/UrlPropData.h"

#include <QDateTime>
#include <QDir>

#include <sqlite3.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

const QString kFolderNotAdded = QStringLiteral("its folder could not be added");

using TStatement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

TStatement Prepare(sqlite3* db, const char* sql, QString* error)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    return TStatement(statement, &sqlite3_finalize);
}

// The value exactly as stored; NULL gives a null string, an empty text an empty one. Valid UTF-8
// is decoded by Qt, much faster than SQLite's own UTF-16 conversion; a text that starts with
// U+FEFF (which Qt's reader would drop as a byte-order mark) or is not valid UTF-8 is read as
// UTF-16 from SQLite itself.
QString ColumnText(sqlite3_stmt* statement, int column)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!bytes)
        return QString();
    const QByteArrayView utf8(bytes, sqlite3_column_bytes(statement, column));
    if (utf8.isEmpty())
        return QStringLiteral("");
    if (!utf8.startsWith("\xEF\xBB\xBF") && utf8.isValidUtf8())
        return QString::fromUtf8(utf8);
    const void* text = sqlite3_column_text16(statement, column);
    return text ? QString(static_cast<const QChar*>(text), sqlite3_column_bytes16(statement, column) / 2)
                : QString();
}

} // namespace

// A folder row as a record copies it (all columns by name, their text as a record reads it, a
// new key, edit_flag 'A' and the created audit columns), but with its statements prepared once
// for the whole import. Values reach SQL only through bound parameters.
class CImportDocFile::CFolderRowCopy
{
public:
    CFolderRowCopy(CNXDBConnect* source, CNXDBConnect* target) : m_pSource(source), m_pTarget(target) {}

    bool Start(QString* error);
    // The new key, with the copy's type_name; -1 with the reason.
    int Copy(int sourceId, int parentId, QString* name, QString* error);

    CNXDBConnect* const m_pSource;
    CNXDBConnect* const m_pTarget;

private:
    struct SColumn
    {
        QString m_strName;
        int m_nTypeClass = NXDB_CLASS_TEXT;
        int m_nSource = -1; // the source column of the same name, ignoring case
        bool m_bInserted = true;
    };

    int Fail(QString* error, const QString& reason) const
    {
        *error = reason;
        return -1;
    }
    int Failed(sqlite3* db, QString* error) const
    {
        return Fail(error, nxdb::FormatError(nxdb::kMsgExecute, sqlite3_errcode(db),
                                             QString::fromUtf8(sqlite3_errmsg(db))));
    }
    // The value a record binds for the column's text; false (with the reason) for a text an
    // integer column can't take.
    static bool Bound(const SColumn& column, const QString& text, QVariant* value, QString* error);
    int Find(const char* name) const;
    int Insert(std::vector<QString>& values, QString* error);

    TStatement m_select{nullptr, &sqlite3_finalize};
    TStatement m_nextKey{nullptr, &sqlite3_finalize};
    TStatement m_insert{nullptr, &sqlite3_finalize};
    std::vector<SColumn> m_columns; // the target's, in its order
    int m_nSourceColumns = 0;
    int m_nKey = -1;
    int m_nParent = -1;
    int m_nEditFlag = -1;
    int m_nSourceEditFlag = -1;
    int m_nName = -1;
    int m_nCreatedBy = -1;
    int m_nCreatedFrom = -1;
    int m_nCreatedTime = -1;
};

bool CImportDocFile::CFolderRowCopy::Start(QString* error)
{
    const std::vector<SNXDBTableColumn>* table =
        m_pTarget->GetTableColumns(QStringLiteral("kt_type"), QStringLiteral("type_id"), error);
    if (!table)
        return false;
    m_select = Prepare(m_pSource->GetHandle(), "select * from kt_type where type_id = ?", error);
    m_nextKey = Prepare(m_pTarget->GetHandle(), "select max(type_id) + 1 from kt_type", error);
    if (!m_select || !m_nextKey)
        return false;
    sqlite3_stmt* select = m_select.get();
    m_nSourceColumns = sqlite3_column_count(select);
    for (int i = 0; i < m_nSourceColumns; ++i) {
        if (qstrcmp(sqlite3_column_name(select, i), "edit_flag") == 0)
            m_nSourceEditFlag = i;
    }
    m_columns.clear();
    for (const SNXDBTableColumn& column : *table) {
        SColumn copy{column.name, column.typeClass};
        for (int i = 0; i < m_nSourceColumns && copy.m_nSource < 0; ++i) {
            if (QString::fromUtf8(sqlite3_column_name(select, i)).compare(column.name, Qt::CaseInsensitive) ==
                0)
                copy.m_nSource = i;
        }
        const QString lower = column.name.toLower();
        copy.m_bInserted = lower != QLatin1String("modified_by") && lower != QLatin1String("modified_time") &&
                           lower != QLatin1String("modified_from");
        m_columns.push_back(copy);
    }
    m_nKey = Find("type_id");
    m_nParent = Find("parent_id");
    m_nEditFlag = Find("edit_flag");
    m_nName = Find("type_name");
    bool audit = true;
    for (const char* name :
         {"created_by", "created_time", "created_from", "modified_by", "modified_time", "modified_from"})
        audit = audit && Find(name) >= 0;
    if (audit) {
        m_nCreatedBy = Find("created_by");
        m_nCreatedFrom = Find("created_from");
        m_nCreatedTime = Find("created_time");
    }

    QString sql = QStringLiteral("insert into kt_type (");
    int inserted = 0;
    for (const SColumn& column : m_columns) {
        if (!column.m_bInserted)
            continue;
        if (inserted++ > 0)
            sql += QStringLiteral(", ");
        nxdb::AppendQuotedIdentifier(sql, column.m_strName);
    }
    sql += QStringLiteral(") values (?");
    for (int i = 1; i < inserted; ++i)
        sql += QStringLiteral(", ?");
    sql += u')';
    m_insert = Prepare(m_pTarget->GetHandle(), sql.toUtf8().constData(), error);
    return bool(m_insert);
}

int CImportDocFile::CFolderRowCopy::Find(const char* name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].m_strName == QLatin1String(name))
            return int(i);
    }
    return -1;
}

int CImportDocFile::CFolderRowCopy::Copy(int sourceId, int parentId, QString* name, QString* error)
{
    sqlite3_stmt* select = m_select.get();
    sqlite3_reset(select);
    sqlite3_bind_int(select, 1, sourceId);
    const int rc = sqlite3_step(select);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            return Failed(m_pSource->GetHandle(), error);
        return Fail(error, nxdb::FormatError(nxdb::kMsgExecute, SQLITE_NOTFOUND,
                                             QStringLiteral("no row where type_id = %1").arg(sourceId)));
    }
    // The row as a record loads it: each value as its text, trailing blanks dropped.
    std::vector<QString> texts(static_cast<size_t>(m_nSourceColumns));
    std::vector<int> classes(static_cast<size_t>(m_nSourceColumns));
    for (int i = 0; i < m_nSourceColumns; ++i) {
        texts[size_t(i)] = nxdb::ValueText(nxdb::ReadValue(select, i));
        classes[size_t(i)] =
            nxdb::TypeClassOf(sqlite3_column_decltype(select, i), sqlite3_column_type(select, i));
    }
    sqlite3_reset(select);
    // A row marked deleted does not load; that has no message of its own.
    if (m_nSourceEditFlag >= 0 && CNXDBRecord::IsDeletedRow(texts[size_t(m_nSourceEditFlag)]))
        return Fail(error, QString());
    if (parentId < 0)
        return Fail(error, kFolderNotAdded);
    if (m_nSourceColumns != int(m_columns.size()))
        return Fail(error, nxdb::FormatError(nxdb::kMsgFieldValue, SQLITE_MISMATCH,
                                             QStringLiteral("%1 columns where %2 are needed")
                                                 .arg(m_nSourceColumns)
                                                 .arg(m_columns.size())));
    std::vector<QString> values(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const SColumn& column = m_columns[i];
        if (column.m_nSource < 0)
            return Fail(error, nxdb::FormatError(nxdb::kMsgFieldValue, SQLITE_ERROR,
                                                 QStringLiteral("no such column: %1").arg(column.m_strName)));
        if (classes[size_t(column.m_nSource)] != column.m_nTypeClass)
            return Fail(error, nxdb::FormatError(
                                   nxdb::kMsgFieldValue, SQLITE_MISMATCH,
                                   QStringLiteral("column %1 is of another type").arg(column.m_strName)));
        values[i] = texts[size_t(column.m_nSource)];
    }
    if (m_nParent < 0)
        return Fail(error, QString());
    values[size_t(m_nParent)] = QString::number(parentId);

    // A value that does not fit its column is refused before anything is written; the key and
    // its row go in together.
    QVariant unused;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].m_bInserted && !Bound(m_columns[i], values[i], &unused, error))
            return -1;
    }
    const bool ownTransaction = !m_pTarget->InTransaction();
    if (ownTransaction && !m_pTarget->BeginTrans())
        return Fail(error, m_pTarget->GetLastError());
    int key = Insert(values, error);
    if (ownTransaction) {
        if (key >= 0 && !m_pTarget->CommitTrans()) {
            *error = m_pTarget->GetLastError();
            key = -1;
        }
        if (key < 0 && m_pTarget->InTransaction())
            m_pTarget->RollbackTrans();
    }
    if (key >= 0 && m_nName >= 0)
        *name = values[size_t(m_nName)];
    return key;
}

int CImportDocFile::CFolderRowCopy::Insert(std::vector<QString>& values, QString* error)
{
    sqlite3* db = m_pTarget->GetHandle();
    sqlite3_stmt* next = m_nextKey.get();
    sqlite3_reset(next);
    if (sqlite3_step(next) != SQLITE_ROW)
        return Failed(db, error);
    const qint64 maxPlusOne = sqlite3_column_int64(next, 0);
    sqlite3_reset(next);
    if (maxPlusOne > std::numeric_limits<int>::max())
        return Fail(error, nxdb::FormatError(nxdb::kMsgFieldValue, SQLITE_RANGE,
                                             QStringLiteral("the next key would not fit")));
    if (m_nKey < 0)
        return Fail(error, nxdb::FormatError(nxdb::kMsgExecute, SQLITE_ERROR,
                                             QStringLiteral("no such column: type_id")));
    const int key = CNXDBRecord::KeyAfter(int(maxPlusOne));
    values[size_t(m_nKey)] = QString::number(key);
    if (m_nEditFlag >= 0)
        values[size_t(m_nEditFlag)] = QStringLiteral("A");
    if (m_nCreatedBy >= 0) {
        values[size_t(m_nCreatedBy)] = QStringLiteral("NULL");
        values[size_t(m_nCreatedFrom)] = QString();
        values[size_t(m_nCreatedTime)] =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    sqlite3_stmt* insert = m_insert.get();
    sqlite3_reset(insert);
    std::vector<QByteArray> kept(m_columns.size());
    int parameter = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (!m_columns[i].m_bInserted)
            continue;
        // Checked before the key was taken; a value set since binds NULL where it does not fit.
        QVariant value;
        QString unfit;
        Bound(m_columns[i], values[i], &value, &unfit);
        const int rc = nxdb::BindValue(insert, ++parameter, value, &kept[i]);
        if (rc != SQLITE_OK)
            return Fail(error,
                        nxdb::FormatError(nxdb::kMsgExecute, rc, QString::fromUtf8(sqlite3_errstr(rc))));
    }
    const int rc = sqlite3_step(insert);
    if (rc != SQLITE_DONE) {
        const int failed = Failed(db, error);
        sqlite3_reset(insert);
        return failed;
    }
    sqlite3_reset(insert);
    return key;
}

bool CImportDocFile::CFolderRowCopy::Bound(const SColumn& column, const QString& text, QVariant* value,
                                           QString* error)
{
    // The rule a record writes its values by, so the copy holds what a record's copy holds.
    return CNXDBRecord::BoundValue(NXDBColumn{column.m_strName, column.m_nTypeClass, text}, value, error);
}

CImportDocFile::CImportDocFile(IDocumentSink* sink) : m_pSink(sink) {}

CImportDocFile::~CImportDocFile() = default;

int CImportDocFile::Run()
{
    if (m_pProgressDlg)
        m_pProgressDlg->EnableCancel(false);
    const QString shown = QDir::toNativeSeparators(GetPath());
    m_strCurrentPath = m_pSink->GetFilePath();
    // By identity, not by name: a link or another spelling would copy the file into itself. And
    // before the source opens: SQLite would make a second log beside a link of the document.
    if (kestro::IsSameFile(GetPath(), m_strCurrentPath)) {
        SetFailure(QStringLiteral("The file \"%1\" is the file being imported into.").arg(shown));
        return 0;
    }
    if (!m_source.OpenJet(GetPath(), QString(), GetDocumentDatabasePassword())) {
        SetFailure(
            QStringLiteral("Cannot open the file \"%1\": %2").arg(shown, m_source.GetLastError().trimmed()));
        return 0;
    }
    // Read without all its log holds, the file would give only part of what it committed, and
    // the copy would look whole.
    if (!m_source.GetUnreadLog().isEmpty()) {
        SetFailure(m_source.GetDamage().isEmpty()
                       ? QStringLiteral("The file %1 is not imported. %2").arg(shown, m_source.GetNotice())
                       : nxdb::DamagedFileText(GetPath(), m_source.GetDamage()) +
                             QStringLiteral(" Nothing is imported from it."));
        return 0;
    }
    if (!PassOpenPassword())
        return 0;
    QList<SFolder> folders;
    QString error;
    // Rows are picked as a record would load them.
    const int urls =
        CNXDBRecord::AddDeletedRowFunction(m_source.GetHandle(), &error) && ReadFolders(folders, &error)
            ? CountUrls(&error)
            : -1;
    if (urls < 0) {
        SetFailure(QStringLiteral("Cannot read the file \"%1\": %2").arg(shown, error.trimmed()));
        return 0;
    }
    if (m_pProgressDlg) {
        m_pProgressDlg->Pump();
        m_pProgressDlg->SetTotal(int(folders.size()) + urls);
        m_pProgressDlg->EnableCancel(true);
    }
    m_commitTimer.start();
    CopyFolders(folders);
    m_pFolderCopy.reset();
    const bool read = Stopped() || CopyUrls(&error);
    CommitBatch();
    ShowProgressNow();
    if (!read) {
        SetFailure(QStringLiteral("Cannot read the file \"%1\": %2").arg(shown, error.trimmed()));
        return 0;
    }
    return 1;
}

bool CImportDocFile::PassOpenPassword()
{
    // The rule of opening a file: only the exact "Y" asks, and an empty digest asks nothing.
    CNXDBRecordset file(&m_source);
    QString need;
    QString digest;
    if (!file.Open(QStringLiteral("select is_need_openpwd, open_pwd from kt_file")) || file.IsEOF())
        return true;
    file.GetFieldString(QStringLiteral("is_need_openpwd"), need);
    file.GetFieldString(QStringLiteral("open_pwd"), digest);
    if (need != QLatin1String("Y") || digest.isEmpty())
        return true;
    return m_askOpenPassword && m_askOpenPassword(digest);
}

bool CImportDocFile::ReadFolders(QList<SFolder>& folders, QString* error)
{
    const TStatement statement =
        Prepare(m_source.GetHandle(),
                "select type_id, parent_id from kt_type where edit_flag not in ('D', 'X') and not "
                "nxdb_deleted(edit_flag) order by rowid",
                error);
    if (!statement)
        return false;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
        folders.append({sqlite3_column_int(statement.get(), 0), sqlite3_column_int(statement.get(), 1)});
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(m_source.GetHandle()));
        return false;
    }
    return true;
}

int CImportDocFile::CountUrls(QString* error)
{
    const TStatement statement = Prepare(
        m_source.GetHandle(),
        "select count(*) from kt_url where edit_flag not in ('D', 'X') and not nxdb_deleted(edit_flag)",
        error);
    if (!statement)
        return -1;
    if (sqlite3_step(statement.get()) != SQLITE_ROW) {
        *error = QString::fromUtf8(sqlite3_errmsg(m_source.GetHandle()));
        return -1;
    }
    return sqlite3_column_int(statement.get(), 0);
}

void CImportDocFile::CopyFolders(const QList<SFolder>& folders)
{
    m_children.clear();
    for (const SFolder& folder : folders) {
        // A folder that is its own parent hangs below nothing that is copied.
        if (folder.m_nId != folder.m_nParent && folder.m_nId > 0)
            m_children[folder.m_nParent].append(folder.m_nId);
    }
    m_targetItems.clear();
    m_targetItems.insert(0, m_hStartItem);

    // Depth first in file order, a folder before its subfolders; a stack, not recursion, since a
    // file may nest folders deeper than the stack would take. Each id is reached at most once.
    struct SStep
    {
        int m_nParent;
        qsizetype m_nNext;
    };
    std::vector<SStep> stack{{0, 0}};
    while (!stack.empty() && !Stopped()) {
        SStep& step = stack.back();
        const QList<int>& children = m_children[step.m_nParent];
        if (step.m_nNext >= children.size()) {
            stack.pop_back();
            continue;
        }
        const int sourceId = children[step.m_nNext++];
        const TFolderItem parent = m_targetItems.value(step.m_nParent, kNoFolderItem);
        ++m_nCounter;
        Pump();
        if (m_targetItems.contains(sourceId) || m_failedFolders.contains(sourceId))
            continue;
        QString reason;
        const TFolderItem item = CopyFolderRow(sourceId, parent, &reason);
        if (item == kNoFolderItem) {
            FailSubtree(sourceId, reason);
            continue;
        }
        RowWritten(true);
        m_targetItems.insert(sourceId, item);
        stack.push_back({sourceId, 0});
    }
}

TFolderItem CImportDocFile::CopyFolderRow(int sourceId, TFolderItem parent, QString* error)
{
    CNXDBConnect* target = m_pSink->BatchConnection(error);
    if (!target)
        return kNoFolderItem;
    if (!m_pFolderCopy || m_pFolderCopy->m_pTarget != target) {
        m_pFolderCopy = std::make_unique<CFolderRowCopy>(&m_source, target);
        if (!m_pFolderCopy->Start(error)) {
            m_pFolderCopy.reset();
            return kNoFolderItem;
        }
    }
    const int parentId = ParentId(parent);
    QString name;
    const int key = m_pFolderCopy->Copy(sourceId, parentId, &name, error);
    if (key < 0) {
        // A write that ended the batch's transaction: its reason (SQLite's own) is the batch's.
        if (m_strBatchEndedBy.isEmpty() && target->IsTransactionLost())
            m_strBatchEndedBy = *error;
        return kNoFolderItem;
    }
    return m_pSink->ShowFolder(name, key, parent, error);
}

void CImportDocFile::FailSubtree(int sourceId, const QString& reason)
{
    CountFailedFolder(reason);
    m_failedFolders.insert(sourceId);
    std::vector<int> below(m_children.value(sourceId).cbegin(), m_children.value(sourceId).cend());
    while (!below.empty()) {
        const int id = below.back();
        below.pop_back();
        if (m_failedFolders.contains(id) || m_targetItems.contains(id))
            continue;
        m_failedFolders.insert(id);
        CountFailedFolder(kFolderNotAdded);
        const QList<int> children = m_children.value(id);
        below.insert(below.end(), children.cbegin(), children.cend());
    }
}

bool CImportDocFile::CopyUrls(QString* error)
{
    sqlite3* db = m_source.GetHandle();
    const TStatement statement =
        Prepare(db,
                "select * from kt_url where edit_flag not in ('D', 'X') and not nxdb_deleted(edit_flag) "
                "order by rowid",
                error);
    if (!statement)
        return false;
    sqlite3_stmt* row = statement.get();

    // The columns by name: a file made by another version may order them otherwise or lack some.
    QHash<QString, int> columns;
    for (int i = 0; i < sqlite3_column_count(row); ++i)
        columns.insert(QString::fromUtf8(sqlite3_column_name(row, i)).toLower(), i);
    const int folderColumn = columns.value(QStringLiteral("url_type_id"), -1);
    const int notesColumn = columns.value(QStringLiteral("url_notes"), -1);
    const int logColumn = columns.value(QStringLiteral("url_dologs"), -1);
    struct SRead
    {
        const kestro::SColumnBinding<UrlPropData>* m_pBinding;
        int m_nColumn;
    };
    std::vector<SRead> reads;
    for (const auto& binding : kestro::UrlColumnBindings()) {
        const int column = columns.value(QString::fromLatin1(binding.column), -1);
        if (column >= 0 && column != folderColumn)
            reads.push_back({&binding, column});
    }

    while (!Stopped()) {
        Pump();
        const int rc = sqlite3_step(row);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
        const int sourceFolder = folderColumn >= 0 ? sqlite3_column_int(row, folderColumn) : 0;
        UrlPropData data;
        for (const SRead& read : reads) {
            const kestro::SColumnBinding<UrlPropData>& b = *read.m_pBinding;
            if (b.number) {
                data.*b.number = sqlite3_column_int(row, read.m_nColumn);
                continue;
            }
            if (b.text) {
                data.*b.text = ColumnText(row, read.m_nColumn);
                continue;
            }
            // A one-character column that starts in ASCII needs no string made of it.
            const auto* bytes = sqlite3_column_text(row, read.m_nColumn);
            if (!bytes || sqlite3_column_bytes(row, read.m_nColumn) == 0)
                continue;
            if (bytes[0] < 0x80)
                data.*b.flag = QChar(bytes[0]);
            else if (const QString text = ColumnText(row, read.m_nColumn); !text.isEmpty())
                data.*b.flag = text.front();
        }
        const auto target = m_targetItems.constFind(sourceFolder);
        if (target == m_targetItems.constEnd()) {
            // Below a folder that failed it is reported; below a hidden or missing one it was
            // never shown in the source either.
            if (m_failedFolders.contains(sourceFolder))
                CountFailedRow(kFolderNotAdded);
            ItemDone({}, data.name);
            continue;
        }
        const TFolderItem item = *target;
        data.typeId = ParentId(item);
        if (data.typeId < 0) {
            CountFailedRow(kFolderNotAdded);
            ItemDone({}, data.name);
            continue;
        }
        const bool withNotes = notesColumn >= 0 && sqlite3_column_type(row, notesColumn) != SQLITE_NULL;
        QString reason;
        const long key = m_pSink->AddUrlRow(data, withNotes, &reason);
        bool written = key >= 0;
        if (written && logColumn >= 0 && sqlite3_column_type(row, logColumn) != SQLITE_NULL) {
            // The check log is no field of the record: it follows the row by its new key.
            CNXDBConnect* connection = m_pSink->BatchConnection(&reason);
            CNXDBRecordset update(connection);
            written =
                connection && update.Open(QStringLiteral("update kt_url set url_dologs = ? where url_id = ?"),
                                          {ColumnText(row, logColumn), qlonglong(key)});
            if (!written && connection)
                reason = update.GetLastError();
        }
        if (written)
            RowWritten(false);
        else
            CountFailedRow(reason);
        ItemDone([sink = m_pSink, item] { return sink->GetItemPath(item); }, data.name);
    }
    return true;
}

int CImportDocFile::ParentId(TFolderItem item) const
{
    // A file root takes its top folders as parent 0; any other item must still be a folder.
    const int id = m_pSink->GetFolderId(item);
    return id < 0 && item == m_hStartItem ? 0 : id;
}

void CImportDocFile::RowWritten(bool folder)
{
    ++(folder ? m_nFoldersSinceCommit : m_nUrlsSinceCommit);
    if (m_nFoldersSinceCommit + m_nUrlsSinceCommit >= kCommitEvery &&
        m_commitTimer.elapsed() >= m_nCommitIntervalMs)
        CommitBatch();
}

void CImportDocFile::CommitBatch()
{
    const int folders = m_nFoldersSinceCommit;
    const int urls = m_nUrlsSinceCommit;
    m_nFoldersSinceCommit = m_nUrlsSinceCommit = 0;
    m_commitTimer.start();
    QString error;
    // The folders of a lost batch are gone from the tree: what would go below them is counted
    // as it comes.
    if (!m_pSink->Commit(&error))
        CountLostBatch(folders, urls, m_strBatchEndedBy.isEmpty() ? error : m_strBatchEndedBy);
    m_strBatchEndedBy.clear();
}
