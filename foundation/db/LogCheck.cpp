#include "foundation/db/LogCheck.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <map>
#include <optional>

namespace {

constexpr int kHeaderSize = 32;
constexpr int kFrameHeaderSize = 24;
constexpr quint32 kMagic = 0x377f0682; // the low bit: big-endian checksums
constexpr quint32 kVersion = 3007000;

quint32 Word(const uchar* bytes)
{
    return qFromBigEndian<quint32>(bytes);
}

// A word as the log's checksum reads it, in the byte order the header's magic names.
quint32 SumWord(bool bigEndian, const uchar* bytes)
{
    return bigEndian ? qFromBigEndian<quint32>(bytes) : qFromLittleEndian<quint32>(bytes);
}

// SQLite's log checksum: pairs of words.
void Checksum(bool bigEndian, const uchar* data, qsizetype size, quint32& s0, quint32& s1)
{
    for (qsizetype i = 0; i + 8 <= size; i += 8) {
        s0 += SumWord(bigEndian, data + i) + s1;
        s1 += SumWord(bigEndian, data + i + 4) + s0;
    }
}

bool IsPageSize(quint32 size)
{
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// One round of the log: the frames of one pair of salts whose checksums chain. A log that starts
// over writes only its start, so older rounds may lie behind the newest one.
struct SRound
{
    int frames = 0;
    int commits = 0;         // commit frames among them
    bool holdsFirst = false; // the log's first frame is one of them
};

// A checksum as SQLite chains it from frame to frame.
struct SSum
{
    quint32 s0 = 0;
    quint32 s1 = 0;
    bool operator==(const SSum&) const = default;
};

// The checksum a frame's bytes give when it follows the checksum `from`.
SSum Follow(SSum from, const uchar* frame, quint32 pageSize, bool bigEndian)
{
    Checksum(bigEndian, frame, 8, from.s0, from.s1);
    Checksum(bigEndian, frame + kFrameHeaderSize, pageSize, from.s0, from.s1);
    return from;
}

SSum Stored(const uchar* frame)
{
    return {Word(frame + 16), Word(frame + 20)};
}

// Whether a frame's checksum follows from the checksum (s0, s1) that comes before it.
bool ChecksumFollows(quint32 s0, quint32 s1, const uchar* frame, quint32 pageSize, bool bigEndian)
{
    return Follow({s0, s1}, frame, pageSize, bigEndian) == Stored(frame);
}

// Whether a frame continues the checksum chain of the one before it, in the same round.
bool Follows(const QByteArray& before, const QByteArray& frame, quint32 pageSize, bool bigEndian)
{
    const auto* b = reinterpret_cast<const uchar*>(before.constData());
    const auto* f = reinterpret_cast<const uchar*>(frame.constData());
    return Word(f) != 0 && std::memcmp(f + 8, b + 8, 8) == 0 &&
           ChecksumFollows(Word(b + 16), Word(b + 20), f, pageSize, bigEndian);
}

// Whether the first frame continues the header's checksum, as stored or as its first 24 bytes
// give it: one of the two is whole when only a salt or only the checksum was hit, and then a
// round of a single frame is still seen.
bool FollowsHeader(const QByteArray& header, const QByteArray& frame, quint32 pageSize, bool bigEndian)
{
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    const auto* f = reinterpret_cast<const uchar*>(frame.constData());
    if (Word(f) == 0)
        return false;
    quint32 s0 = 0;
    quint32 s1 = 0;
    Checksum(bigEndian, h, 24, s0, s1);
    return ChecksumFollows(Word(h + 24), Word(h + 28), f, pageSize, bigEndian) ||
           ChecksumFollows(s0, s1, f, pageSize, bigEndian);
}

// The rounds of a log read with one page size and byte order, keyed by their salts: a frame is
// the log's own when its checksum follows from the one before it, or the next one's from it.
// Read, not mapped: a writer starting the log over may cut it short meanwhile.
std::map<QByteArray, SRound> ReadRounds(QFile& log, const QByteArray& header, quint32 pageSize,
                                        bool bigEndian)
{
    const qint64 frameSize = qint64(pageSize) + kFrameHeaderSize;
    std::map<QByteArray, SRound> rounds;
    if (!log.seek(kHeaderSize))
        return rounds;
    QByteArray frame = log.read(frameSize);
    bool followed = frame.size() == frameSize && FollowsHeader(header, frame, pageSize, bigEndian);
    for (bool first = true; frame.size() == frameSize; first = false) {
        const QByteArray next = log.read(frameSize);
        const bool followedByNext = next.size() == frameSize && Follows(frame, next, pageSize, bigEndian);
        if (followed || followedByNext) {
            SRound& round = rounds[frame.mid(8, 8)];
            ++round.frames;
            if (Word(reinterpret_cast<const uchar*>(frame.constData()) + 4) != 0)
                ++round.commits;
            round.holdsFirst = round.holdsFirst || first;
        }
        followed = followedByNext;
        frame = next;
    }
    return rounds;
}

// What a log whose header SQLite refuses had committed, found from its frames alone: the salts
// and page size in the header may be the damaged part. A log starts over at its first frame, and
// only once every frame before was copied into the file, so the round that holds the first frame
// is the one the header named, and any round behind it is in the file already. When the first
// frame is damaged too, that round is not known, and every round with a commit counts: a needless
// read-only open loses nothing.
int CommitsBehindHeader(QFile& log, const QByteArray& header)
{
    int lost = 0;
    for (quint32 pageSize = 512; pageSize <= 65536; pageSize *= 2) {
        for (const bool bigEndian : {false, true}) {
            for (const auto& round : ReadRounds(log, header, pageSize, bigEndian)) {
                if (round.second.holdsFirst)
                    return round.second.commits;
                lost = qMax(lost, round.second.commits);
            }
        }
    }
    return lost;
}

// The round a sound header names.
struct SRoundId
{
    quint32 salt1 = 0;
    quint32 salt2 = 0;
    quint32 pageSize = 0;
    bool bigEndian = false;
};

// Salt-1 counts the log's restarts and salt-2 is drawn anew at each, so a frame left from an
// earlier round differs from the round's salts in both words, its salt-1 a smaller count. Such a
// frame is another round's when its salt-1 is an earlier count, or when it and the frame before
// or after it carry the same salts and one's checksum continues the other's; a damaged frame of
// ours is neither.
constexpr quint32 kEarlierRounds = 1u << 20;

bool OfEarlierRound(const SRoundId& id, const QByteArray& before, const uchar* frame, const QByteArray& next)
{
    if (Word(frame) == 0 || Word(frame + 8) == id.salt1 || Word(frame + 12) == id.salt2)
        return false;
    if (id.salt1 - Word(frame + 8) - 1 < kEarlierRounds)
        return true;
    const qsizetype frameSize = qsizetype(id.pageSize) + kFrameHeaderSize;
    const auto* b = reinterpret_cast<const uchar*>(before.constData());
    const auto* n = reinterpret_cast<const uchar*>(next.constData());
    return (before.size() == frameSize && Word(b) != 0 && std::memcmp(b + 8, frame + 8, 8) == 0 &&
            Follow(Stored(b), frame, id.pageSize, id.bigEndian) == Stored(frame)) ||
           (next.size() == frameSize && Word(n) != 0 && std::memcmp(n + 8, frame + 8, 8) == 0 &&
            Follow(Stored(frame), n, id.pageSize, id.bigEndian) == Stored(n));
}

// Whether the checksum stored in a frame tells that its commit mark alone was hit and that it
// was a commit. The checksum of the page is affine in the sum it starts from, with determinant
// one, so the header words that lead from `from` to the stored sum can be solved for: when the
// page number solved for is the frame's own, the page and the stored sum are whole, and the
// solved commit mark is the one that was written.
bool WasCommit(SSum from, const uchar* frame, const SRoundId& id)
{
    const auto page = [&](SSum sum) {
        Checksum(id.bigEndian, frame + kFrameHeaderSize, id.pageSize, sum.s0, sum.s1);
        return sum;
    };
    const SSum c = page({0, 0});
    const SSum x = page({1, 0});
    const SSum y = page({0, 1});
    const quint32 a = x.s0 - c.s0, r = x.s1 - c.s1, q = y.s0 - c.s0, t = y.s1 - c.s1;
    const SSum to = Stored(frame);
    const quint32 dx = to.s0 - c.s0, dy = to.s1 - c.s1;
    const quint32 u0 = t * dx - q * dy; // the sum after the header words
    const quint32 u1 = a * dy - r * dx;
    const quint32 pageNumber = u0 - from.s0 - from.s1;
    const quint32 commitMark = u1 - from.s1 - u0;
    return pageNumber == SumWord(id.bigEndian, frame) && commitMark != 0;
}

// A frame SQLite wrote after it had rewritten one of its transaction's pages in place: salts and
// checksum are left zero until the commit writes them, so it was never part of a commit.
bool Unfinished(const uchar* frame)
{
    static constexpr uchar zeros[16] = {};
    return Word(frame) != 0 && std::memcmp(frame + 8, zeros, sizeof zeros) == 0;
}

// What the round committed from the frame SQLite stops at (`frame`, the next ones read from
// `log`) on, where `before` is the checksum of the last frame SQLite read, or the header's. A
// frame is of the round when a word of its salts is the round's, or when its checksum follows
// from the frame before it, itself of the round (from that frame's stored checksum, or from the
// one its bytes give when the stored one was hit). Frames of other rounds are passed over: ours
// come first in a log, so one that ours follow is ours with its header hit, as may be a frame
// that is none of these. When nothing of the round follows the stop frame, that frame
// is a last commit cut short by a crash, and SQLite drops it by design; otherwise each commit
// from there on is lost, and when none can be read but a frame may be ours, one may be lost.
int CommitsFrom(QFile& log, const SRoundId& id, SSum before, QByteArray frame)
{
    const qint64 frameSize = qint64(id.pageSize) + kFrameHeaderSize;
    QByteArray previous;  // the frame before, when the scan read it
    SSum stored = before; // the checksum stored in the frame before
    SSum given = before;  // the one that frame's bytes give
    bool ours = true;     // the frame before is of the round
    bool after = false;   // something of the round follows the stop frame
    bool maybeOurs = false;
    bool passedOver = false; // a frame taken for another round's: ours only when ours follow it
    int commits = 0;
    int unfinished = 0; // commit marks of unfinished frames: lost when the round goes on after them
    for (bool stop = true; frame.size() == frameSize; stop = false) {
        const QByteArray next = log.read(frameSize);
        const auto* f = reinterpret_cast<const uchar*>(frame.constData());
        const auto goesOn = [&] {
            if (stop)
                return;
            after = true;
            commits += unfinished;
            unfinished = 0;
        };
        // Its checksum is worked out only when asked for; the second way only when the stored
        // checksum before was hit.
        SSum fromStored = Stored(f);
        std::optional<bool> whole;
        const auto isWhole = [&] {
            if (!whole) {
                fromStored = Follow(stored, f, id.pageSize, id.bigEndian);
                whole = Stored(f) == fromStored ||
                        (given != stored && Stored(f) == Follow(given, f, id.pageSize, id.bigEndian));
            }
            return *whole;
        };
        if (Unfinished(f)) {
            unfinished += Word(f + 4) != 0;
            ours = false;
        } else if (Word(f + 8) == id.salt1 || Word(f + 12) == id.salt2 || (ours && isWhole())) {
            if (Word(f + 4) != 0 ||
                (!isWhole() && (WasCommit(stored, f, id) || (given != stored && WasCommit(given, f, id)))))
                ++commits;
            goesOn();
            maybeOurs = maybeOurs || passedOver;
            ours = true;
        } else {
            ours = false;
            if (OfEarlierRound(id, previous, f, next)) {
                passedOver = true;
            } else {
                maybeOurs = true;
                goesOn();
            }
        }
        given = fromStored;
        stored = Stored(f);
        previous = frame;
        frame = next;
    }
    if (!after)
        return 0;
    return commits > 0 ? commits : maybeOurs ? 1 : 0;
}

// The committed transactions SQLite would not read, and where they lie.
int LostCommits(const QString& walPath, QString* where)
{
    QFile log(walPath);
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = log.read(kHeaderSize);
    if (header.size() != kHeaderSize)
        return 0;
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    const SRoundId id{Word(h + 16), Word(h + 20), Word(h + 8), bool(Word(h) & 1)};
    SSum sum;
    Checksum(id.bigEndian, h, 24, sum.s0, sum.s1);
    if ((Word(h) & ~1u) != kMagic || Word(h + 4) != kVersion || !IsPageSize(id.pageSize) ||
        sum != SSum{Word(h + 24), Word(h + 28)}) {
        // SQLite reads none of the log then, and its first frame is always of the round the
        // header named: what the frames show that round committed is lost, and one commit at
        // least when they do not show it.
        *where = QStringLiteral("its header");
        const int lost = CommitsBehindHeader(log, header);
        return log.size() >= kHeaderSize + kFrameHeaderSize + 512 ? qMax(lost, 1) : lost;
    }

    const qint64 frameSize = qint64(id.pageSize) + kFrameHeaderSize;
    for (qint64 frame = 0;; ++frame) {
        const QByteArray bytes = log.read(frameSize);
        if (bytes.size() != frameSize)
            return 0; // whole to its end, or cut in its last frame
        const auto* f = reinterpret_cast<const uchar*>(bytes.constData());
        const SSum next = Follow(sum, f, id.pageSize, id.bigEndian);
        if (Word(f + 8) == id.salt1 && Word(f + 12) == id.salt2 && Word(f) != 0 && next == Stored(f)) {
            sum = next;
            continue;
        }
        // The first frame SQLite stops at: what this round of the log committed from there on.
        *where = QStringLiteral("frame %1").arg(frame + 1);
        return CommitsFrom(log, id, sum, bytes);
    }
}

} // namespace

namespace nxdb {

QString LostLogTransactions(const QString& walPath)
{
    QString where;
    int lost = LostCommits(walPath, &where);
    // A writer may be starting the log over as it is read: the verdict must hold a second time.
    if (lost > 0)
        lost = qMin(lost, LostCommits(walPath, &where));
    if (lost <= 0)
        return {};
    return QStringLiteral("its log %1 is damaged at %2; %3 committed %4 after that can not be read, and the "
                          "log is kept as it is")
        .arg(walPath, where)
        .arg(lost)
        .arg(lost == 1 ? QStringLiteral("transaction") : QStringLiteral("transactions"));
}

} // namespace nxdb
