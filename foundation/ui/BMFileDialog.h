#pragma once
// The program's file dialogs. Always Qt's own dialog, never a platform one running inside this
// process: a dialog that guesses a file's type from its first bytes opens and closes every file
// it lists, and closing any handle of a live document's files drops the locks SQLite holds on
// them (another process could then write beside a running transaction). Types and icons come
// from names alone, and the files SQLite keeps beside a database (-wal, -shm, -journal) are not
// offered.

#include <QFileIconProvider>
#include <QHash>
#include <QMimeDatabase>
#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

// The dialogs' icons and types, by name: a file is never opened to find out what it holds. Each
// name is matched once and each kind of file asks the theme once, as the dialog asks again for
// every file of a folder whenever one of them changes (a -shm beside an open document changes
// all the time).
class CNameIconProvider final : public QFileIconProvider
{
public:
    // A theme icon by name, or the fallback when the theme has none.
    using ThemeLookup = std::function<QIcon(const QString& name, const QIcon& fallback)>;

    // lookup: QIcon::fromTheme when empty.
    explicit CNameIconProvider(ThemeLookup lookup = {});

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QMimeType MimeOf(const QFileInfo& info) const;

    ThemeLookup m_lookup;
    QMimeDatabase m_mimes;
    // Asked on the UI thread only.
    mutable QHash<QString, QMimeType> m_kinds; // by file name
    mutable QHash<QString, QIcon> m_icons;     // by kind (MIME type name)
    mutable QHash<QString, QString> m_types;   // by kind
};

namespace kestro {

// Makes a dialog one of the program's; before it is shown.
void PrepareFileDialog(QFileDialog& dialog);

// The program's dialogs for a file to read, a file to write (asking before one is replaced) and a
// directory; empty on Cancel.
QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);

} // namespace kestro
