// Logs written by SQLite, then damaged as the input says: wherever SQLite reads fewer commits from
// the damaged log than from the log as written, the log check tells of it, unless all that is
// lost is the last commit, its commit frame is where SQLite stops, and either nothing of its
// round follows it (what a crash in mid-commit leaves, and SQLite drops by design) or that frame
// lost its commit mark and more of its transaction was hit (its checksum can't tell the mark any
// more). A log as SQLite wrote it is never told of.
//
// Input: three bytes choose the log, then up to three damages of five bytes each.
//   byte 0: page size 512 << (b % 8); then (b / 8) % 3: 0 one round, 1 a rolled-back spill and a
//           checkpoint before a restart, 2 the log checkpointed and emptied before the rest
//   byte 1: commits before (1 + b % 4), after (1 + (b / 4) % 4); bit 4: a rolled-back spill
//           after the last commit
//   byte 2: bit n: commit n + 1 writes two pages instead of one
//   damage: kind, frame, where (two bytes), value. Kind % 3: 0 a byte changed (header byte or
//           page byte of the frame; frame 0 is the log header), 1 a 512-byte sector zeroed,
//           2 a word of a frame header set to the value (0 included)
#include "foundation/db/LogCheck.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <sqlite3.h>

#include <cstring>
#include <map>

namespace {

constexpr int kHeaderSize = 32;
constexpr int kFrameHeaderSize = 24;
constexpr size_t kMaxDamages = 3;

struct SLog
{
    QByteArray main;
    QByteArray log;
    int commits = 0; // what SQLite reads from it
};

QTemporaryDir& Dir()
{
    // In memory where there is such a folder: each input writes its copies anew.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/kestro-logcheck-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/kestro-logcheck-XXXXXX"));
    fuzzsupport::Expect(dir.isValid(), "no temporary folder");
    return dir;
}

void Exec(sqlite3* db, const QByteArray& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.constData(), message ? message : "");
        fuzzsupport::Fail("SQLite could not write the log");
    }
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    fuzzsupport::Expect(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                            file.write(bytes) == bytes.size(),
                        "a copy could not be written");
}

void Remove(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// The commits SQLite reads from the file with this log beside it, on a copy of their own.
int CommitsRead(const QByteArray& main, const QByteArray& log)
{
    const QString path = Dir().filePath(QStringLiteral("read.db"));
    Remove(path);
    WriteAll(path, main);
    WriteAll(path + QStringLiteral("-wal"), log);
    sqlite3* db = nullptr;
    int commits = -1;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "select n from c", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        commits = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
    Remove(path);
    return commits; // -1: SQLite refuses the log aloud
}

// A transaction larger than the page cache, spilled into the log and rolled back. A page it
// changes again once spilled is rewritten in place, and the frames after that are left with
// salts and checksum zero.
void Spill(sqlite3* db, int pageSize)
{
    const QByteArray rows = "with recursive s(i) as (select 1 union all select i + 1 from s where i < 12) "
                            "insert into w (v) select randomblob(" +
                            QByteArray::number(pageSize / 2) + ") from s; ";
    Exec(db, "begin; update c set n = n + 1000; " + rows + "update c set n = n + 1000; " + rows + "rollback");
}

// The log the first three bytes of the input choose, as SQLite leaves it when killed.
SLog Write(const std::uint8_t* choice)
{
    const int pageSize = 512 << (choice[0] % 8);
    const int restart = (choice[0] / 8) % 3;
    const int before = 1 + choice[1] % 4;
    const int after = 1 + (choice[1] / 4) % 4;
    const bool tail = choice[1] & 16;
    const int wide = choice[2];

    const QString path = Dir().filePath(QStringLiteral("written.db"));
    Remove(path);
    // The same bytes for the same choice: SQLite's salts and blobs from a seed of its own.
    sqlite3_test_control(SQLITE_TESTCTRL_PRNG_SEED, 1 + (choice[0] << 16 | choice[1] << 8 | choice[2]),
                         nullptr);
    sqlite3* db = nullptr;
    fuzzsupport::Expect(sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK,
                        "SQLite could not make a file");
    Exec(db, "pragma page_size = " + QByteArray::number(pageSize) +
                 "; create table c (n integer); insert into c values (0); create table w (k integer "
                 "primary key, v blob); pragma journal_mode = wal; pragma wal_autocheckpoint = 0; "
                 "pragma cache_size = 8; pragma synchronous = off");
    int n = 0;
    const auto commit = [&] {
        Exec(db, (wide >> n++) & 1 ? "begin; update c set n = n + 1; insert into w (v) values (x'00'); commit"
                                   : "update c set n = n + 1");
    };
    for (int i = 0; i < before; ++i)
        commit();
    if (restart == 1) {
        Spill(db, pageSize);
        Exec(db, "pragma wal_checkpoint(passive)");
    } else if (restart == 2) {
        Exec(db, "pragma wal_checkpoint(truncate)");
    }
    for (int i = 0; i < after; ++i)
        commit();
    if (tail)
        Spill(db, pageSize);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);

    SLog written;
    written.main = ReadAll(path);
    written.log = ReadAll(path + QStringLiteral("-wal"));
    Remove(path);
    written.commits = CommitsRead(written.main, written.log);
    fuzzsupport::Expect(written.commits == before + after, "SQLite does not read its own log whole");
    return written;
}

const SLog& Written(const std::uint8_t* choice)
{
    static std::map<int, SLog> logs;
    const int key = choice[0] << 16 | choice[1] << 8 | choice[2];
    const auto found = logs.find(key);
    if (found != logs.end())
        return found->second;
    if (logs.size() >= 64)
        logs.clear();
    SLog written = Write(choice);
    // A log as SQLite wrote it is whole.
    const QString log = Dir().filePath(QStringLiteral("judged.db-wal"));
    WriteAll(log, written.log);
    fuzzsupport::Expect(nxdb::LostLogTransactions(log).isEmpty(), "a whole log is told of as damaged");
    QFile::remove(log);
    return logs.emplace(key, std::move(written)).first->second;
}

quint32 Word(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

void Damage(QByteArray& log, const std::uint8_t* d, qsizetype frameSize)
{
    const qsizetype frames = (log.size() - kHeaderSize) / frameSize;
    const qsizetype frame = d[1] % (frames + 1);
    const int where = d[2] << 8 | d[3];
    const qsizetype start = frame == 0 ? 0 : kHeaderSize + (frame - 1) * frameSize;
    switch (d[0] % 3) {
    case 0: {
        const qsizetype at = frame == 0   ? where % kHeaderSize
                             : d[2] < 128 ? start + where % kFrameHeaderSize
                                          : start + kFrameHeaderSize + where % (frameSize - kFrameHeaderSize);
        log[at] = char(log[at] ^ (d[4] == 0 ? 0x5a : d[4]));
        break;
    }
    case 1: {
        const qsizetype sector = (d[1] << 16 | where) % ((log.size() + 511) / 512) * 512;
        std::memset(log.data() + sector, 0, size_t(qMin<qsizetype>(512, log.size() - sector)));
        break;
    }
    default: {
        const qsizetype at = start + (frame == 0 ? where % 8 : where % 6) * 4;
        qToBigEndian<quint32>(quint32(d[4]), log.data() + at);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const SLog& written = Written(data);
    QByteArray log = written.log;
    fuzzsupport::Expect(log.size() > kHeaderSize, "SQLite wrote no log");
    const quint32 pageSize = Word(log, 8);
    const qsizetype frameSize = qsizetype(pageSize) + kFrameHeaderSize;
    for (size_t at = 3, n = 0; at + 5 <= size && n < kMaxDamages; at += 5, ++n)
        Damage(log, data + at, frameSize);

    const QString path = Dir().filePath(QStringLiteral("judged.db-wal"));
    WriteAll(path, log);
    const QString told = nxdb::LostLogTransactions(path);
    QFile::remove(path);
    const int read = CommitsRead(written.main, log);
    if (read < 0 || read >= written.commits || !told.isEmpty())
        return 0;

    // SQLite's own rule for a commit cut short: only the last commit is lost, its commit frame
    // is the first that changed, and no frame of its round (the header's salts) follows it.
    const QByteArray salts = written.log.mid(16, 8);
    qsizetype lastCommit = -1;
    qsizetype firstChanged = -1;
    bool roundGoesOn = false;
    for (qsizetype at = kHeaderSize, frame = 0; at + frameSize <= log.size(); at += frameSize, ++frame) {
        const bool ours = written.log.mid(at + 8, 8) == salts;
        if (ours && lastCommit >= 0)
            roundGoesOn = true;
        if (ours && Word(written.log, at + 4) != 0) {
            lastCommit = frame;
            roundGoesOn = false;
        }
        const bool changed =
            std::memcmp(log.constData() + at, written.log.constData() + at, size_t(frameSize)) != 0;
        if (firstChanged < 0 && changed)
            firstChanged = frame;
        // SQLite leaves salts and checksum zero in the frames of a transaction that rewrote a
        // page in place until its commit writes them: a frame so marked was never committed. A
        // damage that gives a frame of the round exactly that mark can not be told from one.
        if (ours && changed && Word(log, at) != 0 && log.mid(at + 8, 16) == QByteArray(16, '\0'))
            return 0;
    }
    const bool headerKept = log.left(kHeaderSize) == written.log.left(kHeaderSize);
    if (read == written.commits - 1 && headerKept && firstChanged == lastCommit && !roundGoesOn)
        return 0;
    // The last commit's frame with its commit mark cleared and any other byte of its transaction
    // hit as well: the check finds the mark only by solving the frame's stored checksum, which
    // takes the frame's other bytes and the sum it follows from, both as written. Nothing else in
    // the log tells a commit from a transaction never committed.
    if (read == written.commits - 1 && headerKept && lastCommit >= 0) {
        const qsizetype at = kHeaderSize + lastCommit * frameSize;
        const bool markCleared = Word(log, at + 4) == 0;
        const bool otherHit = std::memcmp(log.constData(), written.log.constData(), size_t(at + 4)) != 0 ||
                              std::memcmp(log.constData() + at + 8, written.log.constData() + at + 8,
                                          size_t(frameSize - 8)) != 0;
        if (markCleared && otherHit)
            return 0;
    }
    std::fprintf(stderr, "SQLite reads %d of %d commits\n", read, written.commits);
    fuzzsupport::Fail("SQLite reads fewer commits from the damaged log than from the log as written, and "
                      "the log check tells nothing");
}
