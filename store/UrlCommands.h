#pragma once
// The URL list's commands on bookmarks: add (also in bulk for the importers), new and edit through
// the bookmark sheet, delete, move and copy to a folder, and the clipboard copies. They work on
// ids handed in by the list and reach the folder tree and the user only through two interfaces,
// so tests drive them without widgets.

#include "store/DBTreeFile.h"
#include "store/FolderChooser.h"
#include "store/UrlPropData.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CNXDBConnect;
class CSettingsStore;
class CUrlAddBatch;

// What the commands need of the folder tree view.
class IUrlListHost
{
public:
    virtual ~IUrlListHost() = default;
    // The tree's current file (none when no file is open), the selected folder's id (<= 0 for
    // none) and the selected item's display path.
    virtual SFileRef GetCurFile() = 0;
    virtual int GetCurFolderId() = 0;
    virtual QString GetCurItemPath() = 0;
    // The modify-password gate of a file: true to go on.
    virtual bool CheckModifyPassword(const SFileRef& file) = 0;
    // Raises the modify counter of the file by k; nothing once it has left the list.
    virtual void IncrementModifyTimes(int k, const SFileRef& file) = 0;
    // The file's counter already rose by k in the command's own transaction: the open file
    // counts them too, and nothing more is written.
    virtual void CountModifyTimes(int k, const SFileRef& file) = 0;
};

// What the commands ask of the user.
class IUrlListUi
{
public:
    virtual ~IUrlListUi() = default;
    virtual bool AskYesNo(const QString& text, const QString& caption) = 0;
    // The error box (caption "error").
    virtual void ShowError(const QString& text) = 0;
    // The chooser over the folders of the file at connection.
    virtual bool ChooseFolder(CNXDBConnect* connection, SFolderChoice& choice) = 0;
    // The bookmark sheet over data, modal, its folder chooser on connection; true after "&Ok". A
    // new bookmark's sheet starts from the saved defaults.
    virtual bool RunUrlSheet(CNXDBConnect* connection, UrlPropData& data, bool editExisting) = 0;
    // Replaces the clipboard with bytes under a format (CF_TEXT or the "HTML Format" id).
    virtual void PutOnClipboard(const QByteArray& bytes, quint32 format) = 0;
    // The URL status dialog over the three flags, modal; true after "&Ok", with the flags set.
    virtual bool RunUrlStatusDialog(bool* valid, bool* duplicated, bool* updated) = 0;
};

class CUrlCommands final
{
public:
    // Not owned; all three must outlive the commands.
    CUrlCommands(IUrlListHost& host, IUrlListUi& ui, CSettingsStore& settings);
    ~CUrlCommands();
    CUrlCommands(const CUrlCommands&) = delete;
    CUrlCommands& operator=(const CUrlCommands&) = delete;

    // Reloads the list after a change; none leaves the list as it is.
    void SetRefresh(std::function<bool()> refresh) { m_refresh = std::move(refresh); }

    // Adds one bookmark to a folder of the current file with the saved defaults; no dialog, no
    // gate, no reload. Without a note the table's default note applies.
    bool AddUrl(const QString& name, const QString& address, long folderId, const QString* note = nullptr);
    // Between these, adds to the file current at the start run in one transaction with the
    // defaults read once, and the counter is raised once at the end by the number stored. Only
    // the first failure of a batch is shown; once the file has dropped the transaction, the rest
    // of the batch fails. End commits; false when the commit failed (nothing of the batch is then
    // stored).
    // The page of the preview as a bookmark (its address as its name too) in the folder selected
    // in the tree, through that file's gate; the list reloads.
    bool AddPageToCurFolder(const QString& address);
    void BeginAddBatch();
    bool EndAddBatch();
    bool InAddBatch() const { return m_pBatch != nullptr; }

    void NewBookmark();
    // The commands on the list's rows name the list's file (file, a copy the command keeps
    // whatever the list shows meanwhile): what they write goes there, and nowhere once it has
    // left the list.
    // The sheet over the bookmark urlId.
    void EditUrlProperties(SFileRef file, long urlId);

    // The modify-password gate of the file, for a change made outside these commands (a rename
    // in the list).
    bool AllowChange(const SFileRef& file);

    bool DeleteUrls(SFileRef file, const QList<qint64>& ids);
    bool DeleteFolderUrls(SFileRef file, long folderId);
    // Move To Folder and Copy To Folder: the chooser, then MoveOrCopyUrls. listFolder is the
    // folder the list shows, which cannot be chosen.
    bool MoveOrCopySelected(SFileRef file, const QList<qint64>& ids, long listFolder, bool move);
    bool MoveOrCopyUrls(SFileRef file, const QList<qint64>& ids, long folderId, bool move);
    bool MoveOrCopyUrl(SFileRef file, long urlId, long folderId, bool move);

    void CopyUrlsAsText(SFileRef file, const QList<qint64>& ids);
    void CopyUrlsAsHtml(SFileRef file, const QList<qint64>& ids);

    // The status dialog preset from the first row, then its three flags on every row, in one
    // transaction.
    void EditUrlStatus(SFileRef file, const QList<qint64>& ids);
    // The whole current file: its invalid bookmarks deleted after a question, and the duplicate
    // marks set again. Both reload the list.
    bool DeleteInvalidUrls();
    bool ScanForDuplicates();

private:
    struct SBatch;
    // The file's connection (open or not) while the file is open here; false, having said so,
    // once it has left the list: then nothing is written.
    bool Held(const SFileRef& file, std::shared_ptr<CNXDBConnect>* connection);
    bool Reload();
    bool AddOne(const SFileRef& file, const QString& name, const QString& address, long folderId,
                const QString* note);

    IUrlListHost& m_host;
    IUrlListUi& m_ui;
    CSettingsStore& m_settings;
    std::function<bool()> m_refresh;
    std::unique_ptr<SBatch> m_pBatch;
};

// Adds in bulk for as long as it lives (BeginAddBatch / EndAddBatch).
class CAddUrlBatch final
{
public:
    explicit CAddUrlBatch(CUrlCommands& commands) : m_commands(commands) { m_commands.BeginAddBatch(); }
    ~CAddUrlBatch() { m_commands.EndAddBatch(); }
    CAddUrlBatch(const CAddUrlBatch&) = delete;
    CAddUrlBatch& operator=(const CAddUrlBatch&) = delete;

private:
    CUrlCommands& m_commands;
};
