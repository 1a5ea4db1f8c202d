#pragma once
// Writes the bookmarks of the start folder and of every folder below it as a CSV file (RFC 4180):
// a first line of the chosen fields' labels, then one line a bookmark with the chosen columns in
// the chosen order; a folder's own bookmarks come before its subfolders', and no folder names
// are written. A field holding a comma, a quote, a line break or blanks at either end is quoted,
// its quotes doubled. UTF-8, CR LF.

#include "exchange/ImpExpTask.h"

#include <QStringList>

class CCrlfWriter;
class QIODevice;

class CExportCsv final : public CImpExpTask
{
public:
    explicit CExportCsv(IFolderSource* source) : m_pSource(source) {}

    // Writes the file at the path; 0 when it can't be created or written or no column is
    // chosen, else 1 (also after a cancel).
    int Run() override;
    int Export(QIODevice& device);

    // The kt_url columns of a line, in order, as the field dialog gives them.
    QStringList m_columns;

private:
    void ExportBookmarks(CCrlfWriter& writer, TFolderItem item, const QList<EUrlColumn>& columns);

    IFolderSource* m_pSource = nullptr; // not owned
};

namespace kestro {

// The field as a CSV line holds it: quoted when it must be.
QString CsvField(const QString& value);
// The chosen columns, from their kt_url names; false, with the reason, when one is not a field
// or none is chosen.
bool CsvColumns(const QStringList& names, QList<EUrlColumn>& columns, QString* error);

} // namespace kestro
