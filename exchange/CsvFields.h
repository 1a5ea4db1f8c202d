#pragma once
// The bookmark columns a CSV line can carry, and the field list of the field dialog: six rows,
// each a field with its check mark, which the user orders and checks. A move takes the check
// mark with the field, so what the user checked is what is exchanged.

#include "exchange/ExchangeInterfaces.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

struct SCsvField
{
    const char* m_pszLabel;  // as the dialog and the file's first line show it
    const char* m_pszColumn; // the kt_url column
    EUrlColumn m_eColumn;
};

inline constexpr std::array<SCsvField, 6> kCsvFields = {
    {{"Name", "url_name", EUrlColumn::Name},
     {"URL", "url_address", EUrlColumn::Address},
     {"Level", "url_level", EUrlColumn::Level},
     {"note", "url_notes", EUrlColumn::Notes},
     {"Keywords", "url_keywords", EUrlColumn::Keywords},
     {"Last access time", "url_lastacctime", EUrlColumn::LastAccTime}}};

namespace kestro {

// The field of a kt_url column name (any case); nullptr for a column that is not one of them.
const SCsvField* FindCsvField(const QString& column);
// The row's value of the column as a CSV field holds it (the level as a decimal number).
QString CsvValueOf(const SUrlRow& row, EUrlColumn column);
// Stores a CSV field's text into the row; the level is the number the text begins with (blanks
// before it skipped, 0 when there is none).
void SetCsvValue(SUrlRow& row, EUrlColumn column, const QString& text);

} // namespace kestro

// The file dialogs' filter of both CSV tasks.
inline constexpr const char* kCsvFileFilter = "*.csv";

class CCsvFieldList final
{
public:
    // The six fields in table order, none checked.
    CCsvFieldList();

    int Count() const { return int(m_rows.size()); }
    // The field shown in the row (an index into kCsvFields).
    int FieldAt(int row) const { return m_rows.value(row).m_nField; }
    QString LabelAt(int row) const;
    bool IsChecked(int row) const { return m_rows.value(row).m_bChecked; }
    void SetChecked(int row, bool checked);
    void SelectAll();

    bool CanMoveUp(int row) const { return row > 0 && row < Count(); }
    bool CanMoveDown(int row) const { return row >= 0 && row < Count() - 1; }
    // The field and its check mark change places with the row above or below; the row the field
    // moved to, or -1 when it can't move.
    int MoveUp(int row);
    int MoveDown(int row);

    // The columns of the checked rows, in row order; empty when none is checked.
    QStringList CheckedColumns() const;

private:
    struct SRow
    {
        int m_nField = 0;
        bool m_bChecked = false;
    };
    QList<SRow> m_rows;
};
