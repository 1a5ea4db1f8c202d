#pragma once
// A list's rows read from a stepped statement: each column's value read as the database layer
// reads a text (trailing white space removed, a leading U+FEFF kept), then made the text the list
// shows. A folder load and a search's hits both read their rows here, so a bookmark shows alike
// in either.

#include "foundation/ui/BMListRow.h"

#include <QString>

#include <functional>
#include <vector>

struct sqlite3_stmt;

class CListRowReader final
{
public:
    using Formatter = std::function<QString(int column, const QString& stored)>;
    // positions: the statement's result column for each list column (by place), -1 where it has
    // none. Without a formatter every text stays as read; showsStored, when given, tells the
    // columns the formatter leaves as read, which are copied without a formatting call.
    CListRowReader(std::vector<int> positions, Formatter formatter,
                   const std::function<bool(int column)>& showsStored);

    // The row of the statement's current result.
    CBMListRow Read(sqlite3_stmt* statement, qint64 itemData);

private:
    QString Format(int column, const QString& stored) const;

    std::vector<int> m_positions;
    std::vector<char> m_asStored;
    Formatter m_formatter;
    CBMListRowBuilder m_builder;
    CBMShownTextMemo m_formatted;
};
