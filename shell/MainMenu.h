#pragma once
// The layouts of the main menu, the toolbar, the view-style drop-down and the tray menu, all
// filled with the shared actions of the command table; and the program's stand-in icons.

#include <QIcon>
#include <QList>

class CCommandTable;
class QMenu;
class QMenuBar;
class QToolBar;

namespace kestro::menus {

// The main menu (menu 128); goTo, when given, is the View menu's "Go to" popup.
void BuildMainMenu(QMenuBar* bar, CCommandTable& table, QMenu* goTo = nullptr);
// Toolbar 128; the view-style button gets its drop-down (menu 187), which is returned.
QMenu* BuildToolbar(QToolBar* toolbar, CCommandTable& table);
// The URL list's context menu (menu 196), for the list view to show.
void FillUrlListMenu(QMenu* menu, CCommandTable& table);
// The command ids of the main menu, in order, without separators.
QList<int> MainMenuIds();

// The tray menu (menu 129): ids in order, 0 for a separator, and the default (bold) item.
struct STrayMenu
{
    QList<int> ids;
    int defaultId = 0;
};
STrayMenu TrayMenuModel(bool windowVisible);
void FillTrayMenu(QMenu* menu, CCommandTable& table, bool windowVisible);

// Icons of the toolbar and menu commands.
void ApplyCommandIcons(CCommandTable& table);
// The program's icon (icon 128) and the frames of the check animation of the tray icon.
QIcon ProgramIcon();
QIcon TrayAnimationIcon(int frame);
inline constexpr int kTrayAnimationFrames = 4;

} // namespace kestro::menus
