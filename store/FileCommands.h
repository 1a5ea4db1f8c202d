#pragma once
// The commands on the current document file: File Property, Close file and Send. They work on
// the folder tree's open files and ask the user only through the questions interface, so the
// main frame and the tests use them without the tree view.

#include <QString>
#include <QTemporaryDir>

#include <memory>

class CBMDBTree;
class CFileGuards;
class ICommandQuestions;

class CFileCommands final
{
public:
    CFileCommands(CBMDBTree& tree, CFileGuards& guards, ICommandQuestions* questions);
    ~CFileCommands();

    // The user name written as last_modifier when a writable file closes.
    void SetUserName(const QString& name) { m_strUserName = name; }

    bool EditFileProperties();
    // Closes the current file; true when the connection is open on the file that became current
    // (or no file is left).
    bool CloseFile();
    // Mails a consistent copy of the current file (never the live file, which may be mid-write).
    bool SendFileByMail();
    // False while there is no sync sheet to show.
    bool ShowSyncDialog();

    // "3 KB  (3,072 Bytes)" for 3072 bytes.
    static QString SizeText(qint64 bytes);

private:
    CBMDBTree& m_tree;
    CFileGuards& m_guards;
    ICommandQuestions* m_pQuestions = nullptr; // not owned
    QString m_strUserName;
    // The mailed copies: the mail client reads them after the compose window opens, so they stay
    // until the program ends.
    std::unique_ptr<QTemporaryDir> m_pMailDir;
};
