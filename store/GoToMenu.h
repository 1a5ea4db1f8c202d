#pragma once
// The "Go to" popup of the main menu: Forward, Back, Parent Folder, File Folder and the folders
// of the navigation history, whose entries are rebuilt each time the popup opens. The main frame
// only places the menu; it may share the four command actions with its command table.

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class CBMDBTreeView;
class QAction;
class QMenu;

class CGoToMenu final : public QObject
{
    Q_OBJECT
public:
    enum Command
    {
        ID_FORWARD = 32820,
        ID_BACK = 32843,
        ID_PARENT_FOLDER = 32844,
        ID_FILE_FOLDER = 32845,
        ID_FIRST_ENTRY = 35000, // the history's entries, newest first, up to 35009
    };

    explicit CGoToMenu(CBMDBTreeView* view, QObject* parent = nullptr);
    ~CGoToMenu() override;

    QMenu* GetMenu() const { return m_pMenu.get(); }
    // One of the four commands; nullptr for any other id.
    QAction* GetAction(int id) const;
    // Rebuilds the history's entries and sets the commands' states.
    void UpdateMenu();
    // How many items the last update put where the entries go (1: the placeholder).
    int GetMenuItems() const { return m_nMenuItems; }

private:
    QAction* AddCommand(int id, const QString& text);

    QPointer<CBMDBTreeView> m_pView;
    std::unique_ptr<QMenu> m_pMenu;
    std::vector<QAction*> m_commands; // owned by the menu
    std::vector<QAction*> m_entries;  // owned by the menu; the placeholder when the history is empty
    int m_nMenuItems = 1;
};
