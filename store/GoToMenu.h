#pragma once
// The "Go to" popup of the main menu: Forward, Back, Parent Folder, File Folder and the folders
// of the navigation history, whose entries are rebuilt each time the popup opens. The main frame
// only places the menu; it may give the four commands' actions from its command table.

#include <QObject>
#include <QPointer>

#include <functional>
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

    using ActionProvider = std::function<QAction*(int id)>;

    // shared gives the four commands' actions (a command table's, which then runs them); without
    // it, or for an id it has no action for, the menu makes its own.
    explicit CGoToMenu(CBMDBTreeView* view, QObject* parent = nullptr, ActionProvider shared = {});
    ~CGoToMenu() override;

    QMenu* GetMenu() const { return m_pMenu.get(); }
    // One of the four commands; nullptr for any other id.
    QAction* GetAction(int id) const;
    // Rebuilds the history's entries and sets the commands' states.
    void UpdateMenu();
    // How many items the last update put where the entries go (1: the placeholder).
    int GetMenuItems() const { return m_nMenuItems; }

private:
    void AddCommand(int id, const QString& text, void (*run)(CBMDBTreeView&));

    QPointer<CBMDBTreeView> m_pView;
    std::unique_ptr<QMenu> m_pMenu;
    ActionProvider m_shared;
    std::vector<QAction*> m_commands; // owned by the menu, or by the provider's owner
    std::vector<QAction*> m_entries;  // owned by the menu; the placeholder when the history is empty
    int m_nMenuItems = 1;
};
