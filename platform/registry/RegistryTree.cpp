// Hive file format (UTF-8 text, meant to be read by a person):
//   ; comment lines and blank lines are ignored
//   [Software\Belmoro Software\Kestro\SystemOption]     one line per key, full path
//   "RecentFileNum"=dword:0000000a                        DWORD, 8 hex digits
//   "LastDir"="/home/user/bookmarks"                      string; \\ \" \n \r \t \xHH escapes
//   "Settings"=hex:2c,00,00,00                            binary, comma separated bytes
//   @="..."                                               the key's default (unnamed) value
// Names never hold control characters, so every key and value fits on one line.
#include "platform/registry/RegistryTree.h"

#include <QStringDecoder>

#include <algorithm>

// One key: its name as first written, its values in insertion order, and its children, which
// FindOrCreate keeps sorted by name without regard to case. The root node has an empty name, and
// Serialize does not write it.
struct CRegistryTree::SNode
{
    QString name;
    QList<std::pair<QString, SRegValue>> values;
    std::vector<std::unique_ptr<SNode>> children;

    // Linear scan that ignores case, so "foo" finds a child stored as "Foo".
    SNode* Child(const QString& childName) const
    {
        for (const auto& child : children) {
            if (child->name.compare(childName, Qt::CaseInsensitive) == 0)
                return child.get();
        }
        return nullptr;
    }

    // Index of the value, matched without regard to case, or -1 when there is none; the empty name
    // is the key's default value.
    qsizetype ValueIndex(const QString& valueName) const
    {
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (values[i].first.compare(valueName, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
};

namespace {

// Refuses C0 control characters and DEL, which keeps every name on one line of the hive file; an
// empty name passes.
bool IsValidName(const QString& name)
{
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c == u'\x7f'; });
}

// Escapes backslash, quote and control characters, so a"b becomes "a\"b" and character 0x01
// becomes \x01; UnquoteText reverses it.
QString QuoteText(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Every code that reaches here is at most 0x7f, so two hex digits are enough.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

// Reads a quoted text starting at pos (on the opening quote); pos ends after the closing quote.
bool UnquoteText(const QString& line, qsizetype& pos, QString* text)
{
    if (pos >= line.size() || line[pos] != u'"')
        return false;
    text->clear();
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == u'"') {
            ++pos;
            return true;
        }
        if (c != u'\\') {
            *text += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so the text is rejected.
        if (++pos >= line.size())
            return false;
        switch (line[pos].unicode()) {
        case '\\':
            *text += u'\\';
            break;
        case '"':
            *text += u'"';
            break;
        case 'n':
            *text += u'\n';
            break;
        case 'r':
            *text += u'\r';
            break;
        case 't':
            *text += u'\t';
            break;
        case 'x': {
            bool ok = false;
            // Takes the next two characters as hex, so \x1f gives 0x1F; the size check rejects a
            // line that ends before the second digit.
            const uint code = line.mid(pos + 1, 2).toUInt(&ok, 16);
            if (!ok || pos + 2 >= line.size())
                return false;
            *text += QChar(char16_t(code));
            // Moves onto the second digit; the loop's ++pos then steps past it.
            pos += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

// A DWORD is written as exactly eight hex digits (10 gives dword:0000000a) and binary as two-digit
// bytes joined by commas (an empty array gives just hex:). A None value is written as quoted text,
// so it reads back with type String.
QString FormatValue(const SRegValue& value)
{
    switch (value.type) {
    case ERegType::Dword:
        return QStringLiteral("dword:%1").arg(value.dword, 8, 16, QLatin1Char('0'));
    case ERegType::Binary: {
        QStringList bytes;
        for (char b : value.binary)
            bytes << QStringLiteral("%1").arg(uchar(b), 2, 16, QLatin1Char('0'));
        return QStringLiteral("hex:") + bytes.join(u',');
    }
    case ERegType::String:
    case ERegType::None:
        break;
    }
    return QuoteText(value.text);
}

// The prefix chooses the form, and that form must use the whole text, so a character after the
// closing quote fails the parse.
bool ParseValue(const QString& data, SRegValue* value)
{
    if (data.startsWith(u'"')) {
        qsizetype pos = 0;
        QString text;
        if (!UnquoteText(data, pos, &text) || pos != data.size())
            return false;
        *value = SRegValue::String(text);
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"))) {
        const QString digits = data.mid(6);
        bool ok = false;
        const quint32 number = digits.toUInt(&ok, 16);
        if (!ok || digits.size() != 8)
            return false;
        *value = SRegValue::Dword(number);
        return true;
    }
    if (data.startsWith(QLatin1String("hex:"))) {
        QByteArray bytes;
        const QString list = data.mid(4);
        // A bare hex: is an empty binary value; otherwise each part must be exactly two digits, so
        // "2c,0" fails.
        if (!list.isEmpty()) {
            for (const QString& part : list.split(u',')) {
                bool ok = false;
                const uint b = part.toUInt(&ok, 16);
                if (!ok || part.size() != 2)
                    return false;
                bytes.append(char(b));
            }
        }
        *value = SRegValue::Binary(bytes);
        return true;
    }
    return false;
}

} // namespace

CRegistryTree::CRegistryTree() : m_root(std::make_unique<SNode>()) {}
CRegistryTree::~CRegistryTree() = default;
CRegistryTree::CRegistryTree(CRegistryTree&&) noexcept = default;
CRegistryTree& CRegistryTree::operator=(CRegistryTree&&) noexcept = default;

// Empty parts are dropped, so "\A\\B\" gives A and B, and an empty path gives no parts, which Find
// resolves to the root.
QStringList CRegistryTree::SplitPath(const QString& path)
{
    return path.split(u'\\', Qt::SkipEmptyParts);
}

CRegistryTree::SNode* CRegistryTree::Find(const QString& path) const
{
    SNode* node = m_root.get();
    for (const QString& part : SplitPath(path)) {
        node = node->Child(part);
        if (!node)
            return nullptr;
    }
    return node;
}

// Checks every part before creating anything, so an invalid name leaves the tree unchanged and
// reports InvalidName. Missing keys are created with the spelling given, at their sorted place,
// which keeps EnumSubKeys and Serialize in name order.
CRegistryTree::SNode* CRegistryTree::FindOrCreate(const QStringList& parts, ERegResult* result)
{
    *result = ERegResult::Success;
    if (!std::all_of(parts.begin(), parts.end(), IsValidName)) {
        *result = ERegResult::InvalidName;
        return nullptr;
    }
    SNode* node = m_root.get();
    for (const QString& part : parts) {
        SNode* child = node->Child(part);
        if (!child) {
            auto created = std::make_unique<SNode>();
            created->name = part;
            child = created.get();
            // For children A and C, a new key b goes between them, because the order ignores case.
            const auto at = std::lower_bound(node->children.begin(), node->children.end(), part,
                                             [](const auto& n, const QString& key) {
                                                 return n->name.compare(key, Qt::CaseInsensitive) < 0;
                                             });
            node->children.insert(at, std::move(created));
        }
        node = child;
    }
    return node;
}

bool CRegistryTree::HasKey(const QString& path) const
{
    return Find(path) != nullptr;
}

// An empty path reaches the root and reports Success without creating anything.
ERegResult CRegistryTree::CreateKey(const QString& path)
{
    ERegResult result = ERegResult::Success;
    FindOrCreate(SplitPath(path), &result);
    return result;
}

ERegResult CRegistryTree::SetValue(const QString& path, const QString& name, const SRegValue& value)
{
    if (!IsValidName(name))
        return ERegResult::InvalidName;
    const QStringList parts = SplitPath(path);
    if (parts.isEmpty())
        return ERegResult::AccessDenied; // the hive file has no place for values of the root
    ERegResult result = ERegResult::Success;
    SNode* node = FindOrCreate(parts, &result);
    if (!node)
        return result;
    // A value that is already there is replaced in place and keeps its position and its first
    // spelling.
    const qsizetype index = node->ValueIndex(name);
    if (index >= 0)
        node->values[index].second = value;
    else
        node->values.append({name, value});
    return ERegResult::Success;
}

ERegResult CRegistryTree::GetValue(const QString& path, const QString& name, SRegValue* value) const
{
    const SNode* node = Find(path);
    // A missing key and a missing value both give NotFound; value is written only on success.
    const qsizetype index = node ? node->ValueIndex(name) : -1;
    if (index < 0)
        return ERegResult::NotFound;
    *value = node->values[index].second;
    return ERegResult::Success;
}

ERegResult CRegistryTree::DeleteValue(const QString& path, const QString& name)
{
    SNode* node = Find(path);
    const qsizetype index = node ? node->ValueIndex(name) : -1;
    if (index < 0)
        return ERegResult::NotFound;
    node->values.removeAt(index);
    return ERegResult::Success;
}

// For an empty path the root's children give HasSubKeys, and without children DeleteTree gives
// AccessDenied.
ERegResult CRegistryTree::DeleteKey(const QString& path)
{
    const SNode* node = Find(path);
    if (node && !node->children.empty())
        return ERegResult::HasSubKeys;
    return DeleteTree(path);
}

ERegResult CRegistryTree::DeleteTree(const QString& path)
{
    QStringList parts = SplitPath(path);
    if (parts.isEmpty())
        return ERegResult::AccessDenied; // the hive's root is not a key one can delete
    // The key is unlinked from its parent, so A\B\C looks up A\B and removes its child C; erasing
    // the owning pointer frees the whole subtree.
    const QString last = parts.takeLast();
    SNode* parent = Find(parts.join(u'\\'));
    if (!parent)
        return ERegResult::NotFound;
    auto& children = parent->children;
    const auto it = std::find_if(children.begin(), children.end(), [&](const auto& child) {
        return child->name.compare(last, Qt::CaseInsensitive) == 0;
    });
    if (it == children.end())
        return ERegResult::NotFound;
    children.erase(it);
    return ERegResult::Success;
}

// A missing key gives an empty list, the same as a key without values.
QList<SRegValueInfo> CRegistryTree::EnumValues(const QString& path) const
{
    QList<SRegValueInfo> infos;
    if (const SNode* node = Find(path)) {
        for (const auto& [name, value] : node->values)
            infos.append({name, value.type});
    }
    return infos;
}

// Names come in sorted order; the empty path lists the top-level keys.
QStringList CRegistryTree::EnumSubKeys(const QString& path) const
{
    QStringList names;
    if (const SNode* node = Find(path)) {
        for (const auto& child : node->children)
            names << child->name;
    }
    return names;
}

void CRegistryTree::Clear()
{
    m_root = std::make_unique<SNode>();
}

// Children are pushed in reverse, so the first by name pops first and a parent comes before its
// children: keys A, A\B and C come out in that order.
QByteArray CRegistryTree::Serialize() const
{
    QString out = QStringLiteral("; Kestro registry hive\n");
    // Depth first, every key on its own, so that empty keys survive a round trip.
    struct SItem
    {
        const SNode* node;
        QString path;
    };
    std::vector<SItem> stack;
    for (auto it = m_root->children.rbegin(); it != m_root->children.rend(); ++it)
        stack.push_back({it->get(), (*it)->name});
    while (!stack.empty()) {
        const SItem item = stack.back();
        stack.pop_back();
        // Key paths go out unquoted; IsValidName keeps out the control characters that could split
        // the line.
        out += QStringLiteral("\n[%1]\n").arg(item.path);
        for (const auto& [name, value] : item.node->values) {
            // The default value, whose name is empty, is written as @.
            out += name.isEmpty() ? QStringLiteral("@") : QuoteText(name);
            out += u'=' + FormatValue(value) + u'\n';
        }
        const auto& children = item.node->children;
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({it->get(), item.path + u'\\' + (*it)->name});
    }
    return out.toUtf8();
}

bool CRegistryTree::Parse(const QByteArray& bytes, QString* error)
{
    Clear();
    auto fail = [&](int lineNumber, const QString& why) {
        Clear();
        if (error)
            *error = QStringLiteral("line %1: %2").arg(lineNumber).arg(why);
        return false;
    };
    // Invalid UTF-8 anywhere fails the whole parse instead of being replaced.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return fail(0, QStringLiteral("not UTF-8 text"));
    const QStringList lines = text.split(u'\n');
    SNode* key = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i + 1);
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A ; after leading spaces does not make a comment; such a line is parsed as a value and
        // fails.
        if (line.trimmed().isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                return fail(lineNumber, QStringLiteral("unterminated key name"));
            ERegResult result = ERegResult::Success;
            // [] or [\] resolves to the root and is refused, as is a name with a control character
            // such as a tab.
            key = FindOrCreate(SplitPath(line.mid(1, line.size() - 2)), &result);
            if (!key || key == m_root.get())
                return fail(lineNumber, QStringLiteral("bad key name"));
            continue;
        }
        if (!key)
            return fail(lineNumber, QStringLiteral("value outside a key"));
        QString name;
        qsizetype pos = 0;
        // Any name other than @ must be quoted.
        if (line.startsWith(u'@'))
            pos = 1;
        else if (!UnquoteText(line, pos, &name))
            return fail(lineNumber, QStringLiteral("bad value name"));
        SRegValue value;
        // The = must follow the name directly, with no space between them.
        if (pos >= line.size() || line[pos] != u'=' || !ParseValue(line.mid(pos + 1), &value))
            return fail(lineNumber, QStringLiteral("bad value"));
        const qsizetype index = key->ValueIndex(name);
        if (index >= 0)
            key->values[index].second = value;
        else
            key->values.append({name, value});
    }
    return true;
}
