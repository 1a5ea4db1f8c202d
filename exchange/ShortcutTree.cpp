#include "exchange/ShortcutTree.h"

#include "exchange/ExchangeText.h"
#include "exchange/SafeFileName.h"
#include "foundation/util/BMIniFile.h"
#include "foundation/util/CharsetDetect.h"
#include "foundation/util/FileListing.h"
#include "foundation/util/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <optional>

#include <vector>

namespace {

const QString kSection = QStringLiteral("InternetShortcut");
// Windows writes an address that its code page can't hold only here, in UTF-7.
const QString kWideSection = QStringLiteral("InternetShortcut.W");
const QString kUrlKey = QStringLiteral("URL");
const QString kExtension = QStringLiteral(".url");
// Shortcut files are a few hundred bytes; anything much larger is no shortcut.
constexpr qint64 kMaxShortcutBytes = qint64(1) << 20;

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(QChar c)
{
    const char* found = c.unicode() < 0x80 && c.unicode() != 0 ? std::strchr(kBase64, c.toLatin1()) : nullptr;
    return found ? int(found - kBase64) : -1;
}

// UTF-7 (RFC 2152): "+" starts a run of modified base64 of UTF-16 that the first other
// character ends ("-" then dropped), "+-" is "+". Empty on a malformed text.
std::optional<QString> FromUtf7(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i++];
        if (c.unicode() >= 0x80)
            return std::nullopt;
        if (c != u'+') {
            out += c;
            continue;
        }
        if (i < text.size() && text[i] == u'-') {
            out += u'+';
            ++i;
            continue;
        }
        quint32 bits = 0;
        int count = 0;
        while (i < text.size() && Base64Value(text[i]) >= 0) {
            bits = (bits << 6) | quint32(Base64Value(text[i++]));
            count += 6;
            if (count >= 16) {
                count -= 16;
                out += QChar(char16_t((bits >> count) & 0xFFFF));
            }
        }
        // Left-over bits must be zero padding of less than six bits.
        if (count >= 6 || (bits & ((1u << count) - 1)) != 0)
            return std::nullopt;
        if (i < text.size() && text[i] == u'-')
            ++i;
    }
    if (!QStringView(out).isValidUtf16())
        return std::nullopt;
    return out;
}

QString ToUtf7(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'+') {
            out += QStringLiteral("+-");
            ++i;
        } else if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            out += c;
            ++i;
        } else {
            out += u'+';
            quint32 bits = 0;
            int count = 0;
            for (; i < text.size() && (text[i].unicode() < 0x20 || text[i].unicode() >= 0x7F); ++i) {
                bits = (bits << 16) | text[i].unicode();
                count += 16;
                while (count >= 6) {
                    count -= 6;
                    out += QLatin1Char(kBase64[(bits >> count) & 0x3F]);
                }
            }
            if (count > 0)
                out += QLatin1Char(kBase64[(bits << (6 - count)) & 0x3F]);
            out += u'-';
        }
    }
    return out;
}

// The address in printable ASCII, which every code page holds: each other character
// percent-encoded in UTF-8, as browsers send it.
QString PrintableAscii(const QString& address)
{
    QByteArray printable;
    for (char c = 0x20; c < 0x7F; ++c)
        printable += c;
    return QString::fromLatin1(QUrl::toPercentEncoding(address, printable));
}

QString LeftOutReason(const QString& path)
{
    return QStringLiteral("\"%1\" holds a control character or a mark of writing direction in its address")
        .arg(QDir::toNativeSeparators(path));
}

QString Untitled(int& counter)
{
    return QStringLiteral("Untitled %1").arg(counter++);
}

// Something is in the way when the name is taken on disk by anything but what is wanted there;
// a symlink always is, since writing through it could leave the destination.
bool InTheWay(const QString& path, bool wantDirectory)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return true;
    if (!info.exists())
        return false;
    return wantDirectory ? !info.isDir() : !info.isFile();
}

} // namespace

namespace kestro {

bool IsShortcutAddressText(QStringView text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return c.category() == QChar::Other_Control || u == 0x2028 || u == 0x2029 || u == 0x200E ||
               u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
}

bool WriteUrlFile(const QString& directory, const QString& name, const QString& address, QString* error)
{
    const QString path = directory + name + kExtension;
    QString value = address;
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    const auto taken = [&path] {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    };
    // A new file gets just the two lines, and the name only once they are down whole; a file that
    // appeared under the name meanwhile is written as an existing one.
    if (!taken()) {
        const QByteArray bytes =
            (u'[' + kSection + QStringLiteral("]\r\n") + kUrlKey + u'=' + value + QStringLiteral("\r\n"))
                .toUtf8();
        if (kestro::WriteFileWhole(path, bytes, kestro::EWholeFile::NewOnly, error))
            return true;
        if (!taken())
            return false;
    }
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile()) {
        *error =
            info.isSymLink() ? QStringLiteral("it is a link") : QStringLiteral("it is not a regular file");
        return false;
    }
    CBMIniFile ini(path);
    ini.SetMaxFileSize(kMaxShortcutBytes);
    // The wide address is the one read, so it is set too when the file has one. A file in a code
    // page that can't hold the address stays in it, as Windows keeps it: the address goes into
    // the wide section, and the plain value gets it percent-encoded, so the file's other values
    // keep their bytes.
    const bool fits = ini.HoldsText(value);
    const bool wide = !fits || ini.GetString(kWideSection, kUrlKey).has_value();
    const QString plain = fits ? value : PrintableAscii(value);
    return ini.WriteString(kSection, kUrlKey, plain, error) &&
           (!wide || ini.WriteString(kWideSection, kUrlKey, ToUtf7(value), error));
}

QString MakeSubDir(const QString& directory, const QString& name, QString* error)
{
    const QString path = directory + name + u'/';
    const QFileInfo info(path);
    if ((info.isDir() && !info.isSymLink()) || QDir().mkdir(path))
        return path;
    *error = QStringLiteral("Cannot create the directory \"%1\"").arg(QDir::toNativeSeparators(path));
    return {};
}

bool ReadUrlShortcut(const QString& path, QString& name, QString& address, QString* error)
{
    QByteArray undecoded;
    bool leftOut = false;
    if (!ReadUrlShortcut(path, name, address, undecoded, leftOut, error))
        return false;
    if (!undecoded.isEmpty()) {
        address = DecodeUndeclared(undecoded, nullptr);
        if (!IsShortcutAddressText(address))
            address.clear();
    }
    return true;
}

bool ReadUrlShortcut(const QString& path, QString& name, QString& address, QByteArray& undecoded,
                     bool& leftOut, QString* error)
{
    name = path.mid(path.lastIndexOf(u'/') + 1);
    if (name.endsWith(kExtension, Qt::CaseInsensitive))
        name.chop(kExtension.size());
    address.clear();
    undecoded.clear();
    leftOut = false;
    CBMIniFile ini(path);
    ini.SetMaxFileSize(kMaxShortcutBytes);
    QList<std::optional<QString>> values;
    if (!ini.ReadValues({{kSection, kUrlKey}, {kWideSection, kUrlKey}}, values, error))
        return false;
    bool wideRefused = false;
    if (values[1]) {
        if (const std::optional<QString> decoded = FromUtf7(*values[1]); decoded && !decoded->isEmpty()) {
            if (IsShortcutAddressText(*decoded)) {
                address = *decoded;
                return true;
            }
            wideRefused = true;
        }
    }
    QString plain = values[0].value_or(QString());
    // A file that is not UTF-8 is read as Latin-1, which gives its bytes back as they were.
    if (ini.ReadValuesEightBit()) {
        const QByteArray bytes = plain.toLatin1();
        if (!IsValidUtf8(bytes)) {
            undecoded = bytes;
            return true;
        }
        plain = QString::fromUtf8(bytes);
    }
    if (IsShortcutAddressText(plain))
        address = plain;
    leftOut = address.isEmpty() && (wideRefused || !plain.isEmpty());
    return true;
}

} // namespace kestro

int CExportIE::Run()
{
    const QString directory = WithTrailingSlash(m_strPath);
    if (m_strPath.isEmpty() || !QFileInfo(directory).isDir()) {
        SetFailure(
            QStringLiteral("The directory %1 does not exist.").arg(QDir::toNativeSeparators(m_strPath)));
        return 0;
    }
    SetExportTotal(*m_pSource);
    ExportFolder(m_hStartItem, directory);
    ShowProgressNow();
    if (m_nFailedWrites > 0)
        SetFailure(QStringLiteral("%1 could not be written: %2")
                       .arg(m_nFailedWrites == 1
                                ? QStringLiteral("1 file or directory")
                                : QStringLiteral("%1 files or directories").arg(m_nFailedWrites),
                            m_strFirstWriteError.trimmed()));
    return 1;
}

int CExportIE::ExportFolder(TFolderItem item, const QString& directory)
{
    Pump();
    CUniqueFileNames names;
    ExportLinks(item, directory, names);
    int unnamed = 0;
    for (TFolderItem child : m_pSource->GetChildren(item)) {
        if (IsCancelled())
            break;
        Pump();
        QString base = kestro::SafeFileName(m_pSource->GetItemText(child));
        if (base.isEmpty())
            base = Untitled(unnamed);
        QString name = names.Take(base, QString());
        while (InTheWay(directory + name, true))
            name = names.Take(base, QString());
        QString error;
        const QString path = kestro::MakeSubDir(directory, name, &error);
        if (path.isEmpty())
            CountFailedWrite(error);
        else
            ExportFolder(child, path);
    }
    return 1;
}

void CExportIE::ExportLinks(TFolderItem item, const QString& directory, CUniqueFileNames& names)
{
    const auto folderPath = [source = m_pSource, item] { return source->GetItemPath(item); };
    int unnamed = 0;
    ForEachExportUrl(*m_pSource, item, [&](const SUrlRow& row) {
        if (!row.m_strAddress.isEmpty()) {
            QString base = kestro::SafeFileName(row.m_strName, kExtension.size());
            if (base.isEmpty())
                base = Untitled(unnamed);
            QString name = names.Take(base, kExtension);
            while (InTheWay(directory + name, false))
                name = names.Take(base, kExtension);
            name.chop(kExtension.size());
            QString reason;
            if (!kestro::WriteUrlFile(directory, name, row.m_strAddress, &reason))
                CountFailedWrite(QStringLiteral("\"%1\": %2").arg(directory + name + kExtension, reason));
        }
        ItemDone(folderPath, row.m_strName + kExtension);
        return true;
    });
}

void CExportIE::CountFailedWrite(const QString& reason)
{
    if (m_nFailedWrites++ == 0)
        m_strFirstWriteError = reason;
}

CImportIE::CImportIE(IBookmarkSink* sink, const QString& root)
    : CBMFileWalker(root, QStringLiteral("*.*")), m_pSink(sink)
{
    m_strPattern = QStringLiteral("*.url");
}

int CImportIE::Run()
{
    m_strRoot = WithTrailingSlash(m_strRoot);
    StartAdds(m_pSink);
    // The root is listed here, every other directory when it is found.
    ImportDirEntry root;
    root.m_strDirectory = m_strRoot;
    root.m_hItem = m_hStartItem;
    QList<ImportDirEntry> queue;
    QString error;
    if (ListDirectory(root.m_strDirectory, root.m_entries, &root.m_leftOut, &error))
        queue.append(std::move(root));
    else
        SetFailure(QStringLiteral("Cannot list the directory %1: %2")
                       .arg(QDir::toNativeSeparators(m_strRoot), error));
    int result = 0;
    // One level at a time, breadth first.
    while (!queue.isEmpty() && !Stopped()) {
        result = 1;
        QList<ImportDirEntry> next;
        ImportLevel(queue, next);
        if (!m_nIncludeSubdir)
            break;
        queue = std::move(next);
    }
    AddUndecoded();
    CommitAdds();
    ShowProgressNow();
    return result;
}

void CImportIE::ImportLevel(const QList<ImportDirEntry>& queue, QList<ImportDirEntry>& nextLevel)
{
    for (const ImportDirEntry& entry : queue) {
        if (Stopped())
            break;
        Pump();
        CountLeftOut(entry);
        for (const BMDirEntry& file : entry.m_entries) {
            if (Stopped())
                break;
            if (file.isDirectory || !MatchFilePattern(file.name, m_strPattern))
                continue;
            Pump();
            ++m_nFileCount;
            // A FIFO would block the reader, a device never end.
            if (!file.isRegular) {
                CountFailedRow(QStringLiteral("\"%1\" is not a regular file")
                                   .arg(QDir::toNativeSeparators(entry.m_strDirectory + file.name)));
                continue;
            }
            ImportUrlFile(entry.m_strDirectory, file.name, entry.m_hItem);
        }
        if (!m_nIncludeSubdir)
            continue;
        for (const BMDirEntry& directory : entry.m_entries) {
            if (Stopped())
                break;
            if (!directory.isDirectory)
                continue;
            Pump();
            ++m_nDirCount;
            // Listed before its folder is made: one that can't be read gets none, and is told.
            ImportDirEntry sub;
            sub.m_strDirectory = entry.m_strDirectory + directory.name + u'/';
            QString error;
            if (!ListDirectory(sub.m_strDirectory, sub.m_entries, &sub.m_leftOut, &error)) {
                CountFailedFolder(
                    QStringLiteral("cannot read \"%1\": %2")
                        .arg(QDir::toNativeSeparators(entry.m_strDirectory + directory.name), error));
                continue;
            }
            sub.m_hItem = AddFolderCounted(directory.name, entry.m_hItem);
            if (sub.m_hItem == kNoFolderItem)
                break;
            nextLevel.append(std::move(sub));
        }
    }
}

void CImportIE::CountLeftOut(const ImportDirEntry& entry)
{
    for (const BMDirEntry& lost : entry.m_leftOut) {
        const QString path = QDir::toNativeSeparators(entry.m_strDirectory + lost.name);
        const bool shortcut = !lost.isDirectory && MatchFilePattern(lost.name, m_strPattern);
        if (lost.isLink && lost.isDirectory) {
            if (m_nIncludeSubdir)
                CountFailedFolder(
                    QStringLiteral("\"%1\" is a link to a directory, which is not followed").arg(path));
        } else if (lost.isLink) {
            if (shortcut)
                CountFailedRow(QStringLiteral("\"%1\" is a link to nothing").arg(path));
        } else if (shortcut) {
            CountFailedRow(QStringLiteral("cannot read \"%1\": %2").arg(path, lost.error));
        } else if (m_nIncludeSubdir) {
            // What can't even be examined (a path too long for the system) may be a folder.
            CountFailedFolder(QStringLiteral("cannot read \"%1\": %2").arg(path, lost.error));
        }
    }
}

int CImportIE::ImportUrlFile(const QString& directory, const QString& fileName, TFolderItem item)
{
    QString name, address, error;
    QByteArray undecoded;
    bool leftOut = false;
    const bool read =
        kestro::ReadUrlShortcut(directory + fileName, name, address, undecoded, leftOut, &error);
    ItemDone([sink = m_pSink, item] { return sink->GetItemPath(item); }, fileName);
    if (!read) {
        CountFailedRow(QStringLiteral("cannot read \"%1\": %2")
                           .arg(QDir::toNativeSeparators(directory + fileName), error));
        return 1;
    }
    if (leftOut)
        CountFailedRow(LeftOutReason(directory + fileName));
    else if (!undecoded.isEmpty())
        m_undecoded.append({directory + fileName, name, undecoded, item});
    else
        AddUrl(name, address, item);
    return 1;
}

void CImportIE::AddUrl(const QString& name, const QString& address, TFolderItem item)
{
    if (name.isEmpty() && address.isEmpty())
        return;
    if (m_pSink->GetFolderId(item) == -1)
        return;
    AddUrlCounted(name, address, item, nullptr);
}

void CImportIE::AddUndecoded()
{
    if (m_undecoded.isEmpty())
        return;
    // The addresses of one tree come from one system's code page: together they tell it.
    QByteArrayList addresses;
    for (const SUndecoded& shortcut : m_undecoded)
        addresses.append(shortcut.m_address);
    QByteArray reading;
    // No value of an INI file holds a line break, nor does a decoded byte of one become one.
    QStringList decoded = kestro::DecodeUndeclared(addresses.join('\n'), nullptr, &reading).split(u'\n');
    if (decoded.size() != m_undecoded.size()) {
        decoded.clear();
        for (const QByteArray& address : addresses)
            decoded.append(kestro::DecodeUndeclared(address, nullptr));
    }
    NoteGuessedCharset(reading);
    for (qsizetype i = 0; i < m_undecoded.size(); ++i) {
        // A byte of the code page may decode to a character no address holds.
        if (kestro::IsShortcutAddressText(decoded[i]))
            AddUrl(m_undecoded[i].m_strName, decoded[i], m_undecoded[i].m_hItem);
        else
            CountFailedRow(LeftOutReason(m_undecoded[i].m_strPath));
    }
    m_undecoded.clear();
}
