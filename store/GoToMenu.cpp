/*
 * Builds the Go to menu for a folder tree view: four fixed commands, then one entry per history
 * position. A command uses the shared action when the provider gives one, else a local action that
 * runs on the view. The entries are rebuilt and the commands enabled each time the menu is about
 * to show.
 */
#include "store/GoToMenu.h"

#include "store/BMDBTreeView.h"

#include <QMenu>

namespace {

const QString kEntryPrompt = QStringLiteral("select this folder");

} // namespace

CGoToMenu::CGoToMenu(CBMDBTreeView* view, QObject* parent, ActionProvider shared)
    : QObject(parent), m_pView(view), m_pMenu(std::make_unique<QMenu>(QStringLiteral("&Go to"))),
      m_shared(std::move(shared))
{
    AddCommand(ID_FORWARD, QStringLiteral("&Forward"), [](CBMDBTreeView& v) { v.StepHistory(true); });
    AddCommand(ID_BACK, QStringLiteral("&Back"), [](CBMDBTreeView& v) { v.StepHistory(false); });
    AddCommand(ID_PARENT_FOLDER, QStringLiteral("&Parent Folder"),
               [](CBMDBTreeView& v) { v.GoToParentFolder(); });
    m_pMenu->addSeparator();
    AddCommand(ID_FILE_FOLDER, QStringLiteral("&File Folder"), [](CBMDBTreeView& v) { v.GoToFileRoot(); });
    m_pMenu->addSeparator();
    // A disabled placeholder fills the entry area until the first show replaces it; it is kept in
    // m_entries so UpdateMenu deletes it.
    QAction* placeholder = m_pMenu->addAction(QStringLiteral("..."));
    placeholder->setData(int(ID_FIRST_ENTRY));
    placeholder->setEnabled(false);
    m_entries.push_back(placeholder);
    connect(m_pMenu.get(), &QMenu::aboutToShow, this, &CGoToMenu::UpdateMenu);
}

CGoToMenu::~CGoToMenu() = default;

void CGoToMenu::AddCommand(int id, const QString& text, void (*run)(CBMDBTreeView&))
{
    // A shared action is added as it is, with no triggered connection made here.
    if (QAction* shared = m_shared ? m_shared(id) : nullptr) {
        m_pMenu->addAction(shared);
        m_commands.push_back(shared);
        return;
    }
    QAction* action = m_pMenu->addAction(text);
    action->setData(id);
    // The view is checked when the action fires, so a command fired once the view is gone does
    // nothing.
    connect(action, &QAction::triggered, this, [this, run] {
        if (m_pView)
            run(*m_pView);
    });
    m_commands.push_back(action);
}

QAction* CGoToMenu::GetAction(int id) const
{
    for (QAction* action : m_commands) {
        if (action->data().toInt() == id)
            return action;
    }
    return nullptr;
}

void CGoToMenu::UpdateMenu()
{
    // Out with what the last update put in, as many as it counted.
    for (QAction* action : m_entries) {
        m_pMenu->removeAction(action);
        delete action;
    }
    m_entries.clear();

    const CBMFolderHistory* history = m_pView ? &m_pView->GetTree().GetHistory() : nullptr;
    const bool folder = m_pView && m_pView->GetTree().IsFolderSelected();
    GetAction(ID_FORWARD)->setEnabled(history && history->CanForward());
    GetAction(ID_BACK)->setEnabled(history && history->CanBack());
    GetAction(ID_PARENT_FOLDER)->setEnabled(folder);
    GetAction(ID_FILE_FOLDER)->setEnabled(folder);

    // An empty or missing history shows the same disabled placeholder as the constructor, counted
    // as one item.
    if (!history || history->GetCount() == 0) {
        QAction* placeholder = m_pMenu->addAction(QStringLiteral("..."));
        placeholder->setData(int(ID_FIRST_ENTRY));
        placeholder->setEnabled(false);
        m_entries.push_back(placeholder);
        m_nMenuItems = 1;
        return;
    }
    // Every entry has its own command, the tenth too.
    for (int i = 0; i < history->GetCount(); ++i) {
        QAction* entry = m_pMenu->addAction(history->GetMenuText(i));
        entry->setData(ID_FIRST_ENTRY + i);
        entry->setStatusTip(kEntryPrompt);
        // Each entry captures its index i, which stays valid only because the entries are rebuilt
        // on every show.
        connect(entry, &QAction::triggered, this, [this, i] {
            if (m_pView)
                m_pView->GoToHistoryEntry(i);
        });
        m_entries.push_back(entry);
    }
    m_nMenuItems = history->GetCount();
}
