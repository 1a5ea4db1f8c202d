#pragma once
// How a sheet asks the user for a folder of the current document file. The sheets only see this
// interface; the list and tree commands hand them a chooser over the tree's connection.

#include <QString>

class CNXDBConnect;
class QWidget;

struct SFolderChoice
{
    int current = 0;            // selected first
    int excluded = -1;          // may not be chosen; -1 leaves nothing out
    bool rootForbidden = false; // true: the file root may not be chosen
    // After a choice: the folder's type_id (0 for the file root) and its path, each folder
    // followed by a backslash.
    int chosen = 0;
    QString path;
};

class IFolderChooser
{
public:
    virtual ~IFolderChooser() = default;
    // False when the user cancelled; choice is then as it was.
    virtual bool Choose(SFolderChoice& choice) = 0;
};

// The folder chooser dialog on a document connection, the one the sheets, the folder commands and
// the list all use. Its root is captioned as the tree captions the file's root: by the title.
class CSelectTypeFolderChooser final : public IFolderChooser
{
public:
    // The connection (none when the document is closed) is not owned and must outlive the chooser.
    explicit CSelectTypeFolderChooser(CNXDBConnect* connection, QWidget* parent = nullptr)
        : m_pConnection(connection), m_pParent(parent)
    {
    }
    bool Choose(SFolderChoice& choice) override;

    // The caption of the file root: the file's title as it holds it now.
    static QString RootCaption(CNXDBConnect* connection);

private:
    CNXDBConnect* m_pConnection = nullptr; // not owned
    QWidget* m_pParent = nullptr;          // not owned
};
