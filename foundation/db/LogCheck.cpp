#include "foundation/db/LogCheck.h"

#include <QFile>
#include <QtEndian>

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
        // The whole log is dropped; what it committed is found by the salts its frames carry.
        *where = QStringLiteral("its header");
        for (quint32 size = 512; size <= 65536; size *= 2) {
            if (const int commits = CommitsFrom(log, salts, size, 0))
                return commits;
        }
        return 0;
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
