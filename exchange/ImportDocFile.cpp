#include "exchange/ImportDocFile.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/util/BMFileInfo.h"
#include "store/RecordColumns.h"
#include "store/UrlPropData.h"

#include <QDir>

#include <sqlite3.h>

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
    if (!PassOpenPassword())
        return 0;
    QList<SFolder> folders;
    QString error;
    const int urls = ReadFolders(folders, &error) ? CountUrls(&error) : -1;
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
    const TStatement statement = Prepare(
        m_source.GetHandle(),
        "select type_id, parent_id from kt_type where edit_flag not in ('D', 'X') order by rowid", error);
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
    const TStatement statement =
        Prepare(m_source.GetHandle(), "select count(*) from kt_url where edit_flag not in ('D', 'X')", error);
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
    CNXDBRecord source;
    if (!source.Open(QStringLiteral("kt_type"), QStringLiteral("type_id"), sourceId, &m_source)) {
        *error = source.GetLastError();
        return kNoFolderItem;
    }
    // Every column as it is, the parent the copy's, then a new key and edit_flag 'A'.
    CNXDBRecord copy;
    const int parentId = ParentId(parent);
    if (parentId < 0) {
        *error = kFolderNotAdded;
        return kNoFolderItem;
    }
    if (!copy.Open(QStringLiteral("kt_type"), QStringLiteral("type_id"), -1, target) ||
        !copy.CopyFrom(source) || !copy.SetInt(QStringLiteral("parent_id"), parentId)) {
        *error = copy.GetLastError();
        return kNoFolderItem;
    }
    copy.SetMode(CNXDBRecord::MODE_UPDATE);
    if (!copy.SaveAsNew()) {
        *error = copy.GetLastError();
        return kNoFolderItem;
    }
    QString name;
    copy.GetString(QStringLiteral("type_name"), name);
    return m_pSink->ShowFolder(name, copy.GetKey(), parent, error);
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
        Prepare(db, "select * from kt_url where edit_flag not in ('D', 'X') order by rowid", error);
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
            const QString text = ColumnText(row, read.m_nColumn);
            if (b.text)
                data.*b.text = text;
            else if (!text.isEmpty())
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
        CountLostBatch(folders, urls, error);
}
