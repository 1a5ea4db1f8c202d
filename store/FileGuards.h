#pragma once
// The guards of the current document file: the modify-password gate, the modify counter and the
// read-only state. The read-only state is kept in the file's entry from the file's permissions
// and refreshed only when it can change, so asking for it costs nothing.

#include "store/DBTreeFile.h"

#include <QString>

class CBMDBTree;
class ICommandQuestions;

class CFileGuards final
{
public:
    enum class EAccess
    {
        Writable,
        ReadOnly,
        Missing
    };

    CFileGuards(CBMDBTree& tree, ICommandQuestions* questions) : m_tree(tree), m_pQuestions(questions) {}

    // True to go on: the file asks for no modify password, or it was given (once per open file).
    // The current file, or the file a command has named; false once that file has left the list.
    bool CheckModifyPassword();
    bool CheckModifyPassword(const SFileRef& file);
    // Adds count to the file's modify counter, in the file itself: the current one, or the file a
    // command has named (nothing once it has left the list).
    void IncrementModifyTimes(int count = 1);
    void IncrementModifyTimes(const SFileRef& file, int count);
    // The file itself already holds count more changes: the open file's entry counts them too.
    // False once that file has left the list.
    bool CountModifyTimes(const SFileRef& file, int count);
    // True when the current file may not be written (read-only, unavailable, or no file open).
    bool CheckReadOnly() const;
    // Reads the current file's state again; the result as CheckReadOnly. A file that is gone, or
    // whose connection cannot be opened, is unavailable and read-only until it opens again.
    bool RefreshReadOnly();
    bool RefreshReadOnly(const SFileRef& file);
    // Sets or clears the file's read-only attribute (the current file's, or the named one's);
    // shows "Unable to write read-only file property!" when that is refused.
    bool SetReadOnlyAttribute(bool readOnly);
    bool SetReadOnlyAttribute(const SFileRef& file, bool readOnly);

    // The write permission of a file for this user.
    static EAccess ReadAccess(const QString& path);
    // Setting takes every write bit and keeps them in takenBits (when given); clearing gives back
    // the kept bits, or the owner's alone when none are kept.
    static bool WriteReadOnlyAttribute(const QString& path, bool readOnly, unsigned* takenBits = nullptr);

private:
    CBMDBTree& m_tree;
    ICommandQuestions* m_pQuestions = nullptr; // not owned
};
