#pragma once

#include <QString>

#include <memory>

class CNXDBConnect;

// One open document file of the folder tree. It owns its connection for as long as it is open;
// every write to the file goes through that connection.
struct DBTreeFile
{
    quint64 handle = 0; // stable identity of this entry; file roots refer to it
    QString path;
    QString folderTable = QStringLiteral("kt_type");
    QString idColumn = QStringLiteral("type_id");
    QString nameColumn = QStringLiteral("type_name");
    QString parentColumn = QStringLiteral("parent_id");
    QString stateColumn = QStringLiteral("edit_flag");
    bool readOnly = false;    // the file may not be written: its permissions say so, or it is unavailable
    bool unavailable = false; // the file is gone or its connection cannot be opened
    int modifyTimes = 0;
    // The write bits that setting the read-only attribute took here; clearing it gives them back.
    unsigned takenWriteBits = 0;
    QString pendingModifyPassword; // digest; emptied once the modify gate accepted the password
    bool monitor = false;
    int monitorFolder = -1;
    // Shared only so that a command can hold it weakly (SFileRef); the entry is its one owner.
    std::shared_ptr<CNXDBConnect> connection;
};

// What a command keeps of the file it acts on, taken before anything can wait (a question, a
// chooser, a password box, a progress dialog): the entry's handle and a weak hold on its
// connection, which lapses once the file has left the list.
struct SFileRef
{
    quint64 handle = 0; // 0: no file
    std::weak_ptr<CNXDBConnect> connection;

    // The file's connection while the file is still open here; none once it has left the list.
    // Opened or not: an unavailable file keeps a closed one.
    std::shared_ptr<CNXDBConnect> Lock() const { return handle ? connection.lock() : nullptr; }
    bool IsNone() const { return handle == 0; }
    bool operator==(const SFileRef& other) const { return handle == other.handle; }
};

namespace kestro {

// The caption of a file's root, in the tree and in every folder chooser: its title.
inline QString FileRootCaption(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("Untitled file") : title;
}

// What a command says when the file it was started on has been closed before it could write.
inline QString FileClosedText()
{
    return QStringLiteral("The document file was closed before the change could be written; nothing was "
                          "written.");
}

// What a command that would change a file says when the file turns out to be read-only.
inline QString FileReadOnlyText()
{
    return QStringLiteral("The document file is read-only; nothing was changed.");
}

} // namespace kestro
