#pragma once
// The one table of commands: a QAction for every command id, shared by the menu bar, the
// toolbar, the tray menu and the views' context menus, so that one enabling rule holds
// wherever a command shows. Pieces plug in by giving an id its handler (and, where the
// catalogue's rule does not fit, a rule of their own); an id without a handler stays disabled.
// A trigger tests the rule again before it runs the handler, so a stale enabled state, a
// shortcut or a context menu never runs a command that may not run now.

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;

// What the rules look at: one snapshot of the views, taken once for every update.
struct SCommandState
{
    enum EFocus
    {
        FocusOther,
        FocusTree,
        FocusList,
    };
    bool fileItem = false;          // a file root or a folder is selected in the folder tree
    bool folder = false;            // a folder is selected
    bool folderHasChildren = false; // the selected item has subfolders
    bool writable = false;          // the current document file is writable
    int selectedRows = 0;           // rows selected in the URL list
    bool reportMode = false;        // the URL list shows details
    EFocus focus = FocusOther;
    bool checking = false;   // a URL check runs
    bool canForward = false; // folder history
    bool canBack = false;
    bool windowVisible = true; // the main window
};

enum class ECommandRule
{
    None, // enabled while it has a handler
    Always,
    FileItem,
    FileItemWritable,
    Folder,
    FolderWritable,
    Row,
    RowWritable,
    ByFocus,  // tree focused with a folder, or list focused with rows; and writable
    Rename,   // tree focused with a file or folder, or list focused with rows and not in details
    CheckAll, // file item, writable, no check running
    Checking,
    FolderWithChildren,
    Forward,
    Back,
    ReportMode,
    WindowHidden,
};

struct SCommandInfo
{
    int id;
    const char* text; // the menu text; a shortcut's text follows a tab
    const char* shortcut;
    ECommandRule rule;
    const char* prompt; // status-bar prompt, or nullptr
};

class CCommandTable final : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using Rule = std::function<bool(const SCommandState&)>;
    using StateSource = std::function<SCommandState()>;

    explicit CCommandTable(QObject* parent = nullptr);
    ~CCommandTable() override;

    // Every command of the program, in menu order.
    static const QList<SCommandInfo>& Catalogue();
    static const SCommandInfo* Find(int id);
    static bool Evaluate(ECommandRule rule, const SCommandState& state);

    QList<int> Ids() const { return m_order; }
    // nullptr for an id the table does not hold.
    QAction* Action(int id) const;

    void SetHandler(int id, Handler handler);
    bool HasHandler(int id) const { return m_handlers.contains(id); }
    // Replaces the catalogue's rule of the id.
    void SetEnabledRule(int id, Rule rule);
    // Makes the action checkable; radio items show as a group of exclusive choices.
    void SetCheckedRule(int id, Rule rule, bool radio = false);
    void SetStateSource(StateSource source) { m_stateSource = std::move(source); }
    SCommandState State() const;

    bool IsEnabled(int id, const SCommandState& state) const;
    bool IsEnabled(int id) const { return IsEnabled(id, State()); }
    // Sets every action's enabled and checked state from one snapshot.
    void UpdateAll();
    // Updates the states each time the menu opens (and its submenus, which share the snapshot).
    void Watch(QMenu* menu);
    // Something the rules look at has changed: the states are updated once the events in hand
    // are handled, one update for any number of calls. Nothing updates them on its own.
    void Invalidate();
    // Runs the handler when the command may run now; false otherwise.
    bool Run(int id);

signals:
    void CommandRan(int id);

private:
    QHash<int, QAction*> m_actions; // children of this table
    QList<int> m_order;
    QHash<int, Handler> m_handlers;
    QHash<int, Rule> m_rules;
    QHash<int, Rule> m_checked;
    StateSource m_stateSource;
    bool m_bUpdatePending = false;
};
