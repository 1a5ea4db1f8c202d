#pragma once
// One row of a list view: its item data and one text per column. The texts are packed into one
// block of UTF-8, each after its length, so that a row costs one allocation about as long as its
// texts and a pointer: fifty thousand rows of sixteen columns take a few megabytes, not a string
// object a cell.

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CBMListRow final
{
public:
    CBMListRow() = default;
    CBMListRow(qint64 itemData, const std::vector<QString>& values);
    CBMListRow(const CBMListRow& other);
    CBMListRow(CBMListRow&& other) noexcept = default;
    CBMListRow& operator=(const CBMListRow& other);
    CBMListRow& operator=(CBMListRow&& other) noexcept = default;
    ~CBMListRow() = default;

    qint64 ItemData() const { return m_itemData; }

    // The text of a column; empty past the last one.
    QString Value(int column) const;
    std::vector<QString> Values() const;
    void SetValues(const std::vector<QString>& values);
    // Past the last column the row grows with empty texts.
    void SetValue(int column, const QString& text);

private:
    friend class CBMListRowBuilder;
    // The texts, each after its length.
    std::string_view Cells() const;
    void SetCells(std::string_view cells);

    qint64 m_itemData = 0;
    // The length of what follows, then per text its length in bytes, then the bytes; lengths take
    // 7 bits a byte, low bits first. Null for a row without texts.
    std::unique_ptr<char[]> m_cells;
};

// Makes rows text by text, straight from UTF-8 where the texts come as that (a query's columns),
// so that a row costs its one block and no string object a text. One builder serves many rows.
class CBMListRowBuilder final
{
public:
    void AppendUtf8(std::string_view text);
    void Append(const QString& text);
    // The row of the texts appended since the last one; the builder starts the next row empty.
    CBMListRow Take(qint64 itemData);

private:
    std::vector<char> m_cells;
};

// The shown texts of a formatted column's few short stored texts (flags, levels), each formatted
// once and then copied, so that a loader does not format the same "Y" once a row. The formatter
// must give the same text for the same column and stored text.
class CBMShownTextMemo final
{
public:
    using Formatter = std::function<QString(int column, const QString& stored)>;
    explicit CBMShownTextMemo(Formatter formatter) : m_formatter(std::move(formatter)) {}

    // Appends to builder the text column shows for the stored UTF-8 text (not one that starts
    // with U+FEFF, which Qt's reader would drop).
    void Append(CBMListRowBuilder& builder, int column, std::string_view stored);

private:
    struct SEntry
    {
        int column;
        std::string stored, shown;
    };
    Formatter m_formatter;
    std::vector<SEntry> m_entries;
};
