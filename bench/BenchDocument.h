#pragma once
// What the list benchmarks share: the 50,000-bookmark document (five top folders of 10,000,
// interleaved as bookmarks added over time would be), the raw SQLite floor of a SELECT, and the
// report line that sets a figure beside its floor.

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "resources/TemplateDatabase.h"

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bench {

inline constexpr int kFolders = 5;
inline constexpr int kPerFolder = 10000;

inline bool MakeDocument(const QString& path, int folders = kFolders, int perFolder = kPerFolder)
{
    CNXDBConnect db;
    if (!WriteTemplateDatabase(path) || !db.OpenJet(path, QString(), GetDocumentDatabasePassword()) ||
        !db.BeginTrans())
        return false;
    CNXDBRecordset rs(&db);
    for (int folder = 1; folder <= folders; ++folder) {
        if (!rs.Open(
                QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, 'F%1', 0)")
                    .arg(folder)))
            return false;
    }
    for (int i = 0; i < folders * perFolder; ++i) {
        const int id = 1000000 + i;
        if (!rs.Open(QStringLiteral(
                         "insert into kt_url (url_id, url_name, url_address, url_type_id, url_level, "
                         "url_notes, url_keywords, url_authname) values (%1, 'Bookmark %2 about topic %3', "
                         "'http://www.example%3.test/page/%2.html', %4, %5, 'A note on page %2', "
                         "'news,tech,%3', 'user%5')")
                         .arg(id)
                         .arg((i * 7919) % 100000)
                         .arg(i % 97)
                         .arg(i % folders + 1)
                         .arg(i % 6)))
            return false;
    }
    return db.CommitTrans();
}

// The document made in dir: its path, or empty (said on stderr) when it cannot be made.
inline QString MakeDocumentIn(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("bookmarks.kt"));
    if (MakeDocument(path))
        return path;
    std::fprintf(stderr, "cannot make the document\n");
    return {};
}

// The views draw offscreen unless a platform is asked for; before the application is made.
inline void DefaultToOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The floor of a listing: the same SELECT stepped, every column's text read (as SQLite hands it
// over; what a list does with it is the measured code's own cost). With a needle, only the column
// named is read of every row, and the others only of rows whose text holds the needle (ASCII,
// any case): what a search on that column must read. Its time in ms, -1 on failure; rows, when
// given, gets the number of rows.
inline double RawSelect(const QString& path, const QString& sql, int* rows = nullptr,
                        const char* searchedColumn = nullptr, const QByteArray& needle = {})
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    int count = 0;
    size_t bytes = 0;
    int searched = -1;
    for (int i = 0; searchedColumn && i < sqlite3_column_count(stmt); ++i) {
        if (qstrcmp(sqlite3_column_name(stmt, i), searchedColumn) == 0)
            searched = i;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++count;
        if (searched >= 0 && !needle.isEmpty()) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, searched));
            if (!text || !strcasestr(text, needle.constData()))
                continue;
        }
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            bytes += text ? size_t(sqlite3_column_bytes(stmt, i)) + text[0] : 0;
        }
    }
    sqlite3_finalize(stmt);
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    if (rows)
        *rows = count;
    return bytes > 0 || count == 0 ? ms : -1;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A ratio goal of 0 leaves the ratio out of the verdict.
inline void Report(const char* what, double ms, const char* floorName, double floorMs, double goal,
                   double ratioGoal = 0)
{
    const double ratio = floorMs > 0 ? ms / floorMs : 0.0;
    const bool met = ms <= goal && (ratioGoal <= 0 || ratio <= ratioGoal);
    if (ratioGoal > 0)
        std::printf("%-34s %7.1f ms   %-26s %7.1f ms   ratio %5.2f   goal <= %.0f ms, ratio <= %.1f: %s\n",
                    what, ms, floorName, floorMs, ratio, goal, ratioGoal, met ? "met" : "MISSED");
    else
        std::printf("%-34s %7.1f ms   %-26s %7.1f ms   ratio %5.2f   goal <= %.0f ms: %s\n", what, ms,
                    floorName, floorMs, ratio, goal, met ? "met" : "MISSED");
}

} // namespace bench
