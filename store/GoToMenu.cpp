#include "store/GoToMenu.h"

#include "store/BMDBTreeView.h"

#include <QMenu>

namespace {

const QString kEntryPrompt = QStringLiteral("select this folder");

} // namespace

CGoToMenu::CGoToMenu(CBMDBTreeView* view, QObject* parent)
    : QObject(parent), m_pView(view), m_pMenu(std::make_unique<QMenu>(QStringLiteral("&Go to")))
{
    connect(AddCommand(ID_FORWARD, QStringLiteral("&Forward")), &QAction::triggered, this, [this] {
        if (m_pView)
            m_pView->StepHistory(true);
    });
    connect(AddCommand(ID_BACK, QStringLiteral("&Back")), &QAction::triggered, this, [this] {
        if (m_pView)
            m_pView->StepHistory(false);
    });
    connect(AddCommand(ID_PARENT_FOLDER, QStringLiteral("&Parent Folder")), &QAction::triggered, this,
            [this] {
                if (m_pView)
                    m_pView->GoToParentFolder();
            });
    m_pMenu->addSeparator();
    connect(AddCommand(ID_FILE_FOLDER, QStringLiteral("&File Folder")), &QAction::triggered, this, [this] {
        if (m_pView)
            m_pView->GoToFileRoot();
    });
    m_pMenu->addSeparator();
    QAction* placeholder = m_pMenu->addAction(QStringLiteral("..."));
    placeholder->setData(int(ID_FIRST_ENTRY));
    placeholder->setEnabled(false);
    m_entries.push_back(placeholder);
    connect(m_pMenu.get(), &QMenu::aboutToShow, this, &CGoToMenu::UpdateMenu);
}

CGoToMenu::~CGoToMenu() = default;

QAction* CGoToMenu::AddCommand(int id, const QString& text)
{
    QAction* action = m_pMenu->addAction(text);
    action->setData(id);
    m_commands.push_back(action);
    return action;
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
        connect(entry, &QAction::triggered, this, [this, i] {
            if (m_pView)
                m_pView->GoToHistoryEntry(i);
        });
        m_entries.push_back(entry);
    }
    m_nMenuItems = history->GetCount();
}
