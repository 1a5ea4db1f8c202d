#include "store/TabClassView.h"

#include <QMenu>

namespace {

struct SMenuEntry
{
    int id; // 0 opens a submenu, -1 ends one
    const char* text;
};

const SMenuEntry kContextMenu[] = {
    {CTabClassView::ID_NEW_FOLDER, "New &Folder..."},
    {CTabClassView::ID_DELETE, "&Delete\tDEL"},
    {CTabClassView::ID_RENAME, "Re&name"},
    {0, "&Import Bookmarks"},
    {CTabClassView::ID_IMPORT_KESTRO, "&Kestro File..."},
    {CTabClassView::ID_IMPORT_IE, "&Internet Explorer..."},
    {CTabClassView::ID_IMPORT_NETSCAPE, "&Netscape Navigator..."},
    {CTabClassView::ID_IMPORT_OPERA, "&Opera Hotlist..."},
    {CTabClassView::ID_IMPORT_MOSAIC, "&Mosaic Hotlist..."},
    {CTabClassView::ID_IMPORT_HTML, "&HTML File..."},
    {CTabClassView::ID_IMPORT_CSV, "&CSV(Delimited) File..."},
    {CTabClassView::ID_IMPORT_IE_HISTORY, "IE Hi&story"},
    {-1, nullptr},
    {0, "&Export Bookmarks"},
    {CTabClassView::ID_EXPORT_HTML, "&HTML File..."},
    {CTabClassView::ID_EXPORT_CHM, "CHM &File..."},
    {CTabClassView::ID_EXPORT_CSV, "&CSV(Delimited) File..."},
    {CTabClassView::ID_EXPORT_IE, "&Internet Explorer..."},
    {CTabClassView::ID_EXPORT_NETSCAPE, "&Netscape Navigator..."},
    {CTabClassView::ID_EXPORT_OPERA, "&Opera Hotlist(&O)..."},
    {CTabClassView::ID_EXPORT_MOSAIC, "&Mosaic Hotlist ..."},
    {-1, nullptr},
    {CTabClassView::ID_EXPAND_FOLDER, "E&xpand Folder"},
    {CTabClassView::ID_COLLAPSE_FOLDER, "C&ollapse Folder"},
    {CTabClassView::ID_PROPERTY, "&Property...\tCtrl-ENTER"},
    {CTabClassView::ID_FILE_PROPERTY, "File Propert&y..."},
};

} // namespace

CTabClassView::CTabClassView(QWidget* parent) : CBMDBTreeView(parent, QStringLiteral("Kestro"))
{
    SetCommandHandler(ID_RENAME, [this] { BeginRename(GetSelectedItem()); });
    SetCommandHandler(ID_EXPAND_FOLDER, [this] { ExpandAll(GetSelectedItem()); });
    SetCommandHandler(ID_COLLAPSE_FOLDER, [this] { CollapseAll(GetSelectedItem()); });
}

void CTabClassView::SetCommandHandler(int id, std::function<void()> handler)
{
    m_handlers.insert(id, std::move(handler));
}

std::unique_ptr<QMenu> CTabClassView::BuildContextMenu(CBMFolderNode* item)
{
    if (!item || item->IsTopRoot())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    QMenu* current = menu.get();
    for (const SMenuEntry& entry : kContextMenu) {
        if (entry.id == 0) {
            current = menu->addMenu(QString::fromLatin1(entry.text));
            continue;
        }
        if (entry.id == -1) {
            current = menu.get();
            continue;
        }
        QAction* action = current->addAction(QString::fromLatin1(entry.text));
        action->setData(entry.id);
        const auto handler = m_handlers.constFind(entry.id);
        action->setEnabled(handler != m_handlers.constEnd());
        if (handler != m_handlers.constEnd())
            connect(action, &QAction::triggered, this, *handler);
    }
    return menu;
}

void CTabClassView::OnItemExpanded(CBMFolderNode* item, bool expanded)
{
    if (m_bAutoExpandCollapse)
        CBMDBTreeView::OnItemExpanded(item, expanded);
}
