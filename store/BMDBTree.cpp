/*
 * Keeps the documents open in the folder tree: one DBTreeFile entry per file, with its own shared
 * connection and a handle from a counter, mirrored in m_tree under a file root tagged with that
 * handle. m_nCurIndex names the current file; selecting an item of another file switches to it,
 * and renames, deletes and moves are taken only in the current file. Steps that can wait on a
 * question or gate (the open password, AllowChange, the overwrite question) keep the handle first
 * and look the entry up again afterwards, because the list may have changed meanwhile. Writes go
 * out as SQL text through CNXDBRecordset, with typed text escaped through Quoted, and results
 * reach the outside through the hooks and questions interfaces.
 */
#include "store/BMDBTree.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/FieldByKey.h"
#include "foundation/db/NXDBError.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/db/NXDBTransaction.h"
#include "foundation/db/SiblingFile.h"
#include "foundation/db/TreeLevels.h"
#include "foundation/util/BMFileInfo.h"
#include "store/TypePropData.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Returned by GetItemPath for the top root, which has no file path.
const QString kTopRootPath = QStringLiteral("Just enjoy Kestro!");
const QString kFailedName = QStringLiteral("Failed to update name!");
const QString kFailedFileProperty = QStringLiteral("Failed to update file property!");

// Takes the text by value, so the caller's string is never changed; the result is meant to go
// between single quotes in SQL text.
QString Quoted(QString text)
{
    CNXDBRecordset::EscapeQuotes(text);
    return text;
}

} // namespace

CBMDBTree::CBMDBTree(IDBTreeQuestions* questions, IDBTreeHooks* hooks, const QString& rootCaption)
    : m_pQuestions(questions), m_pHooks(hooks), m_tree(rootCaption)
{
}

DBTreeFile* CBMDBTree::GetCurFile()
{
    // A current index of -1, or one past the end, gives null.
    if (m_nCurIndex < 0 || m_nCurIndex >= static_cast<int>(m_files.size()))
        return nullptr;
    return &m_files[static_cast<size_t>(m_nCurIndex)];
}

DBTreeFile* CBMDBTree::FindFile(quint64 handle)
{
    // Both overloads share the const lookup.
    return const_cast<DBTreeFile*>(std::as_const(*this).FindFile(handle));
}

const DBTreeFile* CBMDBTree::FindFile(quint64 handle) const
{
    // Handle 0 is never found, so callers can pass 0 for "no file"; FileOrCurrent reads 0 as "the
    // current file".
    if (handle == 0)
        return nullptr;
    for (const DBTreeFile& file : m_files) {
        if (file.handle == handle)
            return &file;
    }
    return nullptr;
}

DBTreeFile* CBMDBTree::FileOrCurrent(quint64 handle)
{
    return handle == 0 ? GetCurFile() : FindFile(handle);
}

// An empty reference when there is no current file.
SFileRef CBMDBTree::GetCurFileRef() const
{
    if (m_nCurIndex < 0 || m_nCurIndex >= static_cast<int>(m_files.size()))
        return {};
    const DBTreeFile& file = m_files[static_cast<size_t>(m_nCurIndex)];
    return {file.handle, file.connection};
}

SFileRef CBMDBTree::FileRefOf(const CBMFolderNode* item) const
{
    const int index = GetFileIndex(item);
    if (index < 0)
        return {};
    const DBTreeFile& file = m_files[static_cast<size_t>(index)];
    return {file.handle, file.connection};
}

CNXDBConnect* CBMDBTree::GetConnection() const
{
    if (m_nCurIndex < 0 || m_nCurIndex >= static_cast<int>(m_files.size()))
        return nullptr;
    return m_files[static_cast<size_t>(m_nCurIndex)].connection.get();
}

// With documents false, only the files SQLite keeps beside a document count. Example: with
// "/x/a.db" open, "/x/a.db-wal" is held either way, while "/x/a.db" is held only when documents is
// true.
bool CBMDBTree::HoldsFile(const QString& path, bool documents) const
{
    for (const DBTreeFile& file : m_files) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            if (!documents && !*suffix)
                continue;
            if (kestro::IsSameFile(file.path + QLatin1String(suffix), path))
                return true;
        }
    }
    return false;
}

bool CBMDBTree::IsCurFileWritable() const
{
    if (m_nCurIndex < 0 || m_nCurIndex >= static_cast<int>(m_files.size()))
        return false;
    const DBTreeFile& file = m_files[static_cast<size_t>(m_nCurIndex)];
    return !file.readOnly && !file.unavailable;
}

QString CBMDBTree::GetCurFilePath() const
{
    if (m_nCurIndex < 0 || m_nCurIndex >= static_cast<int>(m_files.size()))
        return {};
    return m_files[static_cast<size_t>(m_nCurIndex)].path;
}

bool CBMDBTree::OpenFile(const QString& path, const QString& folderTable, const QString& idColumn,
                         const QString& parentColumn, const QString& nameColumn, const QString& stateColumn,
                         int rootParentId)
{
    // A file already open is shown once: a second root on its own connection would drift apart
    // from the first as either is edited.
    m_strOpenError.clear();
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (!kestro::IsSameFile(m_files[i].path, path))
            continue;
        // No root yet: that open is still waiting for its password, and selects its root itself.
        if (CBMFolderNode* root = FindFileRoot(static_cast<int>(i))) {
            SelectionChanged(root);
            ShowSelection();
        }
        return true;
    }
    // Opened and closed again here, it would lose SQLite's locks on that document.
    if (HoldsFile(path, false)) {
        m_strOpenError = QStringLiteral("It is a file that SQLite keeps beside a document open in Kestro.");
        return false;
    }
    // The hidden copies, as large as the file, that a compact or Save As killed on its way left.
    nxdb::RemoveDocumentLeftovers(path);

    DBTreeFile file;
    // Each open takes the next value of the counter, so a reopened file gets a new handle and old
    // references to it find nothing.
    file.handle = m_nNextHandle++;
    file.path = path;
    file.folderTable = folderTable;
    file.idColumn = idColumn;
    file.nameColumn = nameColumn;
    file.parentColumn = parentColumn;
    file.stateColumn = stateColumn;
    // The entry is pushed before its connection opens, because InsertFileRoot works on it by
    // index.
    file.connection = std::make_shared<CNXDBConnect>();
    m_files.push_back(std::move(file));

    // Restored if the root cannot be built, so a failed open leaves the current file as it was.
    const int previous = m_nCurIndex;
    const int index = static_cast<int>(m_files.size()) - 1;
    m_nCurIndex = index;
    CBMFolderNode* root = InsertFileRoot(index);
    if (!root) {
        // The other files and their connections were never touched.
        m_files.pop_back();
        m_nCurIndex = previous;
        return false;
    }
    // File users hear of the file only once its root exists.
    if (m_pFileUsers)
        m_pFileUsers->OnFileOpened(path, *m_files[static_cast<size_t>(index)].connection);

    SelectionChanged(root);
    ShowSelection();
    // The total is counted first, so each inserted folder can report progress against it.
    m_nTotalFolders = CountFolders();
    m_nLoadedFolders = 0;
    LoadFolders(index, root, rootParentId);
    if (m_pHooks)
        m_pHooks->OnFileLoaded(root);
    return true;
}

bool CBMDBTree::OpenConnection(int index)
{
    if (index < 0 || index >= static_cast<int>(m_files.size()))
        return false;
    DBTreeFile& file = m_files[static_cast<size_t>(index)];
    // Opened with an empty second argument and the document password.
    return file.connection->OpenJet(file.path, QString(), GetDocumentDatabasePassword());
}

// Reads the column from the first row of kt_file. False when the handle is unknown, the connection
// is closed, the query fails or there is no row.
bool CBMDBTree::ReadFileText(quint64 handle, const QString& column, QString* value)
{
    DBTreeFile* file = FindFile(handle);
    if (!file || !file->connection->IsOpen())
        return false;
    CNXDBRecordset recordset(file->connection.get());
    if (!recordset.Open(QStringLiteral("select %1 from kt_file").arg(column)) || recordset.IsEOF())
        return false;
    return recordset.GetFieldString(column, *value);
}

void CBMDBTree::ShowError(const QString& text)
{
    if (m_pQuestions)
        m_pQuestions->ShowError(text);
}

void CBMDBTree::Beep()
{
    if (m_pQuestions)
        m_pQuestions->Beep();
}

// An empty string on any failure, so callers cannot tell a failed read from an empty value.
QString CBMDBTree::ReadFileText(DBTreeFile& file, const QString& column)
{
    QString value;
    ReadFileText(file.handle, column, &value);
    return value;
}

CBMFolderNode* CBMDBTree::InsertFileRoot(int index)
{
    if (!OpenConnection(index)) {
        // Kept for OpenFile's caller; the entry itself is popped by OpenFile.
        m_strOpenError = m_files[static_cast<size_t>(index)].connection->GetLastError().trimmed();
        return nullptr;
    }
    // The entry is not touched while the password box waits: another open may grow the list.
    const quint64 handle = m_files[static_cast<size_t>(index)].handle;
    const std::shared_ptr<CNXDBConnect> connection = m_files[static_cast<size_t>(index)].connection;

    // Only the exact "Y" asks; an empty stored digest means the file has no open password, since
    // no typed password could ever match it.
    if (ReadFileText(m_files[static_cast<size_t>(index)], QStringLiteral("is_need_openpwd")) ==
        QLatin1String("Y")) {
        const QString stored = ReadFileText(m_files[static_cast<size_t>(index)], QStringLiteral("open_pwd"));
        if (!stored.isEmpty() && !(m_pQuestions && m_pQuestions->AskOpenPassword(stored))) {
            // A refused or cancelled password closes the connection, and OpenFile drops the entry.
            connection->Close();
            return nullptr;
        }
    }
    // Looked up again by handle: the entry may have moved, or left the list while the password box
    // waited, in which case no root is made.
    DBTreeFile* entry = FindFile(handle);
    if (!entry)
        return nullptr;
    DBTreeFile& file = *entry;
    // Damage takes precedence over the read-only notice; at most one message is shown.
    if (!connection->GetDamage().isEmpty())
        ShowError(nxdb::DamagedFileText(file.path, connection->GetDamage()) +
                  QStringLiteral(" It is opened read-only, so that nothing more is lost; what can still be "
                                 "read may be exported or copied to another file."));
    else if (!connection->GetNotice().isEmpty())
        ShowError(QStringLiteral("The file %1 is opened read-only. %2")
                      .arg(QDir::toNativeSeparators(file.path), connection->GetNotice()));

    CBMFolderNode* root = m_tree.AddFileRoot(
        file.handle, kestro::FileRootCaption(ReadFileText(file, QStringLiteral("file_title"))));

    // Kept on the entry for the modify-password gate.
    file.pendingModifyPassword = ReadFileText(file, QStringLiteral("modify_pwd"));
    CNXDBRecordset recordset(connection.get());
    // number is reused for both reads; modifyTimes and monitorFolder keep their values when a read
    // fails.
    int number = 0;
    if (recordset.Open(QStringLiteral("select modify_times from kt_file")) &&
        recordset.GetFieldInt(QStringLiteral("modify_times"), number))
        file.modifyTimes = number;
    const QString monitor = ReadFileText(file, QStringLiteral("enable_monitor_cb"));
    // Only text starting with 'Y' turns the monitor on: "Y" and "Yes" do, "" and "N" do not.
    file.monitor = !monitor.isEmpty() && monitor.front() == u'Y';
    if (recordset.Open(QStringLiteral("select monitor_type_id from kt_file")) &&
        recordset.GetFieldInt(QStringLiteral("monitor_type_id"), number))
        file.monitorFolder = number;
    // The hooks get the monitor state of the file just opened.
    if (m_pHooks)
        m_pHooks->OnMonitorChanged(file.monitor);
    return root;
}

void CBMDBTree::LoadFolders(int index, CBMFolderNode* root, int rootParentId)
{
    const DBTreeFile& file = m_files[static_cast<size_t>(index)];
    std::vector<NXDBTreeRow> rows;
    if (!ReadTreeLevels(file.connection.get(), file.folderTable, file.idColumn, file.parentColumn,
                        file.nameColumn, file.stateColumn, rootParentId, rows))
        return;
    std::vector<CBMFolderNode*> items;
    items.reserve(rows.size());
    for (const NXDBTreeRow& row : rows) {
        // Each row's parentRow must index a row already inserted, or be negative for a folder
        // directly under the file root.
        items.push_back(InsertFolderItem(row.name, row.id, row.parentRow < 0 ? root : items[row.parentRow]));
        ++m_nLoadedFolders;
        // Example: the third folder of a file with ten reports 3 of 10, counted since OpenFile
        // reset the loaded count.
        if (m_pHooks)
            m_pHooks->OnLoadProgress(m_nLoadedFolders, m_nTotalFolders);
    }
}

void CBMDBTree::ReleaseFileUsers(const QString& path) const
{
    if (m_pFileUsers)
        m_pFileUsers->ReleaseFile(path);
}

bool CBMDBTree::RemoveFile(int index)
{
    if (index < 0 || index >= static_cast<int>(m_files.size()))
        return false;
    // Users let go of the file before its connection is closed.
    ReleaseFileUsers(m_files[static_cast<size_t>(index)].path);
    // Whatever still holds the file weakly (a command, the URL list) finds it gone.
    m_files[static_cast<size_t>(index)].connection->Close();
    // The root goes first, while its entry still names it; the selection moves to a neighbour
    // only once the entry is gone too.
    CBMFolderNode* root = FindFileRoot(index);
    // Decided before the root goes, while the selection can still be tested against it.
    const bool selectionInside = root && CBMFolderTree::IsAncestorOrSelf(root, m_pSelected);
    CBMFolderNode* successor = nullptr;
    if (root) {
        // Taken before removal, while the root still has siblings.
        successor = NeighbourOf(root);
        ForgetSubtree(root);
        m_tree.Remove(root);
    }
    m_files.erase(m_files.begin() + index);
    // Example with files [A, B, C]: current 2, removing 1 gives 1 (C); current 1, removing 1 gives
    // 0 (A); current 0, removing 0 gives 0, which is now B.
    if (m_nCurIndex == index)
        m_nCurIndex = m_files.empty() ? -1 : std::max(0, index - 1);
    else if (m_nCurIndex > index)
        --m_nCurIndex;

    if (selectionInside)
        SelectionChanged(successor ? successor : m_tree.GetTopRoot());
    bool ok = true;
    if (m_nCurIndex >= 0)
        ok = EnsureCurrentConnection();
    ShowSelection();
    return ok;
}

CBMFolderNode* CBMDBTree::FindFileRoot(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_files.size()))
        return nullptr;
    // File roots are the direct children of the top root, matched by handle.
    for (const auto& child : m_tree.GetTopRoot()->children) {
        if (child->file == m_files[static_cast<size_t>(index)].handle)
            return child.get();
    }
    return nullptr;
}

int CBMDBTree::GetFileIndex(const CBMFolderNode* item) const
{
    // Null and the top root belong to no file.
    if (!item || item->IsTopRoot())
        return -1;
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i].handle == item->file)
            return static_cast<int>(i);
    }
    return -1;
}

CBMFolderNode* CBMDBTree::GetFileRootItem(CBMFolderNode* item) const
{
    return CBMFolderTree::FileRootOf(item);
}

bool CBMDBTree::IsSameFile(const CBMFolderNode* a, const CBMFolderNode* b) const
{
    // Not symmetric: a null or top-root a is never the same file, while a null or top-root b
    // always is.
    if (!a || a->IsTopRoot())
        return false;
    if (!b || b->IsTopRoot())
        return true;
    return a->file == b->file;
}

bool CBMDBTree::IsInCurrentFile(const CBMFolderNode* item) const
{
    return item && !item->IsTopRoot() && m_nCurIndex >= 0 && GetFileIndex(item) == m_nCurIndex;
}

bool CBMDBTree::EnsureCurrentConnection()
{
    const DBTreeFile* file = GetCurFile();
    return file && EnsureConnection(file->handle);
}

CNXDBConnect* CBMDBTree::EnsureConnection(quint64 handle)
{
    DBTreeFile* file = FindFile(handle);
    if (!file)
        return nullptr;
    // An open connection is used as it is; a closed one is opened again with the document
    // password. Null when neither works.
    if (file->connection->IsOpen() ||
        file->connection->OpenJet(file->path, QString(), GetDocumentDatabasePassword()))
        return file->connection.get();
    return nullptr;
}

bool CBMDBTree::Refuse()
{
    // Used for edits outside the current file and for drops that are not allowed.
    Beep();
    return false;
}

void CBMDBTree::ShowSelection()
{
    if (m_pHooks)
        m_pHooks->ShowSelection(m_pSelected);
}

bool CBMDBTree::SwitchToFileOf(const CBMFolderNode* item)
{
    const int index = GetFileIndex(item);
    if (index < 0)
        return false;
    // Each file keeps its own connection: switching only names another file current.
    m_nCurIndex = index;
    return EnsureCurrentConnection();
}

void CBMDBTree::SelectionChanged(CBMFolderNode* item, bool byHistory)
{
    CBMFolderNode* old = m_pSelected;
    m_pSelected = item;
    // The file changes only when moving into a different file or out of no selection; selecting
    // the top root keeps the current file.
    if (item && !item->IsTopRoot() && (!old || !IsSameFile(old, item)))
        SwitchToFileOf(item);

    // -1 for file roots and the top root.
    m_nSelectedFolderId = item && item->IsFolder() ? item->typeId : -1;
    // Steps taken through the history add no entry, so stepping back does not grow it.
    if (item && item->IsFolder() && !byHistory)
        m_history.Add(item, item->name);
    if (m_pHooks)
        m_pHooks->OnFolderSelected(m_nSelectedFolderId);
}

bool CBMDBTree::HasSelection() const
{
    return m_pSelected && !m_pSelected->IsTopRoot();
}

bool CBMDBTree::IsFolderSelected() const
{
    return m_pSelected && m_pSelected->IsFolder();
}

bool CBMDBTree::IsFileRootSelected() const
{
    return m_pSelected && m_pSelected->IsFileRoot();
}

CBMFolderNode* CBMDBTree::InsertFolderItem(const QString& name, int typeId, CBMFolderNode* parent)
{
    // Folders hang only under a file root or another folder.
    if (!parent || parent->IsTopRoot())
        return nullptr;
    return m_tree.AddFolder(parent, typeId, name);
}

bool CBMDBTree::UpdateFolderRow(int id, const QString& name, int newParentId)
{
    DBTreeFile* file = GetCurFile();
    if (!file) {
        ShowError(kFailedName);
        return false;
    }
    return UpdateFolderRow(*file, id, name, newParentId);
}

bool CBMDBTree::UpdateFolderRow(DBTreeFile& file, int id, const QString& name, int newParentId)
{
    // One pass each: a name such as "50%1" must not be taken for a placeholder.
    const QString sql =
        newParentId == -1
            ? QStringLiteral("update %1 set %2 = '%3' where %4 = %5")
                  .arg(file.folderTable, file.nameColumn, Quoted(name), file.idColumn, QString::number(id))
            : QStringLiteral("update %1 set %2 = '%3', %4 = %5 where %6 = %7")
                  .arg(file.folderTable, file.nameColumn, Quoted(name), file.parentColumn,
                       QString::number(newParentId), file.idColumn, QString::number(id));
    CNXDBRecordset recordset(file.connection.get());
    // Open runs the update statement; its result is the write's success.
    const bool ok = recordset.Open(sql);
    if (!ok)
        ShowError(kFailedName);
    return ok;
}

void CBMDBTree::ShowItemName(CBMFolderNode* item, const QString& name)
{
    if (item && !item->IsTopRoot())
        m_tree.Rename(item, name);
}

// Reports nothing itself; each caller decides the message.
bool CBMDBTree::DeleteRow(DBTreeFile& file, int id)
{
    CNXDBRecordset recordset(file.connection.get());
    return recordset.Open(QStringLiteral("delete from %1 where %2 = %3")
                              .arg(file.folderTable, file.idColumn, QString::number(id)));
}

bool CBMDBTree::DeleteFolderRow(int id)
{
    DBTreeFile* file = GetCurFile();
    const bool ok = file && DeleteRow(*file, id);
    // The message is the same one renames use.
    if (!ok)
        ShowError(kFailedName);
    return ok;
}

bool CBMDBTree::UpdateFileField(const QString& column, const QString& value, bool quoted, bool quiet)
{
    const DBTreeFile* file = GetCurFile();
    return UpdateFileField(file ? file->handle : 0, column, value, quoted, quiet);
}

bool CBMDBTree::UpdateFileField(quint64 handle, const QString& column, const QString& value, bool quoted,
                                bool quiet)
{
    // quoted puts the value between quotes after escaping it; otherwise it goes in as raw SQL
    // text, as numbers do. kt_file's row is the one with file_id 1.
    const QString sql =
        quoted ? QStringLiteral("update kt_file set %1 = '%2' where file_id = 1").arg(column, Quoted(value))
               : QStringLiteral("update kt_file set %1 = %2 where file_id = 1").arg(column, value);
    const DBTreeFile* file = FindFile(handle);
    CNXDBRecordset recordset(file ? file->connection.get() : nullptr);
    // An unknown handle fails without opening anything, and the error shows unless quiet is set.
    const bool ok = file && recordset.Open(sql);
    if (!ok && !quiet)
        ShowError(kFailedFileProperty);
    return ok;
}

bool CBMDBTree::RenameItem(CBMFolderNode* item, const QString& text)
{
    if (!item || item->IsTopRoot())
        return false;
    // Edits are taken in the current file only, where the gate and the kept state were asked.
    if (!IsInCurrentFile(item))
        return Refuse();
    // Refused as the folder sheet refuses it; the file root's title may be empty.
    if (const QString refusal = item->IsFolder() ? kestro::CheckFolderName(text) : QString();
        !refusal.isEmpty()) {
        ShowError(refusal);
        // Showing the stored name again drops the editor's text.
        m_tree.Rename(item, item->name);
        return false;
    }
    // The file is named before the gate can wait; the item is used again only while it is open.
    const SFileRef ref = FileRefOf(item);
    // The gate is asked first; the entry is then found again by the kept handle, because the file
    // may have closed while it waited.
    const bool allowed = !m_pHooks || m_pHooks->AllowChange();
    DBTreeFile* file = FindFile(ref.handle);
    if (!file) {
        ShowError(kestro::FileClosedText());
        return false;
    }
    if (!allowed || !EnsureConnection(ref.handle)) {
        m_tree.Rename(item, item->name); // the editor's text goes, the name stays
        return false;
    }
    bool ok = false;
    if (item->IsFolder()) {
        ok = UpdateFolderRow(*file, item->typeId, text, -1);
        if (ok) {
            m_tree.Rename(item, text);
        } else {
            // On a failed write the tree shows the name read back from the file.
            m_tree.Rename(item, GetFieldByKey(file->connection.get(), file->folderTable, file->idColumn,
                                              file->nameColumn, item->typeId));
        }
    } else {
        ok = UpdateFileField(ref.handle, QStringLiteral("file_title"), text, true);
        // A file root's title goes to kt_file; on failure the stored title is shown again.
        ShowFileTitle(ref.handle, ok ? text : ReadFileText(*file, QStringLiteral("file_title")));
    }
    return ok;
}

bool CBMDBTree::DeleteFolderTree(CBMFolderNode* item)
{
    if (!item || !item->IsFolder())
        return false;
    if (!IsInCurrentFile(item))
        return Refuse();
    DBTreeFile* file = GetCurFile();
    CNXDBConnect* connection = EnsureConnection(file->handle);
    if (!connection)
        return false;
    std::vector<CBMFolderNode*> subtree;
    CBMFolderTree::CollectSubtree(item, subtree);
    // A clipboard monitor aimed at a folder that goes would fill rows no view shows: it goes off.
    const bool monitorInside = std::any_of(subtree.begin(), subtree.end(), [file](const CBMFolderNode* node) {
        // Folder identifiers are compared within this file only.
        return node->typeId == file->monitorFolder;
    });

    // All of it or nothing: a half-done delete would leave bookmarks and subfolders orphaned.
    const bool ok = kestro::InOneTransaction(
        connection,
        [&] {
            for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
                // Each folder's contents go through the hook before its own row is deleted; any
                // false ends the work with false.
                if ((m_pHooks && !m_pHooks->DeleteFolderContents(*connection, (*it)->typeId)) ||
                    !DeleteRow(*file, (*it)->typeId))
                    return false;
            }
            CNXDBRecordset recordset(connection);
            return !monitorInside || recordset.Open(QStringLiteral(
                                         "update kt_file set monitor_type_id = 0, enable_monitor_cb = 'N'"));
        },
        nullptr);
    if (!ok) {
        ShowError(kFailedName);
        return false;
    }
    // The kept monitor state changes only after the file has taken the delete.
    if (monitorInside) {
        file->monitor = false;
        file->monitorFolder = 0;
    }
    // The tree follows only once the file has changed.
    RemoveSubtree(item);
    if (monitorInside && m_pHooks)
        m_pHooks->OnMonitorChanged(false);
    return true;
}

bool CBMDBTree::CanDropFolder(CBMFolderNode* item, CBMFolderNode* target) const
{
    if (!item || !item->IsFolder() || !target || target->IsTopRoot())
        return false;
    // Refused under itself or its own descendants, and onto its present parent, where nothing
    // would move.
    if (CBMFolderTree::IsAncestorOrSelf(item, target) || target == item->parent)
        return false;
    // Only within the current file: the row is written through the current file's connection.
    return item->file == target->file && GetFileIndex(item) == m_nCurIndex;
}

bool CBMDBTree::DropFolder(CBMFolderNode* item, CBMFolderNode* target)
{
    if (!CanDropFolder(item, target))
        return Refuse();
    // The gate may wait: the items are used again only while their file is still open.
    const quint64 file = item->file;
    if (m_pHooks && !m_pHooks->AllowChange())
        return false;
    // The file may have closed while the gate waited.
    if (!FindFile(file)) {
        ShowError(kestro::FileClosedText());
        return false;
    }
    return MoveItemTree(item, target);
}

bool CBMDBTree::MoveItemTree(CBMFolderNode* item, CBMFolderNode* newParent)
{
    if (!item || !item->IsFolder() || !newParent || newParent->IsTopRoot())
        return false;
    // Under itself the subtree would hang from nothing: the file would keep a cycle of parents
    // and the folders would never be shown again.
    if (CBMFolderTree::IsAncestorOrSelf(item, newParent) || item->file != newParent->file ||
        !IsInCurrentFile(item))
        return Refuse();
    DBTreeFile* file = GetCurFile();
    if (!EnsureConnection(file->handle))
        return false;
    // Only the moved folder's row changes; its subfolders keep their parent ids. The tree follows
    // only what the file took.
    if (!UpdateFolderRow(*file, item->typeId, item->name, newParent->IsFileRoot() ? 0 : newParent->typeId))
        return false;
    ShowItemMoved(item, newParent);
    return true;
}

void CBMDBTree::ShowFileTitle(quint64 file, const QString& title)
{
    // Every root tagged with the handle is renamed.
    for (const auto& root : m_tree.GetTopRoot()->children) {
        if (root->file == file)
            m_tree.Rename(root.get(), kestro::FileRootCaption(title));
    }
}

void CBMDBTree::ShowItemMoved(CBMFolderNode* item, CBMFolderNode* newParent)
{
    // Nothing moves when the item is already under newParent.
    if (!item || !item->IsFolder() || !newParent || newParent->IsTopRoot() || item->parent == newParent)
        return;
    m_tree.MoveSorted(item, newParent);
    ShowSelection(); // taking the row out may have moved the view's current item
}

void CBMDBTree::ForgetSubtree(CBMFolderNode* item)
{
    // Every node of the subtree leaves the history, and the selection is cleared when it lies
    // inside, before the nodes leave the tree.
    std::vector<CBMFolderNode*> nodes;
    CBMFolderTree::CollectSubtree(item, nodes);
    m_history.Forget(nodes);
    for (CBMFolderNode* node : nodes) {
        if (node == m_pSelected) {
            m_pSelected = nullptr;
            m_nSelectedFolderId = -1;
        }
    }
}

void CBMDBTree::DeleteItemTree(CBMFolderNode* item)
{
    if (!item || !item->IsFolder())
        return;
    RemoveSubtree(item);
}

// The previous sibling, else the next one, else null. Example with siblings [A, B, C]: B gives A,
// A gives B, and a lone child gives null.
CBMFolderNode* CBMDBTree::NeighbourOf(CBMFolderNode* node)
{
    if (!node || !node->parent)
        return nullptr;
    const int row = node->Row();
    const auto& siblings = node->parent->children;
    if (row > 0)
        return siblings[static_cast<size_t>(row - 1)].get();
    return siblings.size() > 1 ? siblings[1].get() : nullptr;
}

void CBMDBTree::RemoveSubtree(CBMFolderNode* item)
{
    const bool selectionInside = CBMFolderTree::IsAncestorOrSelf(item, m_pSelected);
    CBMFolderNode* successor = NeighbourOf(item);
    // With no sibling, the selection falls back to the parent.
    if (!successor)
        successor = item->parent;
    ForgetSubtree(item);
    m_tree.Remove(item);
    if (selectionInside)
        SelectionChanged(successor);
    // Shown even when the selection did not change, since the view's rows have changed.
    ShowSelection();
}

CBMFolderNode* CBMDBTree::FindFolderItem(int typeId, bool forward, CBMFolderNode* start) const
{
    // With no start, the search begins at the selected item's file root.
    if (!start)
        start = CBMFolderTree::FileRootOf(m_pSelected);
    if (!start)
        return nullptr;
    // Forward wraps to the selection's file root; backward wraps to the last node of the whole
    // tree.
    CBMFolderNode* wrapTo =
        forward ? CBMFolderTree::FileRootOf(m_pSelected) : CBMFolderTree::LastDescendant(m_tree.GetTopRoot());
    const quint64 file = start->file;
    int wraps = 0;
    CBMFolderNode* node = start;
    while (true) {
        node = forward ? CBMFolderTree::NextPreOrder(node) : CBMFolderTree::PreviousPreOrder(node);
        if (!node) {
            // Off the end: wrap once; a second time means the start is not on the way round.
            if (++wraps > 1 || !wrapTo)
                return nullptr;
            node = wrapTo;
        }
        // Back at the start means a full round without a match.
        if (node == start)
            return nullptr;
        // Identifiers repeat between files: only folders of the start item's file can match.
        if (node->IsFolder() && node->typeId == typeId && node->file == file)
            return node;
    }
}

QString CBMDBTree::GetItemPath(CBMFolderNode* item) const
{
    if (!item)
        item = m_pSelected;
    if (!item)
        return {};
    // The top root has no path in m_tree.
    if (item->IsTopRoot())
        return kTopRootPath;
    return m_tree.GetPath(item);
}

CBMFolderNode* CBMDBTree::GetParentFolder() const
{
    // Null when there is no selection or it has no parent.
    return m_pSelected && m_pSelected->parent ? m_pSelected->parent : nullptr;
}

CBMFolderNode* CBMDBTree::GetFileRoot() const
{
    return CBMFolderTree::FileRootOf(m_pSelected);
}

CBMFolderNode* CBMDBTree::StepHistory(bool forward)
{
    return m_history.Step(forward);
}

CBMFolderNode* CBMDBTree::GetHistoryEntry(int index)
{
    return m_history.GetTreeItem(index);
}

// Handle 0 counts in the current file. Any failure gives 0, the same as an empty table.
int CBMDBTree::CountOf(quint64 handle, const QString& sql, const QString& column)
{
    const DBTreeFile* file = FileOrCurrent(handle);
    if (!file)
        return 0;
    CNXDBRecordset recordset(file->connection.get());
    int count = 0;
    if (!recordset.Open(sql) || !recordset.GetFieldInt(column, count))
        return 0;
    return count;
}

int CBMDBTree::CountFolders(quint64 file)
{
    return CountOf(file, QStringLiteral("select count(*) as TCount from kt_type"), QStringLiteral("TCount"));
}

int CBMDBTree::CountUrls(quint64 file)
{
    return CountOf(file, QStringLiteral("select count(*) as UCount from kt_url"), QStringLiteral("UCount"));
}

int CBMDBTree::CountValidUrls(quint64 file)
{
    // The tabs in the SQL are only whitespace.
    return CountOf(file, QStringLiteral("select count(*) as UCount from kt_url \t\twhere url_isvalid = 'Y'"),
                   QStringLiteral("UCount"));
}

int CBMDBTree::CountDuplicatedUrls(quint64 file)
{
    return CountOf(file,
                   QStringLiteral("select count(*) as UCount from kt_url \t\twhere url_isduplicated = 'Y'"),
                   QStringLiteral("UCount"));
}

int CBMDBTree::CountUpdatedUrls(quint64 file)
{
    return CountOf(file,
                   QStringLiteral("select count(*) as UCount from kt_url \t\twhere url_isupdated = 'Y'"),
                   QStringLiteral("UCount"));
}

bool CBMDBTree::SaveFileAs(const QString& newPath)
{
    // False when there is no current file.
    const DBTreeFile* file = GetCurFile();
    return file && SaveFileAs(file->handle, newPath);
}

bool CBMDBTree::SaveFileAs(quint64 handle, const QString& newPath, QString* error)
{
    DBTreeFile* file = FindFile(handle);
    if (!file || newPath.isEmpty())
        return false;
    if (QFileInfo::exists(newPath) && kestro::IsSameFile(newPath, file->path))
        return EnsureConnection(handle) != nullptr; // already there
    // Never a file that is open here, whose connection would go on with the old pages, nor one
    // SQLite keeps beside an open document, which it would replay or delete.
    if (HoldsFile(newPath))
        return false;
    if (QFileInfo::exists(newPath)) {
        if (!m_pQuestions || !m_pQuestions->ConfirmOverwrite(newPath))
            return false;
        // The question waited: the file may have left the list meanwhile.
        file = FindFile(handle);
        if (!file)
            return false;
    }
    if (!EnsureConnection(handle))
        return false;
    // Fetched only now, after the question could have waited: the copy is made from this file.
    const std::shared_ptr<CNXDBConnect> connection = file->connection;
    // Users let go of the file before the copy is made.
    ReleaseFileUsers(file->path);
    // The path moves to the copy only once the copy is complete and opens as a document.
    if (!connection->CopyDatabaseTo(newPath)) {
        if (error)
            *error = connection->GetLastError().trimmed();
        return false;
    }
    const QString oldPath = file->path;
    // The entry names the copy before the copy is opened; if the copy does not open, the old path
    // is restored and reopened, and the result is false.
    file->path = newPath;
    if (connection->OpenJet(newPath, QString(), GetDocumentDatabasePassword()))
        return true;
    if (error)
        *error = connection->GetLastError().trimmed();
    file->path = oldPath;
    connection->OpenJet(oldPath, QString(), GetDocumentDatabasePassword());
    return false;
}
