#pragma once
// The exchange formats of the import and export menus, in one table: each command's chooser
// (caption, source or destination, file or directory, filter) and the task of its format. A
// format is enabled by giving its entry in ExchangeFormats.cpp the function that makes its task;
// the commands of the others stay disabled.

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CExchangeAdapter;
class CImpExpTask;
class CSettingsStore;
class QWidget;

// What a task is made from, once the chooser was answered.
struct SExchangeTaskContext
{
    CExchangeAdapter& adapter; // the folder source and bookmark sink of the command's file
    CSettingsStore& settings;
    QWidget* parent = nullptr; // for the questions a format asks before its task runs
    QString path;
    bool includeSubdirectories = false;
};

// The task, or none when the user cancelled a question the format asked first (nothing runs
// then, and an import raises no counter).
using TExchangeTaskFactory = std::function<std::unique_ptr<CImpExpTask>(SExchangeTaskContext& context)>;

struct SExchangeFormat
{
    enum EChooser
    {
        File,
        Folder,
        FolderWithSubdirectories, // a directory and the "Include subdirectory" box
    };

    int id = 0;
    bool import = true;
    const char* caption = "";
    EChooser chooser = File;
    const char* filterName = nullptr; // "Netscape bookmarks" in "Netscape bookmarks (*.htm *.html)"
    const char* filter = "*.*";
    bool preCount = false;      // the progress dialog counts the "*.url" files first
    bool progressDialog = true; // false: the task shows a dialog of its own and runs without one
    TExchangeTaskFactory makeTask;
    // The source is a document file, read through the database layer: one open here may be chosen.
    bool documentFile = false;
    // The chooser starts at the Favorites folder, when one was chosen.
    bool startAtFavorites = false;
};

namespace kestro {

// Every import and export command in menu order.
const QList<SExchangeFormat>& ExchangeFormats();

} // namespace kestro
