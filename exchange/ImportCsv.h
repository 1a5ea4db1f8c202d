#pragma once
// Reads a CSV file (RFC 4180) into the target folder, one bookmark a line with the chosen
// columns in the chosen order: a quoted field may hold commas, doubled quotes and line breaks;
// an unquoted field is taken without the blanks around it. A first line that only names fields
// (the export's own first line) is skipped. A line with fewer fields fills only the first
// columns, extra fields are ignored; the columns not filled keep the table's defaults. A quoted
// field that never ends ends the import there; it and every row that can't be added are
// counted and reported once.

#include "exchange/ImpExpTask.h"

#include <QStringList>

// One line of the file: its fields, and whether a quoted field ran to the end of the file.
struct SCsvRecord
{
    QStringList m_fields;
    bool m_bUnterminated = false;
};

class CImportCsv final : public CImpExpTask
{
public:
    explicit CImportCsv(IBookmarkSink* sink) : m_pSink(sink) {}

    // Reads the file at the path; 0 when it can't be read, no column is chosen or the target
    // is not a folder, else 1. What was added stays.
    int Run() override;
    int Import(const QByteArray& fileBytes);

    // The kt_url columns of a line, in order, as the field dialog gives them.
    QStringList m_columns;

private:
    IBookmarkSink* m_pSink = nullptr; // not owned
};

namespace kestro {

// The lines of a CSV text; a line end at the very end gives no empty last line.
QList<SCsvRecord> ParseCsv(const QString& text);

} // namespace kestro
