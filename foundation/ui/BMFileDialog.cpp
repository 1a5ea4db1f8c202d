#include "foundation/ui/BMFileDialog.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QSortFilterProxyModel>

#include <memory>

namespace {

// Icons and types by name: a file is never opened to find out what it holds.
class CNameIconProvider final : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return icon(QAbstractFileIconProvider::Folder);
        const QMimeType mime = MimeOf(info);
        return QIcon::fromTheme(
            mime.iconName(), QIcon::fromTheme(mime.genericIconName(), icon(QAbstractFileIconProvider::File)));
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::type(info); // names the folder; reads nothing
        const QMimeType mime = MimeOf(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeType MimeOf(const QFileInfo& info) const
    {
        return m_mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase m_mimes;
};

// Leaves out what SQLite keeps beside a database that is there: nothing a user opens or replaces.
class CDatabaseCompanionFilter final : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        const QString path = files->filePath(files->index(row, 0, parent));
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const QLatin1String tail(suffix);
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
    explicit CProviderKeeper(QObject* parent) : QObject(parent) {}
    std::unique_ptr<CNameIconProvider> provider = std::make_unique<CNameIconProvider>();
};

QString RunFileDialog(QFileDialog& dialog)
{
    kestro::PrepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

namespace kestro {

void PrepareFileDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    auto* keeper = new CProviderKeeper(&dialog);
    dialog.setIconProvider(keeper->provider.get());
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
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return RunFileDialog(dialog);
}

} // namespace kestro
