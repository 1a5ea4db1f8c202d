/*
 * Packs the texts of a list row into one heap block and reads them back. Each text is stored as
 * UTF-8 after a base-128 length, and the whole run of texts is itself preceded by its length, so
 * Cells can find the run's end from the pointer alone. SetValues encodes QStrings through
 * thread-local scratch buffers. CBMListRowBuilder gathers the same layout in its own vector, and
 * Take hands it to a row through the private SetCells. CBMShownTextMemo sits in front of a builder
 * and reuses a formatter's encoded output for short stored texts it has already seen.
 */
#include "foundation/ui/BMListRow.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace {

// The length before a text, and where the text starts.
qsizetype ReadLength(const char*& at)
{
    // Takes 7 bits a byte, low group first, until a byte without its high bit; e.g. bytes 0xAC
    // 0x02 give 0x2C | (2 << 7) = 300, and at is left on the first byte of the text.
    qsizetype length = 0;
    int shift = 0;
    uchar byte = 0;
    do {
        byte = uchar(*at++);
        length |= qsizetype(byte & 0x7f) << shift;
        shift += 7;
    } while (byte & 0x80);
    return length;
}

char* WriteLength(char* at, qsizetype length)
{
    // Writes at least one byte, so a length of 0 is the single byte 0, and 300 is 0xAC then 0x02.
    // A 64-bit length needs at most 10 bytes, the size of each lengthBytes buffer here. Returns
    // the end of what was written.
    do {
        uchar byte = uchar(length & 0x7f);
        length >>= 7;
        if (length)
            byte |= 0x80;
        *at++ = char(byte);
    } while (length);
    return at;
}

// Qt's UTF-8 reader drops a leading byte-order mark; a text may begin with U+FEFF.
QString Decode(const char* at, qsizetype length)
{
    static constexpr char kBom[] = "\xef\xbb\xbf";
    // Only the first three bytes are checked and the mark is put back by hand, so a stored text
    // that starts with U+FEFF reads back as it was stored.
    if (length >= 3 && std::memcmp(at, kBom, 3) == 0)
        return QChar(0xfeff) + QString::fromUtf8(at + 3, length - 3);
    return QString::fromUtf8(at, length);
}

} // namespace

CBMListRow::CBMListRow(qint64 itemData, const std::vector<QString>& values) : m_itemData(itemData)
{
    SetValues(values);
}

// A copy gets its own block with the same bytes; the defaulted moves only take the pointer.
CBMListRow::CBMListRow(const CBMListRow& other) : m_itemData(other.m_itemData)
{
    SetCells(other.Cells());
}

CBMListRow& CBMListRow::operator=(const CBMListRow& other)
{
    // Self-assignment leaves the row as it is.
    if (this != &other) {
        m_itemData = other.m_itemData;
        SetCells(other.Cells());
    }
    return *this;
}

std::string_view CBMListRow::Cells() const
{
    // A null block reads as an empty run, so Value and Values find no texts.
    if (!m_cells)
        return {};
    const char* at = m_cells.get();
    const qsizetype length = ReadLength(at);
    return {at, size_t(length)};
}

void CBMListRow::SetCells(std::string_view cells)
{
    // Only an empty run stores no block. A row of empty strings still keeps one, because each text
    // has its length byte: values {"", ""} make the run "\0\0", 2 bytes.
    if (cells.empty()) {
        m_cells.reset();
        return;
    }
    char lengthBytes[10];
    const char* const lengthEnd = WriteLength(lengthBytes, qsizetype(cells.size()));
    const size_t lengthSize = size_t(lengthEnd - lengthBytes);
    // One allocation holds the outer length and then the run. It is left uninitialised because
    // both parts are copied over at once; e.g. a 200-byte run takes 2 length bytes and a 202-byte
    // block.
    auto block = std::make_unique_for_overwrite<char[]>(lengthSize + cells.size());
    std::memcpy(block.get(), lengthBytes, lengthSize);
    std::memcpy(block.get() + lengthSize, cells.data(), cells.size());
    m_cells = std::move(block);
}

QString CBMListRow::Value(int column) const
{
    const std::string_view cells = Cells();
    const char* at = cells.data();
    const char* const end = at + cells.size();
    // Walks the texts from the first, skipping each by its length, so the cost grows with the
    // column's position. A negative column or one past the last matches no i and gives an empty
    // text.
    for (int i = 0; at < end; ++i) {
        const qsizetype length = ReadLength(at);
        if (i == column)
            return Decode(at, length);
        at += length;
    }
    return {};
}

std::vector<QString> CBMListRow::Values() const
{
    std::vector<QString> values;
    const std::string_view cells = Cells();
    const char* at = cells.data();
    const char* const end = at + cells.size();
    // One string comes back per stored text, so a row made from three values gives three, empty
    // ones included.
    while (at < end) {
        const qsizetype length = ReadLength(at);
        values.push_back(Decode(at, length));
        at += length;
    }
    return values;
}

void CBMListRow::SetValues(const std::vector<QString>& values)
{
    // Each text is encoded into a scratch buffer and measured, then written after its length, so
    // that the row's block is allocated once, at its exact size.
    thread_local std::vector<char> text, cells;
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    size_t room = 0;
    // requiredSpace is the most bytes a text of that many UTF-16 units can take. The scratch
    // buffer is sized once for the longest text and only grows here.
    for (const QString& value : values)
        room = std::max(room, size_t(utf8.requiredSpace(value.size())));
    text.resize(std::max(text.size(), room));
    cells.clear();
    for (const QString& value : values) {
        // appendToBuffer returns the end of what it wrote, so the difference is the text's UTF-8
        // length in bytes.
        const qsizetype length = utf8.appendToBuffer(text.data(), value) - text.data();
        char lengthBytes[10];
        cells.insert(cells.end(), lengthBytes, WriteLength(lengthBytes, length));
        cells.insert(cells.end(), text.data(), text.data() + length);
    }
    // The run is copied into the row's exact-size block; the thread-local buffers keep their room
    // for the next row.
    SetCells(std::string_view(cells.data(), cells.size()));
    // A huge text's scratch space is not kept for the rows after it.
    constexpr size_t kKeptScratch = 1 << 20;
    if (text.size() > kKeptScratch)
        std::vector<char>().swap(text);
    if (cells.capacity() > kKeptScratch)
        std::vector<char>().swap(cells);
}

void CBMListRow::SetValue(int column, const QString& text)
{
    if (column < 0)
        return;
    // Decodes every text, changes one and encodes them all again, so each call costs the whole
    // row.
    std::vector<QString> values = Values();
    if (column >= int(values.size()))
        values.resize(size_t(column) + 1);
    values[size_t(column)] = text;
    SetValues(values);
}

void CBMListRowBuilder::AppendUtf8(std::string_view text)
{
    // The bytes are copied as given after their length, in the layout SetCells expects; Decode
    // later reads them as UTF-8.
    char lengthBytes[10];
    m_cells.insert(m_cells.end(), lengthBytes, WriteLength(lengthBytes, qsizetype(text.size())));
    m_cells.insert(m_cells.end(), text.begin(), text.end());
}

void CBMListRowBuilder::Append(const QString& text)
{
    // Encoded as SetValues encodes.
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    thread_local std::vector<char> scratch;
    scratch.resize(std::max(scratch.size(), size_t(utf8.requiredSpace(text.size()))));
    const qsizetype length = utf8.appendToBuffer(scratch.data(), text) - scratch.data();
    AppendUtf8(std::string_view(scratch.data(), size_t(length)));
    // As in SetValues, scratch above 1 MiB is given back.
    if (scratch.size() > (size_t(1) << 20))
        std::vector<char>().swap(scratch);
}

CBMListRow CBMListRowBuilder::Take(qint64 itemData)
{
    CBMListRow row;
    row.m_itemData = itemData;
    // The gathered run is copied into the new row's own block. The clear keeps the vector's
    // capacity, so later rows reuse it.
    row.SetCells(std::string_view(m_cells.data(), m_cells.size()));
    m_cells.clear();
    // A huge row's scratch space is not kept for the rows after it.
    if (m_cells.capacity() > (size_t(1) << 20))
        std::vector<char>().swap(m_cells);
    return row;
}

void CBMShownTextMemo::Append(CBMListRowBuilder& builder, int column, std::string_view stored)
{
    constexpr size_t kLongestKept = 16;
    constexpr size_t kMostKept = 64;
    // A linear search on column and stored text; a hit appends the saved UTF-8 with no formatting
    // or encoding.
    for (const SEntry& entry : m_entries) {
        if (entry.column == column && entry.stored == stored) {
            builder.AppendUtf8(entry.shown);
            return;
        }
    }
    const QString shown = m_formatter(column, QString::fromUtf8(stored.data(), qsizetype(stored.size())));
    builder.Append(shown);
    // A miss is kept only when the stored text is at most 16 bytes and fewer than 64 entries
    // exist. Long or varied texts never grow the list, and once it is full, new texts are
    // formatted each time.
    if (stored.size() <= kLongestKept && m_entries.size() < kMostKept) {
        const QByteArray utf8 = shown.toUtf8();
        m_entries.push_back(
            {column, std::string(stored), std::string(utf8.constData(), size_t(utf8.size()))});
    }
}
