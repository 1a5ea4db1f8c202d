#pragma once
// The folder pane's model: the open document files, each with its own connection for as long as it
// is open, the current file (the one of the selected item), and the folder tree of every open
// file. The tree view holds the Qt side and calls this class; tests drive it directly.

#include "foundation/db/NXDBConnect.h"
#include "store/BMFolderHistory.h"
#include "store/BMFolderTree.h"
#include "store/DBTreeFile.h"

#include <QString>

#include <functional>
#include <vector>

// What the folder tree asks the user and tells the user; the view answers with its dialogs.
class IDBTreeQuestions
{
public:
    virtual ~IDBTreeQuestions() = default;
    // Asks for the open password until its digest matches the stored one; false on Cancel.
    virtual bool AskOpenPassword(const QString& storedDigest) = 0;
    virtual void ShowError(const QString& text) = 0;
    virtual void Beep() = 0;
    // Save As onto an existing file.
    virtual bool ConfirmOverwrite(const QString& path) = 0;
};

// Whoever works on the open files through a connection of their own (the URL check): told when a
// file has opened, and asked to let go of a file before the file is copied or leaves the list, so
// that the copy is whole and no write goes to a file the program no longer shows.
class IDBFileUsers
{
public:
    virtual ~IDBFileUsers() = default;
    // The new file's connection is open; nothing has been listed yet.
    virtual void OnFileOpened(const QString& path, CNXDBConnect& connection) = 0;
    // Returns once nobody else works on the file.
    virtual void ReleaseFile(const QString& path) = 0;
};

// The hooks of the view that shows the tree; the derived folder view fills them in. None runs
// inside a change of the tree: each sees the tree, and the item model over it, complete.
class IDBTreeHooks
{
public:
    virtual ~IDBTreeHooks() = default;
    // Deletes what a folder holds besides its row (its bookmarks), through the connection of the
    // folder's file; runs inside the delete's transaction.
    virtual bool DeleteFolderContents(CNXDBConnect& connection, int typeId) { return true; }
    virtual void OnFolderSelected(int typeId) {}
    virtual void OnMonitorChanged(bool on) {}
    virtual void OnLoadProgress(int loaded, int total) {}
    virtual void OnFileLoaded(CBMFolderNode* root) {}
    // After a change the tree has chosen, and taken, the selection: the view shows this item as
    // selected and reports nothing back.
    virtual void ShowSelection(CBMFolderNode* item) {}
    // Asked before a user's edit in the tree itself (a rename, a folder dragged onto another)
    // writes the current file: the modify-password gate. False leaves everything as it was.
    virtual bool AllowChange() { return true; }
};

class CBMDBTree final
{
public:
    // Neither is owned; either may be none.
    CBMDBTree(IDBTreeQuestions* questions, IDBTreeHooks* hooks,
              const QString& rootCaption = QStringLiteral("Kestro"));
    CBMDBTree(const CBMDBTree&) = delete;
    CBMDBTree& operator=(const CBMDBTree&) = delete;

    // Every change of the tree goes through this class, so the selection, the history and the
    // connection stay in step; others read.
    const CBMFolderTree& GetTree() const { return m_tree; }
    void SetTreeListener(IFolderTreeListener* listener) { m_tree.SetListener(listener); }
    const CBMFolderHistory& GetHistory() const { return m_history; }
    CBMFolderNode* GetTopRoot() const { return m_tree.GetTopRoot(); }

    // Open files and their connections.
    // Not owned; none by default.
    void SetFileUsers(IDBFileUsers* users) { m_pFileUsers = users; }
    // Before a file is copied or leaves the list: the others working on it let go first.
    void ReleaseFileUsers(const QString& path) const;
    // Opens a file and selects its new root; a file open already (kestro::IsSameFile) has its
    // root selected instead. A file SQLite keeps beside an open document is refused before
    // anything opens it. On failure GetOpenError says why (empty when the user gave up).
    bool OpenFile(const QString& path, const QString& folderTable = QStringLiteral("kt_type"),
                  const QString& idColumn = QStringLiteral("type_id"),
                  const QString& parentColumn = QStringLiteral("parent_id"),
                  const QString& nameColumn = QStringLiteral("type_name"),
                  const QString& stateColumn = QStringLiteral("edit_flag"), int rootParentId = 0);
    CBMFolderNode* InsertFileRoot(int index);
    const QString& GetOpenError() const { return m_strOpenError; }
    // Opens the entry's own connection on its path (again, when it is open).
    bool OpenConnection(int index);
    // Takes a file out of the list and the tree and closes its connection. A selection inside it
    // moves to the previous file (the next when it was the first; the top root when none is
    // left), which becomes current. The result: whether the file that became current has its
    // connection open (true when none is left).
    bool RemoveFile(int index);
    int GetFileIndex(const CBMFolderNode* item) const;
    CBMFolderNode* GetFileRootItem(CBMFolderNode* item) const;
    CBMFolderNode* FindFileRoot(int index) const;
    bool IsSameFile(const CBMFolderNode* a, const CBMFolderNode* b) const;
    QString GetCurFilePath() const;
    int GetCurIndex() const { return m_nCurIndex; }
    DBTreeFile* GetCurFile();
    // The open file with that handle; none once it has left the list.
    DBTreeFile* FindFile(quint64 handle);
    const DBTreeFile* FindFile(quint64 handle) const;
    // What a command keeps of the file it acts on: the current one, or an item's.
    SFileRef GetCurFileRef() const;
    SFileRef FileRefOf(const CBMFolderNode* item) const;
    // The current file's kept state, as the file guards last read it: false with no file open, or
    // for a file that is read-only or unavailable. What the command table asks before a write.
    bool IsCurFileWritable() const;
    const std::vector<DBTreeFile>& GetFiles() const { return m_files; }
    // Whether path names an open document or a file SQLite keeps beside one (-wal, -shm,
    // -journal): nothing but SQLite may open those while the document is open. Without
    // documents, only the files beside them count.
    bool HoldsFile(const QString& path, bool documents = true) const;
    // The current file's connection (none when no file is open). Selecting another file moves
    // the current file, never a connection.
    CNXDBConnect* GetConnection() const;
    bool IsInCurrentFile(const CBMFolderNode* item) const;
    // Opens the current file's connection unless it is open already.
    bool EnsureCurrentConnection();
    // Opens an open file's connection unless it is open already; none when the file has left the
    // list or does not open.
    CNXDBConnect* EnsureConnection(quint64 handle);

    // Selection, as the tree reports it. A selection made by the history is not recorded in it.
    void SelectionChanged(CBMFolderNode* item, bool byHistory = false);
    CBMFolderNode* GetSelectedItem() const { return m_pSelected; }
    int GetSelectedFolderId() const { return m_nSelectedFolderId; }
    bool HasSelection() const;
    bool IsFolderSelected() const;
    bool IsFileRootSelected() const;

    // Folders.
    CBMFolderNode* InsertFolderItem(const QString& name, int typeId, CBMFolderNode* parent);
    // Rename, delete and move work on items of the current file only; others are refused with a beep.
    // A label edit: writes the name, and on failure shows the file's own name again.
    bool RenameItem(CBMFolderNode* item, const QString& text);
    // The current file's rows.
    bool UpdateFolderRow(int id, const QString& name, int newParentId = -1);
    // Shows a name the file already holds (nothing is written).
    void ShowItemName(CBMFolderNode* item, const QString& name);
    // Shows the title the file already holds on its root ("Untitled file" for none).
    void ShowFileTitle(quint64 file, const QString& title);
    // Shows a folder under the parent its row already names (nothing is written).
    void ShowItemMoved(CBMFolderNode* item, CBMFolderNode* newParent);
    bool DeleteFolderRow(int id);
    // The kt_file row of the current file, or of the open file with that handle. quiet: a failure
    // is not shown (its result is still given).
    bool UpdateFileField(const QString& column, const QString& value, bool quoted, bool quiet = false);
    bool UpdateFileField(quint64 file, const QString& column, const QString& value, bool quoted,
                         bool quiet = false);
    // One column of the kt_file row into value; value is left as it was when that fails.
    bool ReadFileText(quint64 file, const QString& column, QString* value);
    // The error box, through the tree's questions.
    void ShowError(const QString& text);
    void Beep();
    // Deletes a folder with its subfolders (and what the host deletes with each) as one change.
    bool DeleteFolderTree(CBMFolderNode* item);
    // Whether a folder dragged onto target may be dropped there.
    bool CanDropFolder(CBMFolderNode* item, CBMFolderNode* target) const;
    // The end of a drag: moves the folder or beeps.
    bool DropFolder(CBMFolderNode* item, CBMFolderNode* target);
    // Refuses (with a beep) a new parent that is the folder itself or lies below it.
    bool MoveItemTree(CBMFolderNode* item, CBMFolderNode* newParent);
    // Takes a folder with its subtree out of the tree (not the file).
    void DeleteItemTree(CBMFolderNode* item);
    CBMFolderNode* FindFolderItem(int typeId, bool forward, CBMFolderNode* start = nullptr) const;
    QString GetItemPath(CBMFolderNode* item = nullptr) const;

    // Navigation: the item to select, or nullptr.
    CBMFolderNode* GetParentFolder() const;
    CBMFolderNode* GetFileRoot() const;
    CBMFolderNode* StepHistory(bool forward);
    CBMFolderNode* GetHistoryEntry(int index);

    // Counts of the current file, or of the open file with that handle; 0 when a statement fails.
    int CountFolders(quint64 file = 0);
    int CountUrls(quint64 file = 0);
    int CountUpdatedUrls(quint64 file = 0);
    int CountValidUrls(quint64 file = 0);
    int CountDuplicatedUrls(quint64 file = 0);

    // Copies the current file, or the open file with that handle, to newPath and goes on working
    // on the copy. False, with nothing copied, once that file has left the list; *error then holds
    // the connection's reason where it has one.
    bool SaveFileAs(const QString& newPath);
    bool SaveFileAs(quint64 file, const QString& newPath, QString* error = nullptr);

private:
    // The open file with that handle, or the current one for 0.
    DBTreeFile* FileOrCurrent(quint64 handle);
    int CountOf(quint64 file, const QString& sql, const QString& column);
    bool UpdateFolderRow(DBTreeFile& file, int id, const QString& name, int newParentId);
    bool DeleteRow(DBTreeFile& file, int id);
    QString ReadFileText(DBTreeFile& file, const QString& column);
    void LoadFolders(int index, CBMFolderNode* root, int rootParentId);
    bool SwitchToFileOf(const CBMFolderNode* item);
    bool Refuse();
    void ForgetSubtree(CBMFolderNode* item);
    // Removes a subtree; a selection inside moves to the previous sibling, else the next, else
    // the parent, once the tree is complete again.
    void RemoveSubtree(CBMFolderNode* item);
    void ShowSelection();
    // The previous sibling, else the next one: who takes over a removed node's selection.
    static CBMFolderNode* NeighbourOf(CBMFolderNode* node);

    IDBTreeQuestions* m_pQuestions = nullptr; // not owned
    IDBTreeHooks* m_pHooks = nullptr;         // not owned
    IDBFileUsers* m_pFileUsers = nullptr;     // not owned
    CBMFolderTree m_tree;
    CBMFolderHistory m_history;
    std::vector<DBTreeFile> m_files;
    int m_nCurIndex = -1;
    quint64 m_nNextHandle = 1;
    QString m_strOpenError; // of the last OpenFile that failed
    CBMFolderNode* m_pSelected = nullptr;
    int m_nSelectedFolderId = -1;
    int m_nLoadedFolders = 0;
    int m_nTotalFolders = 0;
};
