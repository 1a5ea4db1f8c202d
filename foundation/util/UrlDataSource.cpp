/*
 * Turns a list of bookmark ids into the drag bytes and back, and serves those bytes from
 * CUrlDataSource under its one MIME type. When a drop target asks, Qt calls retrieveData, which
 * checks hasFormat and then has OnRenderFileData encode m_ids as they are at that moment.
 */
#include "foundation/util/UrlDataSource.h"

#include <QtEndian>

namespace {

// sizeof counts the array's closing NUL, which the format leaves out.
constexpr qsizetype kMarkerLength = sizeof(kDragDropMarker) - 1;
// The header is the marker followed by the 4-byte id count.
constexpr qsizetype kHeaderLength = kMarkerLength + 4;

void AppendLittleEndian(QByteArray& bytes, quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 4);
}

} // namespace

QByteArray EncodeUrlDragData(const QList<quint32>& ids)
{
    QByteArray bytes(kDragDropMarker, kMarkerLength);
    bytes.reserve(kHeaderLength + 4 * ids.size());
    AppendLittleEndian(bytes, quint32(ids.size()));
    for (quint32 id : ids)
        AppendLittleEndian(bytes, id);
    return bytes;
}

std::optional<QList<quint32>> DecodeUrlDragData(const QByteArray& bytes)
{
    if (bytes.size() < kHeaderLength || !bytes.startsWith(QByteArray(kDragDropMarker, kMarkerLength)))
        return std::nullopt;
    const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + kMarkerLength);
    // Widened to 64 bits so that 4 * count cannot wrap: in 32 bits a count of 0x40000000 would
    // give 0 and match a bare header. Trailing bytes fail the check too.
    if (quint64(bytes.size()) != quint64(kHeaderLength) + 4 * quint64(count))
        return std::nullopt;
    QList<quint32> ids;
    // The length check above bounds count, so this never reserves more ids than the bytes hold.
    ids.reserve(count);
    for (quint32 i = 0; i < count; ++i)
        ids.append(qFromLittleEndian<quint32>(bytes.constData() + kHeaderLength + 4 * qsizetype(i)));
    return ids;
}

QByteArray CUrlDataSource::OnRenderFileData(const QString& mimeType) const
{
    if (mimeType != QLatin1String(kUrlDragMimeType))
        return {};
    return EncodeUrlDragData(m_ids);
}

QStringList CUrlDataSource::formats() const
{
    return {QString::fromLatin1(kUrlDragMimeType)};
}

bool CUrlDataSource::hasFormat(const QString& mimeType) const
{
    return mimeType == QLatin1String(kUrlDragMimeType);
}

QVariant CUrlDataSource::retrieveData(const QString& mimeType, QMetaType type) const
{
    // The data is returned as a QByteArray whatever type is asked for.
    Q_UNUSED(type);
    if (!hasFormat(mimeType))
        return {};
    return OnRenderFileData(mimeType);
}
