#include "exchange/ImportOpera.h"

#include "exchange/AddressScheme.h"
#include "exchange/ExchangeText.h"

#include <optional>
#include <vector>

namespace {

enum class EEntry
{
    Folder,
    Url,
    Other
};

// Views, not copies: a hotlist of 50,000 bookmarks has half a million lines.
QStringView LeftTrimmed(QStringView line)
{
    qsizetype start = 0;
    while (start < line.size() && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    return line.mid(start);
}

bool StartsEntry(QStringView trimmed)
{
    return trimmed.startsWith(u'#') || trimmed.startsWith(u'-');
}

EEntry KindOf(QStringView trimmed)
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

// How plainly the text is an address: 2 when it begins with an address scheme, 1 when it is a
// host name without one, else 0.
int AddressLikeness(const QString& text)
{
    if (kestro::BeginsWithAddressScheme(text))
        return 2;
    return kestro::IsBareHostAddress(text) ? 1 : 0;
}

} // namespace

// The keys the import reads; the first value of each counts.
struct CImportOpera::SEntry
{
    EEntry m_eKind = EEntry::Other;
    std::optional<QString> m_name, m_url, m_description, m_created, m_trash;

    void Take(QStringView key, QStringView value)
    {
        std::optional<QString>* slot = nullptr;
        if (key.compare(u"NAME", Qt::CaseInsensitive) == 0)
            slot = &m_name;
        else if (key.compare(u"URL", Qt::CaseInsensitive) == 0)
            slot = &m_url;
        else if (key.compare(u"DESCRIPTION", Qt::CaseInsensitive) == 0)
            slot = &m_description;
        else if (key.compare(u"CREATED", Qt::CaseInsensitive) == 0)
            slot = &m_created;
        else if (key.compare(u"TRASH FOLDER", Qt::CaseInsensitive) == 0)
            slot = &m_trash;
        if (slot && !*slot)
            *slot = value.toString();
    }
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
        const QStringView line = LeftTrimmed(lines[at]);
        if (StartsEntry(line))
            break;
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0) // else a name's second line, or anything else: not a key
            entry.Take(line.left(equals).trimmed(), line.mid(equals + 1));
    }
    return entry;
}

int CImportOpera::Import(const QByteArray& fileBytes)
{
    QByteArray guessed;
    const QStringList lines = kestro::SplitLines(
        QString::fromUtf8(kestro::ToUtf8(fileBytes, DeclaredCharset(fileBytes), &guessed)));
    NoteGuessedCharset(guessed);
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
        const QStringView line = LeftTrimmed(lines[at]);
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
        const QString name = entry.m_name.value_or(QString());
        if (entry.m_eKind == EEntry::Folder) {
            // What was deleted in the browser is not brought back.
            if (trashDepth > 0 || entry.m_trash.value_or(QString()).trimmed().compare(
                                      QLatin1String("YES"), Qt::CaseInsensitive) == 0) {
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
    QString name = entry.m_name.value_or(QString());
    QString address = entry.m_url.value_or(QString());
    if (entry.m_created && entry.m_created->isEmpty() && AddressLikeness(name) > AddressLikeness(address))
        std::swap(name, address);
    const auto folderPath = [sink = m_pSink, parent] { return sink->GetItemPath(parent); };
    if (name.isEmpty() && address.isEmpty()) {
        CountSkippedEntry();
        ItemDone(folderPath, name);
        return;
    }
    QString note = entry.m_description.value_or(QString());
    note.replace(QStringLiteral("\x02\x02"), QStringLiteral("\n"));
    AddUrlCounted(name, address, parent, note.isEmpty() ? nullptr : &note);
    ItemDone(folderPath, name);
}
