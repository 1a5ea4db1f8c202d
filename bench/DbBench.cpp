// Database layer throughput: a document of 2,000 folders and 50,000 bookmarks built through
// CNXDBRecord one add at a time (each its own commit), then the same inside one transaction,
// then a 10,000-bookmark folder read back through CNXDBRecordset.

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/db/NXDBRecordset.h"
#include "resources/TemplateDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int kFolders = 2000;
constexpr int kBookmarks = 50000;
constexpr int kBigFolderBookmarks = 10000;

bool AddRow(CNXDBRecord& record, CNXDBConnect& db, const QString& table, const QString& key,
            const std::vector<std::pair<QString, QString>>& values)
{
    if (!record.Open(table, key, -1, &db))
        return false;
    for (const auto& [column, value] : values)
        record.SetString(column, value);
    return record.Save();
}

// Returns the id of the folder that holds the 10,000 bookmarks, or -1.
int Build(CNXDBConnect& db, bool oneTransaction, double& seconds)
{
    QElapsedTimer timer;
    timer.start();
    if (oneTransaction && !db.BeginTrans())
        return -1;
    CNXDBRecord record;
    std::vector<int> folders;
    for (int i = 0; i < kFolders; ++i) {
        const int parent = i < 20 ? 0 : folders[static_cast<size_t>(i % 20)];
        if (!AddRow(record, db, QStringLiteral("kt_type"), QStringLiteral("type_id"),
                    {{QStringLiteral("type_name"), QStringLiteral("Folder %1").arg(i)},
                     {QStringLiteral("parent_id"), QString::number(parent)}}))
            return -1;
        folders.push_back(record.GetKey());
    }
    for (int i = 0; i < kBookmarks; ++i) {
        const int folder =
            i < kBigFolderBookmarks ? folders[0] : folders[1 + static_cast<size_t>(i % (kFolders - 1))];
        if (!AddRow(record, db, QStringLiteral("kt_url"), QStringLiteral("url_id"),
                    {{QStringLiteral("url_name"), QStringLiteral("Page %1 o'clock").arg(i)},
                     {QStringLiteral("url_address"), QStringLiteral("http://example.test/%1/index.html").arg(i)},
                     {QStringLiteral("url_type_id"), QString::number(folder)}}))
            return -1;
    }
    if (oneTransaction && !db.CommitTrans())
        return -1;
    seconds = timer.elapsed() / 1000.0;
    return folders[0];
}

bool Open(CNXDBConnect& db, const QString& path)
{
    QString error;
    if (!WriteTemplateDatabase(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    if (!db.OpenJet(path, QString(), GetDocumentDatabasePassword())) {
        std::fprintf(stderr, "%s", qPrintable(db.GetLastError()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int rows = kFolders + kBookmarks;

    CNXDBConnect single;
    double singleSeconds = 0;
    if (!Open(single, dir.filePath(QStringLiteral("single.kt"))) || Build(single, false, singleSeconds) < 0) {
        std::fprintf(stderr, "single adds failed: %s", qPrintable(single.GetLastError()));
        return 1;
    }
    std::printf("single adds (one commit each): %d rows in %.2f s = %.0f rows/s\n", rows, singleSeconds,
                rows / singleSeconds);

    CNXDBConnect batched;
    double batchSeconds = 0;
    const int bigFolder = Open(batched, dir.filePath(QStringLiteral("batched.kt")))
                              ? Build(batched, true, batchSeconds)
                              : -1;
    if (bigFolder < 0) {
        std::fprintf(stderr, "transaction failed: %s", qPrintable(batched.GetLastError()));
        return 1;
    }
    std::printf("adds in one transaction:       %d rows in %.2f s = %.0f rows/s\n", rows, batchSeconds,
                rows / batchSeconds);

    QElapsedTimer timer;
    timer.start();
    CNXDBRecordset rs(&batched);
    const QString sql = QStringLiteral("select url_id, url_name, url_address from kt_url "
                                       "where (url_type_id = %1) and (edit_flag not in ('D', 'X'))")
                            .arg(bigFolder);
    if (!rs.Open(sql)) {
        std::fprintf(stderr, "%s", qPrintable(rs.GetLastError()));
        return 1;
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
    const double readSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("folder read through a recordset: %d rows in %.3f s = %.0f rows/s\n", read, readSeconds,
                read / readSeconds);
    return read == kBigFolderBookmarks ? 0 : 1;
}
