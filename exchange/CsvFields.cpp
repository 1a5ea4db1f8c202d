/*
 * Implements the dialog's field list as rows of (kCsvFields index, check mark), and the
 * conversions between kt_url column names, SUrlRow members and CSV text. A row index outside the
 * list is ignored by the setters and gives an empty or default result from the getters. A move at
 * either edge is refused with -1.
 */
#include "exchange/CsvFields.h"

#include <algorithm>
#include <climits>

CCsvFieldList::CCsvFieldList()
{
    // Row i starts out showing field i, unchecked.
    for (int field = 0; field < int(kCsvFields.size()); ++field)
        m_rows.append({field, false});
}

QString CCsvFieldList::LabelAt(int row) const
{
    return row >= 0 && row < Count()
               ? QString::fromLatin1(kCsvFields[size_t(m_rows[row].m_nField)].m_pszLabel)
               : QString();
}

void CCsvFieldList::SetChecked(int row, bool checked)
{
    if (row >= 0 && row < Count())
        m_rows[row].m_bChecked = checked;
}

void CCsvFieldList::SelectAll()
{
    for (SRow& row : m_rows)
        row.m_bChecked = true;
}

int CCsvFieldList::MoveUp(int row)
{
    if (!CanMoveUp(row))
        return -1;
    // swapItemsAt swaps whole SRow values, so the check mark goes with its field.
    m_rows.swapItemsAt(row, row - 1);
    return row - 1;
}

int CCsvFieldList::MoveDown(int row)
{
    if (!CanMoveDown(row))
        return -1;
    m_rows.swapItemsAt(row, row + 1);
    return row + 1;
}

QStringList CCsvFieldList::CheckedColumns() const
{
    QStringList columns;
    for (const SRow& row : m_rows) {
        if (row.m_bChecked)
            columns << QString::fromLatin1(kCsvFields[size_t(row.m_nField)].m_pszColumn);
    }
    return columns;
}

namespace kestro {

const SCsvField* FindCsvField(const QString& column)
{
    for (const SCsvField& field : kCsvFields) {
        // The comparison ignores case, so "URL_Name" finds the Name field. The first match in
        // table order is returned.
        if (column.compare(QLatin1String(field.m_pszColumn), Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

QString CsvValueOf(const SUrlRow& row, EUrlColumn column)
{
    switch (column) {
    case EUrlColumn::Name:
        return row.m_strName;
    case EUrlColumn::Address:
        return row.m_strAddress;
    case EUrlColumn::Level:
        return QString::number(row.m_nLevel);
    case EUrlColumn::Notes:
        return row.m_strNotes;
    case EUrlColumn::Keywords:
        return row.m_strKeywords;
    case EUrlColumn::LastAccTime:
        return row.m_strLastAccTime;
    }
    // Reached only for a value outside the six enumerators.
    return QString();
}

void SetCsvValue(SUrlRow& row, EUrlColumn column, const QString& text)
{
    switch (column) {
    case EUrlColumn::Name:
        row.m_strName = text;
        break;
    case EUrlColumn::Address:
        row.m_strAddress = text;
        break;
    case EUrlColumn::Level: {
        // As atoi reads it, without its overflow: a sign, then digits, up to the first other.
        qsizetype at = 0;
        while (at < text.size() && text[at].isSpace())
            ++at;
        // Only '-' makes the value negative. A sign with no digits after it gives 0.
        const bool negative = at < text.size() && text[at] == u'-';
        if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
            ++at;
        qint64 value = 0;
        // Reading stops as soon as the value passes INT_MAX, so the qint64 cannot overflow. "
        // -12ab" gives -12. "99999999999" stops after ten digits and is clamped to 2147483647, or
        // -2147483647 with a minus sign.
        for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9' && value <= INT_MAX; ++at)
            value = value * 10 + (text[at].unicode() - u'0');
        value = std::min<qint64>(value, INT_MAX);
        row.m_nLevel = int(negative ? -value : value);
        break;
    }
    case EUrlColumn::Notes:
        row.m_strNotes = text;
        break;
    case EUrlColumn::Keywords:
        row.m_strKeywords = text;
        break;
    case EUrlColumn::LastAccTime:
        row.m_strLastAccTime = text;
        break;
    }
}

} // namespace kestro
