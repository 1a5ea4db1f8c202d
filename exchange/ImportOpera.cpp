#include "exchange/ImportOpera.h"

#include "exchange/ExchangeText.h"

#include <QHash>

#include <vector>

namespace {

enum class EEntry
{
    Folder,
    Url,
    Other
};

QString LeftTrimmed(const QString& line)
{
    qsizetype start = 0;
    while (start < line.size() && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    return line.mid(start);
}

bool StartsEntry(const QString& trimmed)
{
    return trimmed.startsWith(u'#') || trimmed.startsWith(u'-');
}

EEntry KindOf(const QString& trimmed)
{
    if (trimmed.startsWith(QLatin1String("#FOLDER"), Qt::CaseInsensitive))
        return EEntry::Folder;
    if (trimmed.startsWith(QLatin1String("#URL"), Qt::CaseInsensitive))
        return EEntry::Url;
    return EEntry::Other;
}

// The browser names its encoding on the line after the header ("Options: encoding = utf8, ...").
QByteArray DeclaredCharset(const QByteArray& bytes)
{
    for (const QByteArray& line : bytes.left(512).split('\n')) {
        const QByteArray options = line.trimmed().toLower();
        if (!options.startsWith("options:"))
            continue;
        const qsizetype at = options.indexOf("encoding");
        const qsizetype equals = at < 0 ? -1 : options.indexOf('=', at);
        if (equals < 0)
            return {};
        QByteArray name = options.mid(equals + 1);
        const qsizetype comma = name.indexOf(',');
        return (comma < 0 ? name : name.left(comma)).trimmed();
    }
    return {};
}

} // namespace

struct CImportOpera::SEntry
{
    EEntry m_eKind = EEntry::Other;
    QHash<QString, QString> m_values; // upper-case key -> the first value given
};

int CImportOpera::Run()
{
    QByteArray bytes;
    return ReadImportFile(bytes) ? Import(bytes) : 0;
}

CImportOpera::SEntry CImportOpera::ReadEntry(const QStringList& lines, qsizetype& at)
{
    SEntry entry;
    entry.m_eKind = KindOf(LeftTrimmed(lines[at]));
    for (++at; at < lines.size(); ++at) {
        const QString line = LeftTrimmed(lines[at]);
        if (StartsEntry(line))
            break;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue; // a name's second line, or anything else: not a key
        const QString key = line.left(equals).trimmed().toUpper();
        if (!entry.m_values.contains(key))
            entry.m_values.insert(key, line.mid(equals + 1));
    }
    return entry;
}

int CImportOpera::Import(const QByteArray& fileBytes)
{
    const QStringList lines =
        kestro::SplitLines(QString::fromUtf8(kestro::ToUtf8(fileBytes, DeclaredCharset(fileBytes))));
    if (m_pProgressDlg) {
        int entries = 0;
        for (const QString& line : lines) {
            if (KindOf(LeftTrimmed(line)) != EEntry::Other)
                ++entries;
        }
        m_pProgressDlg->SetTotal(entries);
    }
    StartAdds(m_pSink);

    // The folder each open level adds into; none inside a folder that could not be added.
    std::vector<TFolderItem> frames{m_hStartItem};
    int trashDepth = 0; // levels open inside the trash folder
    qsizetype at = 0;
    while (at < lines.size()) {
        Pump();
        if (IsCancelled())
            break;
        const QString line = LeftTrimmed(lines[at]);
        if (line.startsWith(u'-')) {
            ++at;
            if (trashDepth > 0)
                --trashDepth;
            else if (frames.size() == 1)
                break; // the end of the top level: nothing after it is read
            else
                frames.pop_back();
            continue;
        }
        if (!line.startsWith(u'#')) {
            ++at; // the header, options and anything between entries
            continue;
        }
        const SEntry entry = ReadEntry(lines, at);
        const TFolderItem parent = frames.back();
        const QString name = entry.m_values.value(QStringLiteral("NAME"));
        if (entry.m_eKind == EEntry::Folder) {
            // What was deleted in the browser is not brought back.
            if (trashDepth > 0 || entry.m_values.value(QStringLiteral("TRASH FOLDER"))
                                          .trimmed()
                                          .compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0) {
                ++trashDepth;
                ItemDone({}, name);
                continue;
            }
            const TFolderItem folder = AddFolderCounted(name, parent);
            frames.push_back(folder);
            ItemDone([sink = m_pSink, parent] { return sink->GetItemPath(parent); }, name);
        } else if (entry.m_eKind == EEntry::Url) {
            if (trashDepth > 0)
                ItemDone({}, name);
            else
                AddBookmark(entry, parent);
        }
    }
    CommitAdds();
    ShowProgressNow();
    return 1;
}

void CImportOpera::AddBookmark(const SEntry& entry, TFolderItem parent)
{
    QString name = entry.m_values.value(QStringLiteral("NAME"));
    QString address = entry.m_values.value(QStringLiteral("URL"));
    const auto created = entry.m_values.constFind(QStringLiteral("CREATED"));
    if (created != entry.m_values.constEnd() && created->isEmpty() && name.contains(QLatin1String("://")) &&
        !address.contains(QLatin1String("://")))
        std::swap(name, address);
    const auto folderPath = [sink = m_pSink, parent] { return sink->GetItemPath(parent); };
    if (name.isEmpty() && address.isEmpty()) {
        CountSkippedEntry();
        ItemDone(folderPath, name);
        return;
    }
    QString note = entry.m_values.value(QStringLiteral("DESCRIPTION"));
    note.replace(QStringLiteral("\x02\x02"), QStringLiteral("\n"));
    AddUrlCounted(name, address, parent, note.isEmpty() ? nullptr : &note);
    ItemDone(folderPath, name);
}
