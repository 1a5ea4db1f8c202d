#pragma once
// The folder commands of the folder pane: adding a folder for the importers, New Folder, Folder
// Property, Delete, Move, and bookmarks dropped on a folder. They change the current file's rows
// and keep the tree in step; the user is asked only through the questions interface.

#include "store/DBTreeFile.h"

#include <QByteArray>
#include <QString>

struct CBMFolderNode;
class CNXDBConnect;
class CBMDBTree;
class CFileGuards;
class ICommandQuestions;

class CFolderCommands final
{
public:
    CFolderCommands(CBMDBTree& tree, CFileGuards& guards, ICommandQuestions* questions);

    // The importers' way to add a folder under a folder or a file root (at the top of that file),
    // in the parent's file; asks nothing (they
    // passed the gate when they started). The new folder's item, or none. With error given, a failure's
    // reason goes there instead of into the error box, and the modify counter is left to the importer, which
    // raises it once for everything it added.
    CBMFolderNode* AddFolder(const QString& name, CBMFolderNode* parent, QString* error = nullptr);
    // The new folder's item, or none.
    CBMFolderNode* NewFolder();
    bool EditFolderProperties();
    bool DeleteSelectedFolder();
    bool MoveSelectedFolder();
    // Bookmarks dragged from the list onto a folder: the program's own drag data only, checked
    // for its length, from the list of source, the target's own file. Moves them in one
    // transaction; the number moved.
    int DropUrls(CBMFolderNode* target, const QByteArray& dragData, const SFileRef& source);

    // Deletes the bookmarks of a folder; the tree's delete calls it for every folder it deletes,
    // inside its transaction.
    bool DeleteFolderUrls(CNXDBConnect& connection, int typeId);

private:
    // The selected folder when it is one of the current file's (commands work on no other).
    CBMFolderNode* SelectedFolder() const;
    // The parent item for a parent id of item's file: the file root for 0, else that folder; none
    // when the file has no such folder.
    CBMFolderNode* ParentItemFor(CBMFolderNode* item, int parentId) const;
    // The file's connection after a wait, opened; none, having said so, once the file has left
    // the list.
    CNXDBConnect* StillOpen(const SFileRef& ref) const;

    CBMDBTree& m_tree;
    CFileGuards& m_guards;
    ICommandQuestions* m_pQuestions = nullptr; // not owned
};
