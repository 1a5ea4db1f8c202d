#pragma once
// The program's file dialogs. Always Qt's own dialog, never a platform one running inside this
// process: a dialog that guesses a file's type from its first bytes opens and closes every file
// it lists, and closing any handle of a live document's files drops the locks SQLite holds on
// them (another process could then write beside a running transaction). Types and icons come
// from names alone, and the files SQLite keeps beside a database (-wal, -shm, -journal) are not
// offered.

#include <QString>

class QFileDialog;
class QWidget;

namespace kestro {

// Makes a dialog one of the program's; before it is shown.
void PrepareFileDialog(QFileDialog& dialog);

// The program's dialogs for a file to read, a file to write (asking before one is replaced) and a
// directory; empty on Cancel.
QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);

} // namespace kestro
