/*
 * Maps format ids to MIME types through one table for the whole process, guarded by a mutex. Id n
 * is entry n - 1, and id 1 is text/plain. Text and HTML pass through QMimeData's text and HTML
 * setters and getters as UTF-8; any other format is stored as raw bytes under its MIME type.
 * Without a QGuiApplication there is no clipboard, and every call fails.
 */
#include "foundation/util/BMClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QMutex>

namespace {

struct CFormatTable
{
    QMutex mutex;
    // Starts with text/plain so that CF_TEXT, 1, names it.
    QStringList names{QStringLiteral("text/plain")}; // index + 1 is the id
};

CFormatTable& Formats()
{
    static CFormatTable table;
    return table;
}

const QString kHtmlMime = QStringLiteral("text/html");
const QString kTextMime = QStringLiteral("text/plain");

QString MimeTypeOf(quint32 format)
{
    CFormatTable& table = Formats();
    QMutexLocker lock(&table.mutex);
    // Id 0 and ids never handed out give an empty type, which every caller takes as failure.
    if (format == 0 || format > quint32(table.names.size()))
        return {};
    return table.names[format - 1];
}

QClipboard* SystemClipboard()
{
    // qobject_cast gives null in a process that runs only a QCoreApplication, where
    // QGuiApplication::clipboard may not be called.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

} // namespace

quint32 CBMClipboard::RegisterFormat(const QString& formatName)
{
    if (formatName.isEmpty())
        return 0;
    // Other programs on Linux read plain HTML under text/html; names of our own get the form
    // Qt uses for formats without a MIME type.
    QString mime = formatName.compare(QLatin1String("HTML Format"), Qt::CaseInsensitive) == 0
                       ? kHtmlMime
                       : QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(formatName);
    CFormatTable& table = Formats();
    QMutexLocker lock(&table.mutex);
    // A MIME type already in the table keeps its id; the first new name gets id 2, the next id 3.
    qsizetype index = table.names.indexOf(mime);
    if (index < 0) {
        table.names.append(mime);
        index = table.names.size() - 1;
    }
    return quint32(index + 1);
}

bool CBMClipboard::IsFormatAvailable(quint32 format)
{
    const QString mime = MimeTypeOf(format);
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || mime.isEmpty())
        return false;
    // Plain text is tested with hasText rather than hasFormat.
    return mime == kTextMime ? data->hasText() : data->hasFormat(mime);
}

QWidget* CBMClipboard::SetOwner(QWidget* owner)
{
    QWidget* previous = m_pOwner;
    m_pOwner = owner;
    return previous;
}

bool CBMClipboard::Open() const
{
    return SystemClipboard() != nullptr;
}

bool CBMClipboard::SetData(const QByteArray& bytes, quint32 format)
{
    const QString mime = MimeTypeOf(format);
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard || mime.isEmpty())
        return false;
    auto data = std::make_unique<QMimeData>();
    if (mime == kTextMime)
        data->setText(QString::fromUtf8(bytes));
    else if (mime == kHtmlMime)
        data->setHtml(QString::fromUtf8(bytes));
    else
        data->setData(mime, bytes);
    clipboard->setMimeData(data.release()); // the clipboard owns it now
    return true;
}

std::optional<QByteArray> CBMClipboard::GetData(quint32 format) const
{
    const QString mime = MimeTypeOf(format);
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || mime.isEmpty())
        return std::nullopt;
    if (mime == kTextMime)
        return data->hasText() ? std::optional<QByteArray>(data->text().toUtf8()) : std::nullopt;
    if (mime == kHtmlMime)
        return data->hasHtml() ? std::optional<QByteArray>(data->html().toUtf8()) : std::nullopt;
    return data->hasFormat(mime) ? std::optional<QByteArray>(data->data(mime)) : std::nullopt;
}
