#include "exchange/ExportNetscape.h"

#include "exchange/ExchangeText.h"
#include "foundation/util/HtmlEntities.h"

#include <QIODevice>

#include <algorithm>
#include <vector>

using kestro::EscapeHtml;

namespace {

const char* const kHeader = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                            "<!-- This is an automatically generated file.\n"
                            "It will be read and overwritten.\n"
                            "Do Not Edit! -->\n"
                            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                            "<TITLE>Bookmarks By Kestro</TITLE>\n"
                            "<H1>Bookmarks By Kestro</H1>\n"
                            "<DL><p>\n";

// Indents stop growing this far down: past it the file would grow with the square of the depth.
constexpr qsizetype kMaxIndentLevels = 100;

QString NameOrUntitled(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

// The blanks before the lines of a folder that many levels below the one written at indent.
qsizetype IndentOf(int indent, qsizetype levels)
{
    return indent + 4 * std::min(levels, kMaxIndentLevels);
}

// Names and addresses sit on one line of the file (an address inside quotes that must end on
// it), so their line breaks are written as character references.
QString EscapeLine(const QString& text)
{
    QString escaped = EscapeHtml(text);
    escaped.replace(u'\r', QStringLiteral("&#13;"));
    escaped.replace(u'\n', QStringLiteral("&#10;"));
    return escaped;
}

} // namespace

int CExportNetscape::Run()
{
    // A cancelled export is kept as far as it got, every list closed.
    return WriteExportFile([this](QIODevice& device) { return Export(device) == 1; });
}

int CExportNetscape::Export(QIODevice& device)
{
    m_pWriter = std::make_unique<CCrlfWriter>(device);
    SetExportTotal(*m_pSource);
    Write(device, QString::fromLatin1(kHeader));
    ExportFolder(device, m_hStartItem, 0);
    Write(device, QStringLiteral("</DL><p>\n"));
    const bool written = m_pWriter->Flush();
    ShowProgressNow();
    return written ? 1 : 0;
}

int CExportNetscape::ExportFolder(QIODevice& device, TFolderItem item, int indent)
{
    // An explicit stack, since foreign files nest deeper than the call stack holds, and one
    // indent for every level, grown on the way down and cut on the way back.
    struct SLevel
    {
        TFolderItem m_hItem = kNoFolderItem;
        QList<TFolderItem> m_children;
        qsizetype m_nNext = 0;
    };
    std::vector<SLevel> levels;
    QString blanks;
    const auto enter = [&](TFolderItem folder) {
        blanks.resize(IndentOf(indent, qsizetype(levels.size())), u' ');
        Pump();
        Write(device, blanks + QStringLiteral("<DT><H3 FOLDER  ADD_DATE=\"0\">") +
                          EscapeLine(NameOrUntitled(m_pSource->GetItemText(folder))) +
                          QStringLiteral("</H3>\n"));
        Write(device, blanks + QStringLiteral("\t<DL><p>\n"));
        levels.push_back({folder, m_pSource->GetChildren(folder)});
    };

    enter(item);
    while (!levels.empty()) {
        SLevel& level = levels.back();
        if (level.m_nNext < level.m_children.size() && !IsCancelled()) {
            enter(level.m_children[level.m_nNext++]);
            continue;
        }
        blanks.resize(IndentOf(indent, qsizetype(levels.size()) - 1), u' ');
        ExportLinks(device, level.m_hItem, blanks);
        Write(device, blanks + QStringLiteral("\t</DL><p>\n"));
        levels.pop_back();
    }
    return 1;
}

void CExportNetscape::ExportLinks(QIODevice& device, TFolderItem item, const QString& blanks)
{
    const auto folderPath = [source = m_pSource, item] { return source->GetItemPath(item); };
    ForEachExportUrl(*m_pSource, item, [&](const SUrlRow& row) {
        if (!row.m_strAddress.isEmpty()) {
            Write(device, blanks + QStringLiteral("\t\t<DT><A HREF=\"") + EscapeLine(row.m_strAddress) +
                              QStringLiteral("\" ADD_DATE=\"0\" LAST_VISIT=\"0\" LAST_MODIFIED=\"0\">") +
                              EscapeLine(NameOrUntitled(row.m_strName)) + QStringLiteral("</A>\n"));
            if (!row.m_strNotes.isEmpty())
                Write(device, blanks + QStringLiteral("\t\t\t<DD>") + EscapeHtml(row.m_strNotes) + u'\n');
        }
        ItemDone(folderPath, row.m_strName + QStringLiteral(".url"));
        return !m_pWriter->Failed();
    });
}

void CExportNetscape::Write(QIODevice& device, const QString& text)
{
    if (!m_pWriter)
        m_pWriter = std::make_unique<CCrlfWriter>(device);
    m_pWriter->Write(text);
}
