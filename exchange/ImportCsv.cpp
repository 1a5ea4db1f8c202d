/*
 * Parses CSV text into records of fields and imports each record as one bookmark row into a
 * folder. ParseCsv walks the text with a single cursor, reading quoted and unquoted fields, and
 * stops at a quote that never closes, flagging that last record. Import resolves the chosen
 * columns and the target folder, decodes the bytes as UTF-8 or a detected charset, then hands each
 * record to the sink between StartAdds and CommitAdds. It pumps progress on each row and stops on
 * cancel.
 */
#include "exchange/ImportCsv.h"

#include "exchange/CsvFields.h"
#include "exchange/ExchangeText.h"
#include "exchange/ExportCsv.h"

namespace {

bool IsBlank(QChar c)
{
    // Only space and tab count as blanks, so skipping them never crosses a line end.
    return c == u' ' || c == u'\t';
}

// A first line made only of field labels or column names.
bool IsHeader(const SCsvRecord& record)
{
    // named stays false when every field is empty, so a blank first line is not taken for a
    // header.
    bool named = false;
    for (const QString& field : record.m_fields) {
        const QString text = field.trimmed();
        if (text.isEmpty())
            continue;
        // A field is known when FindCsvField finds it or it equals any label of kCsvFields,
        // ignoring case.
        bool known = kestro::FindCsvField(text) != nullptr;
        for (const SCsvField& csv : kCsvFields)
            known = known || text.compare(QLatin1String(csv.m_pszLabel), Qt::CaseInsensitive) == 0;
        if (!known)
            return false;
        named = true;
    }
    return named;
}

} // namespace

namespace kestro {

QList<SCsvRecord> ParseCsv(const QString& text)
{
    QList<SCsvRecord> records;
    const qsizetype size = text.size();
    qsizetype at = 0;
    // The loop runs only while text remains, so a final line end adds no empty record, and an
    // empty text gives an empty list.
    while (at < size) {
        SCsvRecord record;
        bool lineEnded = false;
        while (!lineEnded) {
            qsizetype start = at;
            // Leading blanks are skipped only to see whether the field opens with a quote.
            while (start < size && IsBlank(text[start]))
                ++start;
            QString field;
            if (start < size && text[start] == u'"') {
                bool closed = false;
                for (at = start + 1; at < size; ++at) {
                    if (text[at] != u'"') {
                        field += text[at];
                    } else if (at + 1 < size && text[at + 1] == u'"') {
                        field += u'"';
                        ++at;
                    } else {
                        closed = true;
                        ++at;
                        break;
                    }
                }
                // The rest of the text lies inside this field, so parsing ends here with the
                // partial field kept.
                if (!closed) {
                    record.m_fields << field;
                    record.m_bUnterminated = true;
                    records << record;
                    return records;
                }
                // The file's own line ends inside the quotes are the field's line breaks.
                field.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                // CRLF is turned into LF first, so "a\r\nb" and "a\rb" both become "a\nb" rather
                // than two breaks.
                field.replace(u'\r', u'\n');
                // Text after the closing quote (not the form, but seen) joins the field.
                const qsizetype rest = at;
                while (at < size && text[at] != u',' && text[at] != u'\n' && text[at] != u'\r')
                    ++at;
                // For "ab" cd, the field becomes abcd.
                field += text.mid(rest, at - rest).trimmed();
            } else {
                at = start;
                while (at < size && text[at] != u',' && text[at] != u'\n' && text[at] != u'\r')
                    ++at;
                field = text.mid(start, at - start).trimmed();
            }
            record.m_fields << field;
            // After a comma another field is read; "a," at the very end gives the fields a and an
            // empty one.
            if (at < size && text[at] == u',') {
                ++at;
                continue;
            }
            lineEnded = true;
            // A CR, an LF or a CRLF each end one line.
            if (at < size && text[at] == u'\r') {
                if (++at < size && text[at] == u'\n')
                    ++at;
            } else if (at < size && text[at] == u'\n') {
                ++at;
            }
        }
        records << record;
    }
    return records;
}

} // namespace kestro

int CImportCsv::Run()
{
    QByteArray bytes;
    return ReadImportFile(bytes) ? Import(bytes) : 0;
}

int CImportCsv::Import(const QByteArray& fileBytes)
{
    QList<EUrlColumn> columns;
    QString error;
    if (!kestro::CsvColumns(m_columns, columns, &error)) {
        SetFailure(error);
        return 0;
    }
    // -1 means no target was set, so the folder of the start item is used.
    const int folderId = m_nTargetFolderId != -1 ? m_nTargetFolderId : m_pSink->GetFolderId(m_hStartItem);
    if (folderId == -1) {
        SetFailure(QStringLiteral("The bookmarks of a CSV file can only be imported into a folder."));
        return 0;
    }
    // A CSV file names no encoding: UTF-8, or the one detected.
    QByteArray guessed;
    const QList<SCsvRecord> records =
        kestro::ParseCsv(QString::fromUtf8(kestro::ToUtf8(fileBytes, {}, &guessed)));
    NoteGuessedCharset(guessed);
    if (m_pProgressDlg)
        m_pProgressDlg->SetTotal(int(records.size()));
    StartAdds(m_pSink);
    const auto folderPath = [sink = m_pSink, item = m_hStartItem] { return sink->GetItemPath(item); };
    for (qsizetype i = 0; i < records.size(); ++i) {
        Pump();
        if (IsCancelled())
            break;
        const SCsvRecord& record = records[i];
        // Only the first record may be a header; it is still counted in the progress.
        if (i == 0 && IsHeader(record)) {
            ItemDone(folderPath, record.m_fields.join(u','));
            continue;
        }
        if (record.m_bUnterminated) {
            CountFailedRow(QStringLiteral("a quoted field has no closing quote"));
            ItemDone(folderPath, record.m_fields.value(0));
            break;
        }
        SUrlRow row;
        // With 3 columns and 2 fields only the first 2 columns are set and passed to the sink;
        // with 4 fields the 4th is ignored.
        const qsizetype used = std::min(columns.size(), record.m_fields.size());
        for (qsizetype field = 0; field < used; ++field) {
            // Control characters are stripped only from the name and address columns.
            const bool text = columns[field] == EUrlColumn::Name || columns[field] == EUrlColumn::Address;
            kestro::SetCsvValue(row, columns[field],
                                text ? WithoutControls(record.m_fields[field]) : record.m_fields[field]);
        }
        if (m_pSink->AddUrlColumns(row, columns.mid(0, used), folderId, &error))
            RowAdded();
        else
            CountFailedRow(error);
        ItemDone(folderPath, record.m_fields.value(0));
    }
    // Rows added before a cancel or an unterminated quote are still committed, and the result is
    // 1.
    CommitAdds();
    ShowProgressNow();
    return 1;
}
