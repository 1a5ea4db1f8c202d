/*
 * Turns the current result of a stepped statement into one list row, column by column, with a
 * builder reused across rows. The constructor settles once which columns are copied as read. Read
 * then appends each column straight from the statement's UTF-8, through the shown-text memo, or
 * through the formatter as a QString.
 */
#include "store/ListRowReader.h"

#include "foundation/db/NXDBValue.h"

#include <array>
#include <string_view>

CListRowReader::CListRowReader(std::vector<int> positions, Formatter formatter,
                               const std::function<bool(int column)>& showsStored)
    : m_positions(std::move(positions)), m_formatter(std::move(formatter)), m_formatted(m_formatter)
{
    m_asStored.resize(m_positions.size());
    for (size_t j = 0; j < m_positions.size(); ++j)
        m_asStored[j] = !m_formatter || (showsStored && showsStored(int(j)));
}

QString CListRowReader::Format(int column, const QString& stored) const
{
    return m_formatter ? m_formatter(column, stored) : stored;
}

CBMListRow CListRowReader::Read(sqlite3_stmt* statement, qint64 itemData)
{
    std::array<char, 24> number;
    std::string_view utf8;
    for (size_t j = 0; j < m_positions.size(); ++j) {
        const int at = m_positions[j];
        // Texts shown as read go from the statement's UTF-8 into the row as they are.
        if (at < 0 && m_asStored[j])
            m_builder.AppendUtf8({});
        else if (at >= 0 && nxdb::ColumnUtf8(statement, at, &utf8, number)) {
            if (m_asStored[j])
                m_builder.AppendUtf8(utf8);
            else
                m_formatted.Append(m_builder, int(j), utf8);
        } else
            m_builder.Append(Format(int(j), at >= 0 ? nxdb::ColumnText(statement, at) : QString()));
    }
    return m_builder.Take(itemData);
}
