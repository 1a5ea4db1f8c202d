#include "store/FolderCommands.h"

#include "foundation/db/NXDBRecord.h"
#include "foundation/util/UrlDataSource.h"
#include "store/BMDBTree.h"
#include "store/CommandQuestions.h"
#include "store/FileGuards.h"
#include "store/TypePropData.h"
#include "store/UrlStore.h"

#include "foundation/db/NXDBConnect.h"

namespace {

const QString kFailedAddFolder = QStringLiteral("Failed to add new fodler!");
const QString kFailedUpdateRecord = QStringLiteral("Failed to update record!");

} // namespace

CFolderCommands::CFolderCommands(CBMDBTree& tree, CFileGuards& guards, ICommandQuestions* questions)
    : m_tree(tree), m_guards(guards), m_pQuestions(questions)
{
}

CBMFolderNode* CFolderCommands::SelectedFolder() const
{
    CBMFolderNode* selected = m_tree.GetSelectedItem();
    return m_pQuestions && selected && selected->IsFolder() && m_tree.IsInCurrentFile(selected) ? selected
                                                                                                : nullptr;
}

CBMFolderNode* CFolderCommands::ParentItemFor(CBMFolderNode* item, int parentId) const
{
    CBMFolderNode* root = m_tree.GetFileRootItem(item);
    if (!root)
        return nullptr;
    return parentId == 0 ? root : m_tree.FindFolderItem(parentId, true, root);
}

CBMFolderNode* CFolderCommands::AddFolder(const QString& name, CBMFolderNode* parent, QString* error)
{
    const auto refuse = [error](const QString& reason) -> CBMFolderNode* {
        if (error)
            *error = reason;
        return nullptr;
    };
    // The parent's own file, whichever is current now.
    const SFileRef ref = m_tree.FileRefOf(parent);
    if (!parent || !(parent->IsFolder() || parent->IsFileRoot()) || ref.IsNone())
        return refuse(QStringLiteral("the parent is not a folder or the root of an open file"));
    CNXDBConnect* connection = m_tree.EnsureConnection(ref.handle);
    if (!connection)
        return refuse(ref.Lock() ? ref.Lock()->GetLastError() : kestro::FileClosedText());
    const DBTreeFile* file = m_tree.FindFile(ref.handle);
    CNXDBRecord row;
    const bool saved = row.Open(file->folderTable, file->idColumn, -1, connection) &&
                       row.SetString(file->nameColumn, name) &&
                       row.SetInt(file->parentColumn, parent->IsFileRoot() ? 0 : parent->typeId) &&
                       row.Save();
    if (!saved) {
        if (error)
            return refuse(row.GetLastError());
        m_tree.ShowError(kFailedAddFolder);
        return nullptr;
    }
    CBMFolderNode* item = m_tree.InsertFolderItem(name, row.GetKey(), parent);
    if (!item)
        return refuse(QStringLiteral("the folder could not be shown in the tree"));
    if (!error)
        m_guards.IncrementModifyTimes(ref, 1);
    return item;
}

CNXDBConnect* CFolderCommands::StillOpen(const SFileRef& ref) const
{
    if (!m_tree.FindFile(ref.handle)) {
        m_tree.ShowError(kestro::FileClosedText());
        return nullptr;
    }
    return m_tree.EnsureConnection(ref.handle);
}

CBMFolderNode* CFolderCommands::NewFolder()
{
    CBMFolderNode* selected = m_tree.GetSelectedItem();
    if (!m_pQuestions || !selected || selected->IsTopRoot() || !m_tree.IsInCurrentFile(selected))
        return nullptr;
    // Named before anything can wait; every write below goes to this file.
    const SFileRef ref = m_tree.FileRefOf(selected);
    if (!m_guards.CheckModifyPassword(ref))
        return nullptr;
    CNXDBConnect* connection = StillOpen(ref);
    if (!connection)
        return nullptr;
    const DBTreeFile* file = m_tree.FindFile(ref.handle);
    const int parentId = selected->IsFileRoot() ? 0 : selected->typeId;
    CNXDBRecord row;
    if (!row.Open(file->folderTable, file->idColumn, -1, connection) ||
        !row.SetInt(file->parentColumn, parentId)) {
        m_tree.ShowError(kFailedAddFolder);
        return nullptr;
    }
    SFolderSheetContext context;
    context.parentPath = m_tree.GetItemPath(selected);
    context.connection = connection;
    if (!m_pQuestions->EditFolderSheet(row, context))
        return nullptr;
    // The sheet waited: the row goes to its file only while that file is still open.
    if (!StillOpen(ref))
        return nullptr;
    file = m_tree.FindFile(ref.handle);

    int newParentId = parentId;
    row.GetInt(file->parentColumn, newParentId);
    // The row names its parent; a parent the tree does not show would hide the folder for good.
    CBMFolderNode* parent = newParentId == parentId ? selected : ParentItemFor(selected, newParentId);
    if (!parent) {
        m_tree.Beep();
        return nullptr;
    }
    if (!row.Save()) {
        m_tree.ShowError(kFailedAddFolder);
        return nullptr;
    }
    QString name;
    row.GetString(file->nameColumn, name);
    CBMFolderNode* item = m_tree.InsertFolderItem(name, row.GetKey(), parent);
    if (item)
        m_guards.IncrementModifyTimes(ref, 1);
    return item;
}

bool CFolderCommands::EditFolderProperties()
{
    CBMFolderNode* selected = SelectedFolder();
    if (!selected)
        return false;
    const SFileRef ref = m_tree.FileRefOf(selected);
    if (!m_guards.CheckModifyPassword(ref))
        return false;
    CNXDBConnect* connection = StillOpen(ref);
    if (!connection)
        return false;
    const DBTreeFile* file = m_tree.FindFile(ref.handle);
    CNXDBRecord row;
    if (!row.Open(file->folderTable, file->idColumn, selected->typeId, connection)) {
        m_tree.ShowError(kFailedUpdateRecord);
        return false;
    }
    int oldParentId = 0;
    row.GetInt(file->parentColumn, oldParentId);
    SFolderSheetContext context;
    context.existing = true;
    context.typeId = selected->typeId;
    context.parentPath = m_tree.GetItemPath(selected->parent);
    context.subtree = kestro::FolderSubtreeIds(selected);
    context.connection = connection;
    if (!m_pQuestions->EditFolderSheet(row, context))
        return false;
    if (!StillOpen(ref))
        return false;
    file = m_tree.FindFile(ref.handle);

    int newParentId = oldParentId;
    row.GetInt(file->parentColumn, newParentId);
    CBMFolderNode* newParent = nullptr;
    if (newParentId != oldParentId) {
        // Refused before the row is written: under itself the folder would hang from nothing,
        // and under a parent the tree does not show it would vanish.
        newParent = kestro::IsRefusedParent(context.subtree, newParentId)
                        ? nullptr
                        : ParentItemFor(selected, newParentId);
        if (!newParent) {
            m_tree.Beep();
            return false;
        }
    }
    if (!row.Save()) {
        m_tree.ShowError(kFailedUpdateRecord);
        return false;
    }
    QString name;
    row.GetString(file->nameColumn, name);
    m_tree.ShowItemName(selected, name);
    // The row's save above wrote the new parent too; the tree only follows it.
    if (newParent)
        m_tree.ShowItemMoved(selected, newParent);
    m_guards.IncrementModifyTimes(ref, 1);
    return true;
}

bool CFolderCommands::DeleteSelectedFolder()
{
    CBMFolderNode* selected = SelectedFolder();
    if (!selected)
        return false;
    const SFileRef ref = m_tree.FileRefOf(selected);
    if (!m_guards.CheckModifyPassword(ref) || !m_pQuestions->ConfirmDeleteFolder())
        return false;
    // The question waited; the delete goes only to the folder's own file, still open and current.
    if (!StillOpen(ref) || m_tree.GetCurFileRef() != ref)
        return false;
    // The subfolders and every folder's bookmarks go with it in one transaction, or nothing goes.
    const bool ok = m_tree.DeleteFolderTree(selected);
    m_guards.IncrementModifyTimes(ref, 1);
    return ok;
}

bool CFolderCommands::MoveSelectedFolder()
{
    CBMFolderNode* selected = SelectedFolder();
    if (!selected)
        return false;
    const SFileRef ref = m_tree.FileRefOf(selected);
    if (!m_guards.CheckModifyPassword(ref))
        return false;
    CNXDBConnect* connection = StillOpen(ref);
    const int preset = selected->parent && selected->parent->IsFolder() ? selected->parent->typeId : 0;
    int chosen = 0;
    const bool answered = m_pQuestions->ChooseFolder(connection, preset, selected->typeId, &chosen);
    // The chooser waited: the chosen id is one of this file's, applied only to it.
    if (!StillOpen(ref))
        return false;
    if (answered) {
        CBMFolderNode* target = ParentItemFor(selected, chosen);
        if (!target || kestro::IsRefusedParent(kestro::FolderSubtreeIds(selected), chosen) ||
            target == selected->parent || m_tree.GetCurFileRef() != ref)
            m_tree.Beep();
        else
            m_tree.MoveItemTree(selected, target);
    }
    m_guards.IncrementModifyTimes(ref, 1); // also after Cancel or a refusal
    return true;
}

bool CFolderCommands::DeleteFolderUrls(CNXDBConnect& connection, int typeId)
{
    return kestro::DeleteFolderUrls(&connection, typeId, nullptr);
}

int CFolderCommands::DropUrls(CBMFolderNode* target, const QByteArray& dragData, const SFileRef& source)
{
    const std::optional<QList<quint32>> ids = DecodeUrlDragData(dragData);
    if (!ids || ids->isEmpty() || !target || !target->IsFolder() || !m_tree.IsInCurrentFile(target))
        return 0;
    // The ids are the source list's: they name rows of its file only.
    const SFileRef ref = m_tree.FileRefOf(target);
    if (ref != source) {
        m_tree.Beep();
        return 0;
    }
    if (!m_guards.CheckModifyPassword(ref))
        return 0;
    CNXDBConnect* connection = StillOpen(ref);
    if (!connection)
        return 0;
    // One transaction, and only the folder column: the check thread may be writing the rows'
    // other columns meanwhile. Rows deleted since the drag began are simply not moved.
    const QList<qint64> rows(ids->begin(), ids->end());
    int moved = 0;
    if (!kestro::MoveUrls(connection, rows, target->typeId, &moved, nullptr) && moved == 0) {
        m_tree.ShowError(kFailedUpdateRecord);
        return 0;
    }
    // One for each bookmark moved and one for the drop, in one statement.
    m_guards.IncrementModifyTimes(ref, moved + 1);
    return moved;
}
