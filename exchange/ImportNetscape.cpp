#include "exchange/ImportNetscape.h"

#include "exchange/ExchangeText.h"
#include "foundation/util/HtmlEntities.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <cstring>
#include <vector>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAlnum(char c)
{
    return IsAlpha(c) || (c >= '0' && c <= '9');
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

enum class ETag
{
    Other,
    List,
    ListEnd,
    Item,
    Note,
    Rule,
    Anchor,
    AnchorEnd,
    Header,
    HeaderEnd
};

struct STag
{
    ETag m_eKind = ETag::Other;
    bool m_bMalformed = false;
    bool m_bHasHref = false;
    QByteArray m_href;
    const char* m_pNext = nullptr; // just past the tag
};

ETag KindOf(const QByteArray& name, bool endTag)
{
    if (name.size() == 2 && name[0] == 'H' && name[1] >= '1' && name[1] <= '6')
        return endTag ? ETag::HeaderEnd : ETag::Header;
    if (name == "DL")
        return endTag ? ETag::ListEnd : ETag::List;
    if (name == "A")
        return endTag ? ETag::AnchorEnd : ETag::Anchor;
    if (endTag)
        return ETag::Other;
    if (name == "DT")
        return ETag::Item;
    if (name == "DD")
        return ETag::Note;
    if (name == "HR")
        return ETag::Rule;
    return ETag::Other;
}

// The tag at p ('<'). False when this '<' starts no tag and is text. A quoted value must end on
// its line (LF, CR LF or a lone CR): a tag whose value runs on is broken, and ends at that line end.
bool ReadTag(const char* p, const char* end, STag& tag)
{
    tag = STag();
    const char* q = p + 1;
    if (q < end && *q == '!') {
        if (end - q >= 3 && q[1] == '-' && q[2] == '-') {
            const char* close = nullptr;
            for (const char* s = q + 3; s + 2 < end && !close; ++s) {
                if (s[0] == '-' && s[1] == '-' && s[2] == '>')
                    close = s;
            }
            tag.m_pNext = close ? close + 3 : end;
            return true;
        }
        const void* gt = std::memchr(q, '>', size_t(end - q));
        tag.m_pNext = gt ? static_cast<const char*>(gt) + 1 : end;
        return true;
    }
    const bool endTag = q < end && *q == '/';
    if (endTag)
        ++q;
    if (q >= end || !IsAlpha(*q))
        return false;
    QByteArray name;
    for (; q < end && IsAlnum(*q); ++q)
        name += Upper(*q);
    tag.m_eKind = KindOf(name, endTag);

    while (true) {
        while (q < end && IsSpace(*q))
            ++q;
        if (q >= end) {
            tag.m_bMalformed = true;
            tag.m_pNext = end;
            return true;
        }
        if (*q == '>') {
            tag.m_pNext = q + 1;
            return true;
        }
        if (*q == '/') {
            ++q;
            continue;
        }
        const char* attribute = q;
        while (q < end && !IsSpace(*q) && *q != '=' && *q != '>')
            ++q;
        const qsizetype attributeLength = q - attribute;
        while (q < end && IsSpace(*q))
            ++q;
        if (q >= end || *q != '=')
            continue;
        ++q;
        while (q < end && IsSpace(*q))
            ++q;
        const char* value = q;
        const char* valueEnd = q;
        if (q < end && (*q == '"' || *q == '\'')) {
            const char quote = *q++;
            value = q;
            while (q < end && *q != quote && *q != '\n' && *q != '\r')
                ++q;
            if (q >= end || *q != quote) {
                tag.m_bMalformed = true;
                tag.m_pNext = q;
                return true;
            }
            valueEnd = q++;
        } else {
            while (q < end && !IsSpace(*q) && *q != '>')
                ++q;
            valueEnd = q;
        }
        if (tag.m_eKind == ETag::Anchor && !tag.m_bHasHref && attributeLength == 4 &&
            qstrnicmp(attribute, "HREF", 4) == 0) {
            tag.m_bHasHref = true;
            tag.m_href = QByteArray(value, valueEnd - value);
        }
    }
}

// The field's bytes as text; unlike QString::fromUtf8 this keeps a leading U+FEFF, which is
// the field's own character (the file's mark was dropped before).
QString FieldText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// The line breaks of the file's layout dropped, entities decoded.
QString CleanLine(const QByteArray& bytes)
{
    QString text = FieldText(bytes);
    text.remove(u'\r');
    text.remove(u'\n');
    return kestro::DecodeHtmlEntities(text);
}

// An address: decoded and trimmed before it is judged empty.
QString CleanAddress(const QByteArray& bytes)
{
    return CleanLine(bytes).trimmed();
}

// A name: a tab is dropped (the task drops the other control characters, telling of them); a
// line break given as a character reference is the name's own, as the export writes it, and
// stays.
QString CleanName(const QByteArray& bytes)
{
    QString text = CleanLine(bytes);
    text.remove(u'\t');
    return text;
}

// A note keeps its inner line breaks, each stored as LF; the layout after it (line end, the
// next line's indent) is dropped.
QString CleanNote(const QByteArray& bytes)
{
    QString text = FieldText(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    text.truncate(end);
    return kestro::DecodeHtmlEntities(text);
}

// Items the walk reports: every anchor and every header of the first top-level list, its
// tags found by the same rules the walk reads them with.
int CountItems(const QByteArray& utf8)
{
    int count = 0;
    int depth = 0;
    const char* p = utf8.constData();
    const char* const end = p + utf8.size();
    STag tag;
    while (p < end) {
        const void* found = std::memchr(p, '<', size_t(end - p));
        if (!found)
            break;
        const char* lt = static_cast<const char*>(found);
        if (!ReadTag(lt, end, tag)) {
            p = lt + 1;
            continue;
        }
        p = tag.m_pNext;
        if (tag.m_eKind == ETag::List)
            ++depth;
        else if (depth == 0)
            continue;
        else if (tag.m_eKind == ETag::ListEnd && --depth == 0)
            break;
        else if (tag.m_eKind == ETag::Anchor || tag.m_eKind == ETag::Header)
            ++count;
    }
    return count;
}

} // namespace

struct CImportNetscape::SLink
{
    bool m_bActive = false;
    QByteArray m_name;
    QString m_strAddress;
    bool m_bHasNote = false;
    QByteArray m_note;
};

int CImportNetscape::Run()
{
    QByteArray bytes;
    if (!ReadImportFile(bytes))
        return 0;
    return Import(bytes);
}

int CImportNetscape::Import(const QByteArray& fileBytes)
{
    QByteArray guessed;
    const QByteArray utf8 = kestro::ToUtf8(fileBytes, kestro::FindDeclaredCharset(fileBytes), &guessed);
    NoteGuessedCharset(guessed);
    if (m_pProgressDlg)
        m_pProgressDlg->SetTotal(CountItems(utf8));
    const int result = Parse(utf8);
    ShowProgressNow();
    return result;
}

int CImportNetscape::Parse(const QByteArray& utf8)
{
    enum class ECollect
    {
        None,
        LinkName,
        FolderName,
        Note
    };
    struct SFrame
    {
        TFolderItem m_hItem = kNoFolderItem; // none inside a folder that could not be added
    };

    const char* p = utf8.constData();
    const char* const end = p + utf8.size();
    std::vector<SFrame> frames;
    bool topSeen = false;
    ECollect collect = ECollect::None;
    SLink link;
    QByteArray header;
    bool folderPending = false; // a header was read and its list may follow
    TFolderItem pendingFolder = kNoFolderItem;
    m_hLinksFolder = kNoFolderItem;
    m_bLinksFolderTried = false;
    StartAdds(m_pSink);

    const auto current = [&frames] { return frames.empty() ? kNoFolderItem : frames.back().m_hItem; };
    const auto finishHeader = [&] {
        const QString name = WithoutControls(CleanName(header));
        header.clear();
        const TFolderItem parent = current();
        QString error;
        pendingFolder = parent == kNoFolderItem ? kNoFolderItem : m_pSink->AddFolder(name, parent, &error);
        if (pendingFolder == kNoFolderItem)
            CountFailedFolder(parent == kNoFolderItem ? QStringLiteral("its folder could not be added")
                                                      : error);
        else
            FolderAdded();
        folderPending = true;
        ItemDone([sink = m_pSink, parent] { return sink->GetItemPath(parent); }, name);
    };

    while (p < end) {
        Pump();
        if (IsCancelled())
            break;
        const void* found = std::memchr(p, '<', size_t(end - p));
        const char* lt = found ? static_cast<const char*>(found) : end;
        QByteArray* text = collect == ECollect::LinkName     ? &link.m_name
                           : collect == ECollect::Note       ? &link.m_note
                           : collect == ECollect::FolderName ? &header
                                                             : nullptr;
        if (text)
            text->append(p, lt - p);
        if (lt == end)
            break;
        STag tag;
        if (!ReadTag(lt, end, tag)) {
            if (text)
                text->append('<');
            p = lt + 1;
            continue;
        }
        p = tag.m_pNext;
        if (!topSeen) {
            if (tag.m_eKind == ETag::List) {
                frames.push_back({m_hStartItem});
                topSeen = true;
            }
            continue;
        }

        switch (tag.m_eKind) {
        case ETag::Item:
        case ETag::Rule:
        case ETag::Anchor:
        case ETag::Header:
        case ETag::List:
        case ETag::ListEnd:
            // Each of these ends the header, link or note before it.
            if (collect == ECollect::FolderName)
                finishHeader();
            AddLink(link, current());
            collect = ECollect::None;
            if (tag.m_eKind != ETag::List)
                folderPending = false;
            break;
        default:
            break;
        }

        switch (tag.m_eKind) {
        case ETag::List:
            frames.push_back({folderPending ? pendingFolder : current()});
            folderPending = false;
            break;
        case ETag::ListEnd:
            frames.pop_back();
            break;
        case ETag::Anchor:
            // An address of nothing but control characters is none.
            link.m_strAddress = tag.m_bMalformed ? QString() : WithoutControls(CleanAddress(tag.m_href));
            if (link.m_strAddress.isEmpty()) {
                CountSkippedEntry();
                ItemDone({}, QString());
            } else {
                link.m_bActive = true;
                collect = ECollect::LinkName;
            }
            break;
        case ETag::AnchorEnd:
            if (collect == ECollect::LinkName)
                collect = ECollect::None;
            break;
        case ETag::Header:
            if (tag.m_bMalformed) {
                CountSkippedEntry();
                ItemDone({}, QString());
            } else {
                collect = ECollect::FolderName;
            }
            break;
        case ETag::HeaderEnd:
            if (collect == ECollect::FolderName) {
                finishHeader();
                collect = ECollect::None;
            }
            break;
        case ETag::Note:
            // A note belongs to the link before it; a folder's note is not kept.
            if (link.m_bActive && !link.m_bHasNote) {
                link.m_bHasNote = true;
                collect = ECollect::Note;
            }
            break;
        default:
            break;
        }
        if (topSeen && frames.empty())
            break; // only the first top-level list is read
    }

    if (!IsCancelled()) {
        // A file that ends inside an item still gives that item.
        if (collect == ECollect::FolderName)
            finishHeader();
        AddLink(link, current());
    }
    CommitAdds();
    if (IsCancelled())
        return 0;
    if (!topSeen) {
        SetFailure(QStringLiteral("No bookmarks were found in the file \"%1\": it holds no bookmark list.")
                       .arg(GetPath()));
        return 0;
    }
    return 1;
}

TFolderItem CImportNetscape::LinksFolder()
{
    // Tried once: when it can't be added, that is one folder not added, not one for every link.
    if (m_bLinksFolderTried)
        return m_hLinksFolder;
    m_bLinksFolderTried = true;
    QString name = QFileInfo(GetPath()).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("Imported");
    QString error;
    m_hLinksFolder = m_pSink->AddFolder(name, m_hStartItem, &error);
    if (m_hLinksFolder == kNoFolderItem)
        CountFailedFolder(error);
    else
        FolderAdded();
    return m_hLinksFolder;
}

void CImportNetscape::AddLink(SLink& link, TFolderItem parent)
{
    if (!link.m_bActive)
        return;
    const QString name = WithoutControls(CleanName(link.m_name));
    const QString& address = link.m_strAddress;
    int folderId = parent == kNoFolderItem ? -1 : m_pSink->GetFolderId(parent);
    QString reason = parent == kNoFolderItem ? QStringLiteral("its folder could not be added")
                                             : QStringLiteral("the target is not a folder");
    if (folderId == -1 && parent != kNoFolderItem && parent == m_hStartItem) {
        // A file root holds folders only: its links go into a folder of their own.
        const TFolderItem folder = LinksFolder();
        reason = QStringLiteral("its folder could not be added");
        if (folder != kNoFolderItem) {
            parent = folder;
            folderId = m_pSink->GetFolderId(folder);
        }
    }
    if (folderId == -1) {
        CountFailedRow(reason);
    } else {
        const QString note = link.m_bHasNote ? CleanNote(link.m_note) : QString();
        QString error;
        if (!m_pSink->AddUrl(name, address, folderId, link.m_bHasNote ? &note : nullptr, &error))
            CountFailedRow(error);
        else
            RowAdded();
    }
    ItemDone([sink = m_pSink, parent] { return sink->GetItemPath(parent); }, name);
    link = SLink();
}
