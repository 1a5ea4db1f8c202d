/*
 * Writes the bookmarks of a folder subtree as CSV lines. CsvColumns first turns the chosen field
 * names into columns, and Export writes the label line. Export then walks the folders with its own
 * stack, and ExportBookmarks writes one line per bookmark through ForEachExportUrl, reporting each
 * to ItemDone. Run hands Export the device that WriteExportFile opens.
 */
#include "exchange/ExportCsv.h"

#include "exchange/CsvFields.h"
#include "exchange/ExchangeText.h"

#include <QIODevice>

#include <vector>

namespace kestro {

QString CsvField(const QString& value)
{
    // The isEmpty test must come first, since front() and back() need a character. For example, "
    // x" becomes "\" x\"" and "a,b" becomes "\"a,b\"".
    const bool quote = value.contains(u',') || value.contains(u'"') || value.contains(u'\n') ||
                       value.contains(u'\r') ||
                       (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!quote)
        return value;
    QString quoted = value;
    // Quotes are doubled inside the quoted field: a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

bool CsvColumns(const QStringList& names, QList<EUrlColumn>& columns, QString* error)
{
    columns.clear();
    for (const QString& name : names) {
        const SCsvField* field = FindCsvField(name);
        if (!field) {
            if (error)
                *error = QStringLiteral("\"%1\" is not a field of a CSV line").arg(name);
            return false;
        }
        columns << field->m_eColumn;
    }
    // An empty list of names gives no columns. It fails with this reason, which is set only when
    // the caller passed a place for it.
    if (columns.isEmpty() && error)
        *error = QStringLiteral("At least one field will be selected!");
    return !columns.isEmpty();
}

} // namespace kestro

int CExportCsv::Run()
{
    return WriteExportFile([this](QIODevice& device) { return Export(device) == 1; });
}

int CExportCsv::Export(QIODevice& device)
{
    QList<EUrlColumn> columns;
    QString error;
    if (!kestro::CsvColumns(m_columns, columns, &error)) {
        SetFailure(error);
        return 0;
    }
    SetExportTotal(*m_pSource);
    CCrlfWriter writer(device);
    QStringList labels;
    for (const QString& name : m_columns)
        labels << kestro::CsvField(QString::fromLatin1(kestro::FindCsvField(name)->m_pszLabel));
    writer.Write(labels.join(u',') + u'\n');

    // Depth first, a folder before its subfolders; an explicit stack for deep foreign trees.
    std::vector<TFolderItem> pending{m_hStartItem};
    // Both a cancel and a failed write end the walk. The outcome then rests on Flush.
    while (!pending.empty() && !IsCancelled() && !writer.Failed()) {
        const TFolderItem item = pending.back();
        pending.pop_back();
        ExportBookmarks(writer, item, columns);
        const QList<TFolderItem> children = m_pSource->GetChildren(item);
        // Children are pushed last to first, so the first child is popped next. With children A,
        // B, C the stack gets C, B, A, and A's lines come right after its parent's.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }
    const bool written = writer.Flush();
    ShowProgressNow();
    return written ? 1 : 0;
}

void CExportCsv::ExportBookmarks(CCrlfWriter& writer, TFolderItem item, const QList<EUrlColumn>& columns)
{
    // The folder's path goes to ItemDone as a callable rather than as text.
    const auto folderPath = [source = m_pSource, item] { return source->GetItemPath(item); };
    ForEachExportUrl(*m_pSource, item, [&](const SUrlRow& row) {
        QStringList fields;
        for (EUrlColumn column : columns)
            fields << kestro::CsvField(kestro::CsvValueOf(row, column));
        const QString line = fields.join(u',');
        writer.Write(line + u'\n');
        ItemDone(folderPath, line);
        // The callback's result tells ForEachExportUrl whether the writer is still good.
        return !writer.Failed();
    });
}
