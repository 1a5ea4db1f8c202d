/*
 * Builds the helpers declared in Utility.h on Qt and std::filesystem. GetPathDirectory splits the
 * path for FileExists, which matches wildcards against a directory listing. The dialog user-data
 * pair finds controls by their controlId property through FindDlgItem. The comma-list functions
 * turn one text into list-box rows and back.
 */
#include "foundation/util/Utility.h"

#include "foundation/util/FileListing.h"
#include "platform/shell/Desktop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QSaveFile>
#include <QVariant>

#include <filesystem>

namespace {

using kestro::desktop::EscapeDesktopString;
using kestro::desktop::QuoteExecArgument;

const char kUserDataProperty[] = "kestroUserData";
const char kControlIdProperty[] = "controlId";

// findChildren searches all descendants, and the first whose controlId matches is returned. A null
// dialog gives null.
QWidget* FindDlgItem(const QWidget* dialog, int controlId)
{
    if (!dialog)
        return nullptr;
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (child->property(kControlIdProperty) == QVariant(controlId))
            return child;
    }
    return nullptr;
}

} // namespace

int CreateShortcut(const QString& targetPath, const QString& shortcutPath, const QString& description)
{
    if (targetPath.isEmpty() || shortcutPath.isEmpty())
        return -1;
    // Name is the shortcut's file name without its last suffix: "/x/My App.desktop" gives "My
    // App". Exec is quoted as one argument first, then escaped like the other values.
    const QString text =
        QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n") + QStringLiteral("Name=") +
        EscapeDesktopString(QFileInfo(shortcutPath).completeBaseName()) + QStringLiteral("\nComment=") +
        EscapeDesktopString(description) + QStringLiteral("\nExec=") +
        EscapeDesktopString(QuoteExecArgument(targetPath)) + QStringLiteral("\nTerminal=false\n");
    QSaveFile file(shortcutPath);
    // QSaveFile writes to a temporary file and replaces shortcutPath only on commit, so a failed
    // write leaves any old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        return -1;
    // Desktops only launch entries that are marked executable.
    QFile::setPermissions(shortcutPath, QFile::permissions(shortcutPath) | QFile::ExeOwner | QFile::ExeGroup |
                                            QFile::ExeOther);
    return 0;
}

QString GetPathDirectory(const QString& path)
{
    // Either separator counts. With neither, lastIndexOf gives -1 and left(0) gives "". For
    // "a/b\c", last is 3, giving "a/b\".
    const qsizetype last = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.left(last + 1);
}

QString GetModuleFilePath()
{
    std::error_code ec;
    // The /proc link names the running executable. applicationFilePath is used when it cannot be
    // read.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return FromFsPath(exe);
    return QCoreApplication::applicationFilePath();
}

bool FileExists(const QString& path)
{
    const QString directory = GetPathDirectory(path);
    const QString pattern = path.mid(directory.size());
    // Without wildcards, symlink_status looks at the entry itself, so a dangling symlink still
    // counts as existing.
    if (!pattern.contains(u'*') && !pattern.contains(u'?')) {
        std::error_code ec;
        const auto type = std::filesystem::symlink_status(ToFsPath(path), ec).type();
        return !ec && type != std::filesystem::file_type::not_found &&
               type != std::filesystem::file_type::none;
    }
    std::vector<BMDirEntry> entries;
    // A bare pattern lists the current directory. A listing that fails gives false.
    if (!ListDirectory(directory.isEmpty() ? QStringLiteral(".") : directory, entries))
        return false;
    return std::any_of(entries.begin(), entries.end(),
                       [&](const BMDirEntry& e) { return MatchFilePattern(e.name, pattern); });
}

int PumpOneMessage(QWidget* window)
{
    Q_UNUSED(window);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return 0;
    return dispatcher->processEvents(QEventLoop::AllEvents) ? 1 : 0;
}

bool StartQThread(QThread& thread, QThread::Priority priority, uint stackSize)
{
    // The stack size must be set before start. A size of 0 keeps the system default.
    thread.setStackSize(stackSize);
    thread.start(priority);
    // A thread that could not be created is neither running nor finished.
    return thread.isRunning() || thread.isFinished();
}

void SetDlgItemUserData(QWidget* dialog, int controlId, qint32 value)
{
    // dialog is not null here, because FindDlgItem returns null for a null dialog.
    if (FindDlgItem(dialog, controlId))
        dialog->setProperty(kUserDataProperty, value);
}

qint32 GetDlgItemUserData(const QWidget* dialog, int controlId)
{
    if (!FindDlgItem(dialog, controlId))
        return 0;
    // toInt gives 0 when the property was never set.
    return dialog->property(kUserDataProperty).toInt();
}

QStringList SplitCommaList(const QString& text)
{
    // split on "" would give one empty item, so empty text is answered first with no items.
    if (text.isEmpty())
        return {};
    return text.split(u',');
}

void FillListBoxFromList(QListWidget* listBox, const QString& text)
{
    if (listBox)
        listBox->addItems(SplitCommaList(text));
}

QString GetListBoxList(const QListWidget* listBox)
{
    QStringList items;
    // A null list box gives "".
    for (int i = 0; listBox && i < listBox->count(); ++i)
        items << listBox->item(i)->text();
    return items.join(u',');
}

int CompareIntDescending(const void* first, const void* second)
{
    const qint32 a = *static_cast<const qint32*>(first);
    const qint32 b = *static_cast<const qint32*>(second);
    // Comparisons rather than b - a, which overflows for values such as INT_MIN and 1.
    return a > b ? -1 : (a < b ? 1 : 0);
}

QString FormatNumberWithCommas(qint32 number)
{
    QString digits = QString::number(number);
    // The sign is skipped so that "-123" does not become "-,123".
    const qsizetype firstDigit = digits.startsWith(u'-') ? 1 : 0;
    // For 1234567 (7 digits): i = 4 gives "1234,567", i = 1 gives "1,234,567", then i = -2 stops.
    for (qsizetype i = digits.size() - 3; i > firstDigit; i -= 3)
        digits.insert(i, u',');
    return digits;
}

namespace kestro {

QString CutInMiddle(const QString& text, qsizetype most)
{
    // A most below 1 returns the text unchanged, however long.
    if (text.size() <= most || most < 1)
        return text;
    // For most = 10: head 5, tail 4, plus the ellipsis, makes 10.
    qsizetype head = most / 2;
    qsizetype tail = most - head - 1;
    // Dropping a split surrogate half on either side can leave the result shorter than most.
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

} // namespace kestro
