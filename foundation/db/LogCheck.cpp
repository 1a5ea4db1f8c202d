#include "foundation/db/LogCheck.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <map>

namespace {

constexpr int kHeaderSize = 32;
constexpr int kFrameHeaderSize = 24;
constexpr quint32 kMagic = 0x377f0682; // the low bit: big-endian checksums
constexpr quint32 kVersion = 3007000;

quint32 Word(const uchar* bytes)
{
    return qFromBigEndian<quint32>(bytes);
}

// SQLite's log checksum: pairs of words, in the byte order the header's magic names.
void Checksum(bool bigEndian, const uchar* data, qsizetype size, quint32& s0, quint32& s1)
{
    for (qsizetype i = 0; i + 8 <= size; i += 8) {
        const quint32 a =
            bigEndian ? qFromBigEndian<quint32>(data + i) : qFromLittleEndian<quint32>(data + i);
        const quint32 b =
            bigEndian ? qFromBigEndian<quint32>(data + i + 4) : qFromLittleEndian<quint32>(data + i + 4);
        s0 += a + s1;
        s1 += b + s0;
    }
}

bool IsPageSize(quint32 size)
{
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// Commit frames of this round of the log (the header's salts) from frame `from` on.
int CommitsFrom(QFile& log, const QByteArray& salts, quint32 pageSize, qint64 from)
{
    int commits = 0;
    const qint64 frameSize = qint64(pageSize) + kFrameHeaderSize;
    for (qint64 offset = kHeaderSize + from * frameSize; offset + frameSize <= log.size();
         offset += frameSize) {
        if (!log.seek(offset))
            break;
        const QByteArray head = log.read(kFrameHeaderSize);
        if (head.size() != kFrameHeaderSize)
            break;
        const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
        if (head.mid(8, 8) == salts && Word(bytes) != 0 && Word(bytes + 4) != 0)
            ++commits;
    }
    return commits;
}

// One round of the log: the frames of one pair of salts whose checksums chain. A log that starts
// over writes only its start, so older rounds may lie behind the newest one.
struct SRound
{
    int frames = 0;
    int commits = 0;         // commit frames among them
    bool holdsFirst = false; // the log's first frame is one of them
};

// Whether a frame's checksum follows from the checksum (s0, s1) that comes before it.
bool ChecksumFollows(quint32 s0, quint32 s1, const uchar* frame, quint32 pageSize, bool bigEndian)
{
    Checksum(bigEndian, frame, 8, s0, s1);
    Checksum(bigEndian, frame + kFrameHeaderSize, pageSize, s0, s1);
    return s0 == Word(frame + 16) && s1 == Word(frame + 20);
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
    bool behind = false; // frames of the log's own lie behind its first
    for (quint32 pageSize = 512; pageSize <= 65536; pageSize *= 2) {
        for (const bool bigEndian : {false, true}) {
            for (const auto& round : ReadRounds(log, header, pageSize, bigEndian)) {
                if (round.second.holdsFirst)
                    return round.second.commits;
                lost = qMax(lost, round.second.commits);
                behind = true;
            }
        }
    }
    // A first frame tied to nothing may be a round of its own: a commit of one page, its salts
    // and checksum only in the damaged header. It counts when the log behind it is ours, or when
    // it reads as a commit itself.
    if (!log.seek(kHeaderSize))
        return lost;
    const QByteArray first = log.read(kFrameHeaderSize + 512);
    const auto* f = reinterpret_cast<const uchar*>(first.constData());
    if (first.size() == kFrameHeaderSize + 512 && (behind || (Word(f) != 0 && Word(f + 4) != 0)))
        lost = qMax(lost, 1);
    return lost;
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
    const QByteArray salts = header.mid(16, 8);
    const bool bigEndian = Word(h) & 1;
    quint32 s0 = 0;
    quint32 s1 = 0;
    Checksum(bigEndian, h, 24, s0, s1);
    const quint32 pageSize = Word(h + 8);
    if ((Word(h) & ~1u) != kMagic || Word(h + 4) != kVersion || !IsPageSize(pageSize) || s0 != Word(h + 24) ||
        s1 != Word(h + 28)) {
        // The whole log is dropped, what it committed too.
        *where = QStringLiteral("its header");
        return CommitsBehindHeader(log, header);
    }

    const qint64 frameSize = qint64(pageSize) + kFrameHeaderSize;
    for (qint64 frame = 0;; ++frame) {
        const QByteArray bytes = log.read(frameSize);
        if (bytes.size() != frameSize)
            return 0; // whole to its end, or cut in its last frame
        const auto* f = reinterpret_cast<const uchar*>(bytes.constData());
        Checksum(bigEndian, f, 8, s0, s1);
        Checksum(bigEndian, f + kFrameHeaderSize, pageSize, s0, s1);
        if (bytes.mid(8, 8) == salts && Word(f) != 0 && s0 == Word(f + 16) && s1 == Word(f + 20))
            continue;
        // The first frame SQLite stops at: what this round of the log committed after it is lost.
        // A bad last commit frame has nothing after it and is no loss: it is what a commit cut
        // short by a crash leaves, and SQLite drops it by design.
        *where = QStringLiteral("frame %1").arg(frame + 1);
        return CommitsFrom(log, salts, pageSize, frame + 1);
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
