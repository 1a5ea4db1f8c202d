#pragma once
// What the file and folder commands ask the user, beyond the folder tree's own questions. The
// folder view answers with its dialogs and sheets; tests answer with fakes.

#include "store/FilePropData.h"

#include <QSet>
#include <QString>

class CNXDBConnect;
class CNXDBRecord;

// What the file sheet shows besides the kt_file row, and its read-only box.
struct SFileSheetFacts
{
    QString path;
    QString fileName;
    QString created;      // "%Y-%m-%d %H:%M:%S"
    QString lastAccess;   // the same form
    QString lastModified; // the same form
    QString sizeText;     // "3 KB  (3,072 Bytes)"
    SFileCounts counts;
    bool readOnly = false; // in: the file's attribute; out: the box as the user left it
};

// How the folder sheet opens.
struct SFolderSheetContext
{
    bool existing = false;              // false: a new folder, for which the sheet loads the saved defaults
    int typeId = -1;                    // the edited folder's id; -1 for a new one
    QString parentPath;                 // the parent's display path
    QSet<int> subtree;                  // the edited folder and its subfolders: none may become its parent
    CNXDBConnect* connection = nullptr; // the folder's file, whose folders the sheet's chooser shows
};

class ICommandQuestions
{
public:
    virtual ~ICommandQuestions() = default;
    // The password dialog in enter mode against the stored digest; false on Cancel.
    virtual bool AskModifyPassword(const QString& storedDigest) = 0;
    // "Are you sure to delete the selected folder?"
    virtual bool ConfirmDeleteFolder() = 0;
    // The folder sheet over a kt_type row (a new one has no key yet): on OK the row holds what
    // the user set, name and parent included; false on Cancel, with the row as it was.
    virtual bool EditFolderSheet(CNXDBRecord& row, const SFolderSheetContext& context) = 0;
    // The file sheet over the kt_file row and the facts; on OK the row and facts.readOnly hold
    // what the user set.
    virtual bool EditFileSheet(CNXDBRecord& row, SFileSheetFacts& facts) = 0;
    // The folder chooser over the connection's folders; chosen gets a type_id, 0 for the file root.
    virtual bool ChooseFolder(CNXDBConnect* connection, int preset, int excluded, int* chosen) = 0;
    // A mail with this file as its one attachment, which the user addresses in the mail client.
    virtual void SendFileByMail(const QString& path) = 0;
    // The URL sync sheet; false while there is none to show.
    virtual bool ShowSyncSheet() { return false; }
};
