/*
 * Builds the program's file dialogs. RunFileDialog sets each dialog up through PrepareFileDialog
 * and then runs it. Setup forces Qt's own dialog, installs a CNameIconProvider that a
 * CProviderKeeper child of the dialog keeps alive, and adds a proxy model that hides SQLite's
 * companion files. CNameIconProvider works out types and icons from file names alone through
 * MimeOf. It caches MIME types by file name, and icons and type texts by MIME name, so repeated
 * requests from the dialog cost hash lookups.
 */
#include "foundation/ui/BMFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

#include <memory>

namespace {

// Leaves out what SQLite keeps beside a database that is there: nothing a user opens or replaces.
class CDatabaseCompanionFilter final : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // With any source model other than a file system model, every row is kept.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        const QString path = files->filePath(files->index(row, 0, parent));
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const QLatin1String tail(suffix);
            // Example: "doc.db-wal" is hidden only while "doc.db" exists as a file; a -wal file
            // with nothing beside it stays listed.
            if (path.endsWith(tail) && QFileInfo(path.chopped(tail.size())).isFile())
                return false;
        }
        return true;
    }
};

// Keeps the icon provider for as long as its dialog lives; the dialog does not own it.
class CProviderKeeper final : public QObject
{
public:
    // As a child of the dialog, the keeper is destroyed with it, and the unique_ptr then deletes
    // the provider.
    explicit CProviderKeeper(QObject* parent) : QObject(parent) {}
    std::unique_ptr<CNameIconProvider> provider = std::make_unique<CNameIconProvider>();
};

QString RunFileDialog(QFileDialog& dialog)
{
    kestro::PrepareFileDialog(dialog);
    // Cancel, or an accept with nothing selected, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

CNameIconProvider::CNameIconProvider(ThemeLookup lookup) : m_lookup(std::move(lookup))
{
    // An empty lookup is replaced, so m_lookup can always be called.
    if (!m_lookup)
        m_lookup = [](const QString& name, const QIcon& fallback) {
            return QIcon::fromTheme(name, fallback);
        };
}

QIcon CNameIconProvider::icon(const QFileInfo& info) const
{
    // Directories skip the MIME lookup entirely.
    const QMimeType mime = info.isDir() ? QMimeType() : MimeOf(info);
    // All directories share one cache key, so the folder icon is fetched once.
    const QString kind = info.isDir() ? QStringLiteral("inode/directory") : mime.name();
    if (const auto known = m_icons.constFind(kind); known != m_icons.constEnd())
        return *known;
    // Both lookups run: the generic icon name is resolved first, because it is the fallback for
    // the specific one, which in turn falls back to the plain file icon.
    const QIcon icon =
        info.isDir()
            ? QFileIconProvider::icon(QAbstractFileIconProvider::Folder)
            : m_lookup(mime.iconName(), m_lookup(mime.genericIconName(),
                                                 QFileIconProvider::icon(QAbstractFileIconProvider::File)));
    // The icon is cached by MIME name, so every file of that type reuses it.
    m_icons.insert(kind, icon);
    return icon;
}

QString CNameIconProvider::type(const QFileInfo& info) const
{
    if (info.isDir())
        return QFileIconProvider::type(info); // names the folder; reads nothing
    const QMimeType mime = MimeOf(info);
    if (const auto known = m_types.constFind(mime.name()); known != m_types.constEnd())
        return *known;
    // A MIME type without a comment shows its own name as the type.
    const QString type = mime.comment().isEmpty() ? mime.name() : mime.comment();
    m_types.insert(mime.name(), type);
    return type;
}

QMimeType CNameIconProvider::MimeOf(const QFileInfo& info) const
{
    const QString name = info.fileName();
    if (const auto known = m_kinds.constFind(name); known != m_kinds.constEnd())
        return *known;
    // MatchExtension judges by the name only; the file is never opened.
    const QMimeType mime = m_mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    m_kinds.insert(name, mime);
    return mime;
}

namespace kestro {

void PrepareFileDialog(QFileDialog& dialog)
{
    // Qt's own dialog is required because the provider and proxy model installed below take effect
    // only in it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Directories always get the default folder icon, which avoids a per-folder icon lookup.
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    auto* keeper = new CProviderKeeper(&dialog);
    // setIconProvider does not take ownership, hence the keeper.
    dialog.setIconProvider(keeper->provider.get());
    // The proxy model is parented to the dialog and deleted with it.
    dialog.setProxyModel(new CDatabaseCompanionFilter(&dialog));
}

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dialog);
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    return RunFileDialog(dialog);
}

QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    QFileDialog dialog(parent, caption, dir);
    dialog.setFileMode(QFileDialog::Directory);
    // Files are hidden, so only folders can be chosen.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return RunFileDialog(dialog);
}

} // namespace kestro
