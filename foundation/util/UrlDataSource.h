#pragma once
// Drag data of bookmarks: the marker "Kestro DragDrop" (15 bytes, no NUL), the id count as a
// 32-bit value, then each url_id as a 32-bit value, all little-endian: 19 + 4 * count bytes.
// It travels under a private MIME type, never as text.

#include <QByteArray>
#include <QList>
#include <QMimeData>

#include <optional>

inline constexpr char kDragDropMarker[] = "Kestro DragDrop";
inline constexpr char kUrlDragMimeType[] = "application/x-kestro-urlids";

QByteArray EncodeUrlDragData(const QList<quint32>& ids);
// The ids only when the marker matches and the length is exactly 19 + 4 * count.
std::optional<QList<quint32>> DecodeUrlDragData(const QByteArray& bytes);

// Renders the drag data when a drop target asks for it.
class CUrlDataSource : public QMimeData
{
public:
    void AddId(quint32 id) { m_ids.append(id); }
    const QList<quint32>& GetIds() const { return m_ids; }

    // The bytes for our MIME type; nothing for any other.
    QByteArray OnRenderFileData(const QString& mimeType) const;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QList<quint32> m_ids;
};
