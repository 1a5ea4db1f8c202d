/*
 * Writes the hotlist. Run hands Export to the base class's all-or-nothing file write. Export sets
 * the progress total, writes the header through a CR LF writer, then walks the folder tree on an
 * explicit stack: a folder's entry is written on the way down, and its bookmarks and closing "-"
 * line once all its subfolders are done. A writer failure or a cancel stops the descent and the
 * bookmark writing, but every begun folder is still closed. The result depends only on whether the
 * writer flushed.
 */
#include "exchange/ExportOpera.h"

#include "exchange/ExchangeText.h"

#include <QIODevice>

#include <vector>

namespace {

const char* const kHeader = "Opera Hotlist version 2.0\n"
                            "Options: encoding = utf8, version=3\n";

QString NameOrUntitled(const QString& name)
{
    // An empty name becomes "Untitled"; any other name passes through kestro::OneLine.
    return name.isEmpty() ? QStringLiteral("Untitled") : kestro::OneLine(name);
}

// The browser keeps a note's line breaks as two 0x02 characters.
QString NoteLine(const QString& note)
{
    QString line = note;
    // CR LF is folded first, so a CR LF pair becomes one break ("a\r\nb" gives one pair of 0x02,
    // not two); a lone CR then becomes a break too.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    line.replace(u'\r', u'\n');
    line.replace(u'\n', QStringLiteral("\x02\x02"));
    return line;
}

} // namespace

int CExportOpera::Run()
{
    return WriteExportFile([this](QIODevice& device) { return Export(device) == 1; });
}

int CExportOpera::Export(QIODevice& device)
{
    SetExportTotal(*m_pSource);
    CCrlfWriter writer(device);
    writer.Write(QString::fromLatin1(kHeader));
    ExportFolder(writer, m_hStartItem);
    // A cancel still gives 1 here: only a failed flush gives 0.
    const bool written = writer.Flush();
    // The last item may have been held back by the 50 ms limit; this shows it and the final bar.
    ShowProgressNow();
    return written ? 1 : 0;
}

void CExportOpera::ExportFolder(CCrlfWriter& writer, TFolderItem item)
{
    // An explicit stack: trees from foreign files nest deeper than the call stack holds.
    struct SLevel
    {
        TFolderItem m_hItem = kNoFolderItem;
        QList<TFolderItem> m_children;
        qsizetype m_nNext = 0;
    };
    std::vector<SLevel> levels;
    const auto enter = [&](TFolderItem folder) {
        Pump();
        writer.Write(
            QStringLiteral("\n#FOLDER\n\tNAME=") + NameOrUntitled(m_pSource->GetItemText(folder)) +
            QStringLiteral("\n\tCREATED=0\n\tVISITED=0\n\tORDER=0\n\tDESCRIPTION=\n\tSHORT NAME=\n"));
        // The children are read once, on entering; m_nNext is the index of the next child to
        // descend into.
        levels.push_back({folder, m_pSource->GetChildren(folder)});
    };

    enter(item);
    while (!levels.empty()) {
        // A reference into the vector: enter's push_back may move the elements, which is why the
        // loop continues at once after enter and takes back() afresh.
        SLevel& level = levels.back();
        // Subfolders are written before the folder's own bookmarks, since bookmarks are only
        // written once this test fails.
        if (level.m_nNext < level.m_children.size() && !IsCancelled() && !writer.Failed()) {
            enter(level.m_children[level.m_nNext++]);
            continue;
        }
        ExportBookmarks(writer, level.m_hItem);
        // Also after a cancel: every folder that was begun is ended.
        writer.Write(QStringLiteral("-\n"));
        levels.pop_back();
    }
}

void CExportOpera::ExportBookmarks(CCrlfWriter& writer, TFolderItem item)
{
    // Once the writer has failed, nothing more is written, and the rows are not walked or counted.
    if (writer.Failed())
        return;
    // The folder path is built lazily: ItemDone calls it only when the progress texts are shown.
    const auto folderPath = [source = m_pSource, item] { return source->GetItemPath(item); };
    ForEachExportUrl(*m_pSource, item, [&](const SUrlRow& row) {
        // A bookmark without an address is not written, but counts.
        if (!row.m_strAddress.isEmpty())
            writer.Write(QStringLiteral("\n#URL\n\tNAME=") + NameOrUntitled(row.m_strName) +
                         QStringLiteral("\n\tURL=") + kestro::OneLine(row.m_strAddress) +
                         QStringLiteral("\n\tCREATED=0\n\tVISITED=0\n\tORDER=0\n\tDESCRIPTION=") +
                         NoteLine(row.m_strNotes) + QStringLiteral("\n\tSHORT NAME=\n"));
        ItemDone(folderPath, row.m_strName + QStringLiteral(".url"));
        // False ends the walk over this folder's rows once a write has failed.
        return !writer.Failed();
    });
}
