// Database layer throughput: a document of 2,000 folders and 50,000 bookmarks built through
// CNXDBRecord inside one transaction and with one commit per add, then a 10,000-bookmark folder read
// back through CNXDBRecordset. Each figure stands beside its limit measured in the same run: the
// same rows inserted (or read) by one prepared statement straight through the SQLite C API, on a
// file made and opened the same way (WAL, synchronous=NORMAL).

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/db/NXDBRecordset.h"
#include "resources/TemplateDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The 52,000 rows below are these 2,000 folders plus these 50,000 bookmarks.
constexpr int kFolders = 2000;
constexpr int kBookmarks = 50000;
constexpr int kBigFolderBookmarks = 10000;
constexpr int kRows = kFolders + kBookmarks;
// The raw path gives folder or bookmark i the key kFirstKey + i; the records path takes whatever
// key each saved record reports.
constexpr int kFirstKey = 1000000;

// The rows both paths write, made the same way for both.
struct SFolderRow
{
    QString name;
    int parentIndex; // -1: top of the file
};
struct SBookmarkRow
{
    QString name;
    QString address;
    int folderIndex;
};

// Folders 0 to 19 sit at the top, and folder i from 20 on goes under folder i % 20, so folder 45
// goes under folder 5. A parent's index is always below its child's, so the parent is made first.
SFolderRow FolderRow(int i)
{
    return {QStringLiteral("Folder %1").arg(i), i < 20 ? -1 : i % 20};
}

// Bookmarks 0 to 9,999 all go into folder 0, and the rest spread over folders 1 to 1,999. For
// example, bookmark 12,345 goes to 1 + 12,345 % 1,999 = 352.
SBookmarkRow BookmarkRow(int i)
{
    return {QStringLiteral("Page %1 o'clock").arg(i),
            QStringLiteral("http://example.test/%1/index.html").arg(i),
            i < kBigFolderBookmarks ? 0 : 1 + i % (kFolders - 1)};
}

// The one record is reopened for every row. Each value, numbers included, is set as a string, and
// the result is whatever Save reports.
bool AddRow(CNXDBRecord& record, CNXDBConnect& db, const QString& table, const QString& key,
            const std::vector<std::pair<QString, QString>>& values)
{
    if (!record.Open(table, key, -1, &db))
        return false;
    for (const auto& [column, value] : values)
        record.SetString(column, value);
    return record.Save();
}

// Builds the document through records; the id of the folder that holds the 10,000 bookmarks, or -1.
int BuildWithRecords(CNXDBConnect& db, bool oneTransaction, double& seconds)
{
    QElapsedTimer timer;
    timer.start();
    // Without the transaction, each Save stands alone; main labels this as one commit per add.
    if (oneTransaction && !db.BeginTrans())
        return -1;
    CNXDBRecord record;
    std::vector<int> folders;
    for (int i = 0; i < kFolders; ++i) {
        const SFolderRow row = FolderRow(i);
        // folders holds the saved keys in creation order, so a parent index, always below i, maps
        // to a key already known.
        const int parent = row.parentIndex < 0 ? 0 : folders[static_cast<size_t>(row.parentIndex)];
        if (!AddRow(record, db, QStringLiteral("kt_type"), QStringLiteral("type_id"),
                    {{QStringLiteral("type_name"), row.name},
                     {QStringLiteral("parent_id"), QString::number(parent)}}))
            return -1;
        // After Save, the record reports the key of the row it just wrote.
        folders.push_back(record.GetKey());
    }
    for (int i = 0; i < kBookmarks; ++i) {
        const SBookmarkRow row = BookmarkRow(i);
        if (!AddRow(record, db, QStringLiteral("kt_url"), QStringLiteral("url_id"),
                    {{QStringLiteral("url_name"), row.name},
                     {QStringLiteral("url_address"), row.address},
                     {QStringLiteral("url_type_id"),
                      QString::number(folders[static_cast<size_t>(row.folderIndex)])}}))
            return -1;
    }
    if (oneTransaction && !db.CommitTrans())
        return -1;
    // The time covers the begin and the commit, and seconds is left untouched when any step fails.
    seconds = timer.nsecsElapsed() / 1e9;
    // Folder 0 is the one holding the 10,000 bookmarks.
    return folders[0];
}

bool Step(sqlite3* db, sqlite3_stmt* stmt)
{
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    if (!ok)
        std::fprintf(stderr, "raw insert: %s\n", sqlite3_errmsg(db));
    // The reset lets the statement be bound and stepped again; each loop rebinds every parameter
    // before stepping.
    sqlite3_reset(stmt);
    return ok;
}

void BindText(sqlite3_stmt* stmt, int index, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text; bytes is destroyed on return, before the
    // statement is stepped.
    sqlite3_bind_text(stmt, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// The limit: the same rows, keys and edit_flag by two prepared INSERTs through the C API.
bool BuildRaw(const QString& path, bool oneTransaction, double& seconds)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, the file must already exist, so MakeDocument has to write it
    // first.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
        std::fprintf(stderr, "raw open: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* folder = nullptr;
    sqlite3_stmt* bookmark = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into kt_type (type_id, type_name, parent_id, edit_flag) values (?, ?, ?, 'A')",
                       -1, &folder, nullptr);
    sqlite3_prepare_v2(db,
                       "insert into kt_url (url_id, url_name, url_address, url_type_id, edit_flag) "
                       "values (?, ?, ?, ?, 'A')",
                       -1, &bookmark, nullptr);
    // A failed prepare leaves its pointer null, so nothing is inserted and the function returns
    // false.
    bool ok = folder && bookmark;
    // BEGIN IMMEDIATE takes the write lock at once. Without a transaction, every step commits on
    // its own.
    if (ok && oneTransaction)
        ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < kFolders; ++i) {
        const SFolderRow row = FolderRow(i);
        sqlite3_bind_int(folder, 1, kFirstKey + i);
        BindText(folder, 2, row.name);
        // Folder 45's parent key is kFirstKey + 5 = 1,000,005; top folders get 0, as in the
        // records path.
        sqlite3_bind_int(folder, 3, row.parentIndex < 0 ? 0 : kFirstKey + row.parentIndex);
        ok = Step(db, folder);
    }
    for (int i = 0; ok && i < kBookmarks; ++i) {
        const SBookmarkRow row = BookmarkRow(i);
        sqlite3_bind_int(bookmark, 1, kFirstKey + i);
        BindText(bookmark, 2, row.name);
        BindText(bookmark, 3, row.address);
        sqlite3_bind_int(bookmark, 4, kFirstKey + row.folderIndex);
        ok = Step(db, bookmark);
    }
    if (ok && oneTransaction)
        ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_finalize(folder);
    sqlite3_finalize(bookmark);
    // The time is set even on failure, and it includes finalizing.
    seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return ok;
}

bool MakeDocument(const QString& path)
{
    QString error;
    // Every document starts from a fresh copy of the template database.
    if (!WriteTemplateDatabase(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

bool Open(CNXDBConnect& db, const QString& path)
{
    if (!MakeDocument(path))
        return false;
    // The same password is used for every document opened here.
    if (!db.OpenJet(path, QString(), GetDocumentDatabasePassword())) {
        std::fprintf(stderr, "%s", qPrintable(db.GetLastError()));
        return false;
    }
    return true;
}

QString FolderQuery(int folder)
{
    // Rows whose edit_flag is 'D' or 'X' are left out; the raw path writes 'A'.
    return QStringLiteral("select url_id, url_name, url_address from kt_url "
                          "where (url_type_id = %1) and (edit_flag not in ('D', 'X'))")
        .arg(folder);
}

// The read through a recordset: rows read, or -1.
int ReadFolder(CNXDBConnect& db, int folder, double& seconds)
{
    QElapsedTimer timer;
    timer.start();
    // The time includes opening the recordset. The fields are fetched by name and then dropped, so
    // only the reading is measured.
    CNXDBRecordset rs(&db);
    if (!rs.Open(FolderQuery(folder))) {
        std::fprintf(stderr, "%s", qPrintable(rs.GetLastError()));
        return -1;
    }
    int read = 0;
    QString name, address;
    int id = 0;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        rs.GetFieldInt(QStringLiteral("url_id"), id);
        rs.GetFieldString(QStringLiteral("url_name"), name);
        rs.GetFieldString(QStringLiteral("url_address"), address);
        ++read;
    }
    seconds = timer.nsecsElapsed() / 1e9;
    return read;
}

// The limit of the read: the same query stepped through the C API, the texts made QStrings.
int ReadFolderRaw(CNXDBConnect& db, int folder, double& seconds)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray sql = FolderQuery(folder).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // The statement runs on the records' own connection. A failed prepare returns -1 with seconds
    // unset.
    if (sqlite3_prepare_v2(db.GetHandle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    int read = 0;
    QString name, address;
    // The sum is qint64 because 10,000 keys near 1,000,000 add up to about 10^10, past the int
    // range.
    qint64 ids = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ids += sqlite3_column_int(stmt, 0);
        name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        address = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
        ++read;
    }
    sqlite3_finalize(stmt);
    seconds = timer.nsecsElapsed() / 1e9;
    // Every key read is positive, so the sum is zero only when no row came back, which yields -1.
    return ids > 0 ? read : -1;
}

void Report(const char* what, double seconds, double limitSeconds, const char* goal)
{
    // Both rates divide kRows (52,000) by the time. The percentage is the limit's time over this
    // time: 0.5 s raw against 1.25 s gives 40%.
    std::printf(
        "%-34s %6.2f s = %7.0f rows/s | raw C API %6.2f s = %7.0f rows/s | %3.0f%% of the limit   %s\n", what,
        seconds, kRows / seconds, limitSeconds, kRows / limitSeconds, 100.0 * limitSeconds / seconds, goal);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("%d rows: %d folders, %d bookmarks\n", kRows, kFolders, kBookmarks);

    // Adds inside one transaction: best of three runs of each path, taken in turn, since the
    // machine may be busy with other work meanwhile.
    double rawBatch = 1e9, batchSeconds = 1e9;
    // The connection of the last run stays open, and its file is the one read back below.
    // Assigning a new connection destroys the previous run's.
    std::unique_ptr<CNXDBConnect> batched;
    int bigFolder = -1;
    // Raw and records builds alternate within each run, each on a file of its own, so no run
    // reuses a filled file.
    for (int run = 0; run < 3; ++run) {
        const QString rawPath = dir.filePath(QStringLiteral("raw-batched%1.kt").arg(run));
        double seconds = 0;
        if (!MakeDocument(rawPath) || !BuildRaw(rawPath, true, seconds))
            return 1;
        rawBatch = std::min(rawBatch, seconds);
        batched = std::make_unique<CNXDBConnect>();
        // bigFolder from the last run is the one read later.
        bigFolder = Open(*batched, dir.filePath(QStringLiteral("batched%1.kt").arg(run)))
                        ? BuildWithRecords(*batched, true, seconds)
                        : -1;
        if (bigFolder < 0) {
            std::fprintf(stderr, "transaction failed: %s", qPrintable(batched->GetLastError()));
            return 1;
        }
        batchSeconds = std::min(batchSeconds, seconds);
    }
    // Meeting the goal means the records take at most twice the raw time.
    Report("adds in one transaction:", batchSeconds, rawBatch,
           rawBatch / batchSeconds >= 0.5 ? "(goal >= 50%: met)" : "(goal >= 50%: MISSED)");

    // Single adds, one commit each.
    double rawSingle = 0;
    // Single adds run once each, not best of three.
    if (!MakeDocument(dir.filePath(QStringLiteral("raw-single.kt"))) ||
        !BuildRaw(dir.filePath(QStringLiteral("raw-single.kt")), false, rawSingle))
        return 1;
    CNXDBConnect single;
    double singleSeconds = 0;
    if (!Open(single, dir.filePath(QStringLiteral("single.kt"))) ||
        BuildWithRecords(single, false, singleSeconds) < 0) {
        std::fprintf(stderr, "single adds failed: %s", qPrintable(single.GetLastError()));
        return 1;
    }
    // An absolute goal: all 52,000 rows within 10.4 s.
    Report("single adds (one commit each):", singleSeconds, rawSingle,
           kRows / singleSeconds >= 5000 ? "(goal >= 5,000 rows/s: met)" : "(goal >= 5,000 rows/s: MISSED)");

    // The big folder read back, best of three runs of each.
    double readSeconds = 1e9, rawReadSeconds = 1e9;
    int read = 0, rawRead = 0;
    // The read counts kept are those of the last run.
    for (int run = 0; run < 3; ++run) {
        double s = 0;
        read = ReadFolder(*batched, bigFolder, s);
        readSeconds = std::min(readSeconds, s);
        rawRead = ReadFolderRaw(*batched, bigFolder, s);
        rawReadSeconds = std::min(rawReadSeconds, s);
    }
    // Read rates divide the rows actually read, not kRows.
    std::printf("%-34s %6.3f s = %7.0f rows/s | raw C API %6.3f s = %7.0f rows/s | %3.0f%% of the limit\n",
                "folder read (10,000 rows):", readSeconds, read / readSeconds, rawReadSeconds,
                rawRead / rawReadSeconds, 100.0 * rawReadSeconds / readSeconds);
    // The exit code is 0 only when both paths read exactly 10,000 rows; a -1 from either fails the
    // run.
    return read == kBigFolderBookmarks && rawRead == kBigFolderBookmarks ? 0 : 1;
}
