#include "shell/MainMenu.h"

#include "foundation/ui/ClosedMenuSurface.h"

#include "shell/CommandIds.h"
#include "shell/CommandTable.h"
#include "shell/ToolbarLayout.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolBar>

using namespace kestro::cmd;

namespace {

// A command id; kSub opens a submenu with the text, kEnd closes it, kSep is a separator.
struct SEntry
{
    // Either a command id, which is above 0, or one of the markers below; text is read only for
    // kTop and kSub.
    int id;
    const char* text = nullptr;
};
// The markers are 0 or negative so they cannot clash with command ids; MainMenuIds relies on this
// by counting only ids above 0.
constexpr int kSep = 0;
constexpr int kSub = -1;
constexpr int kEnd = -2;
constexpr int kTop = -3;  // a top-level menu
constexpr int kGoTo = -4; // the "Go to" popup, which the folder tree's history builds

// Each kSub belongs to the most recent kTop and is closed by a kEnd before the next kSub, because
// a submenu is always added to the top-level menu and not to an open submenu.
const SEntry kMainMenu[] = {
    {kTop, "&File"},
    {kFileNew},
    {kFileOpen},
    {kCloseFile},
    {kSep},
    {kFileProperty},
    {kSaveAs},
    {kSep},
    {kSub, "&Import Bookmarks"},
    {kImportKestro},
    {kSep},
    {kImportIE},
    {kImportNetscape},
    {kImportOpera},
    {kImportMosaic},
    {kSep},
    {kImportHtml},
    {kImportCsv},
    {kSep},
    {kImportIEHistory},
    {kEnd},
    {kSub, "&Export Bookmarks"},
    {kExportHtml},
    {kExportChm},
    {kExportCsv},
    {kSep},
    {kExportIE},
    {kExportNetscape},
    {kExportOpera},
    {kExportMosaic},
    {kEnd},
    {kSep},
    {kPrint},
    {kPrintPreview},
    {kPrintSetup},
    {kSep},
    {kSend},
    {kSep},
    {kRecentFile}, // followed by the other recent-file entries
    {kSep},
    {kExit},

    {kTop, "&Edit"},
    {kDelete},
    {kRename},
    {kSep},
    {kFind},
    {kSep},
    {kCopyAsText},
    {kCopyToFolder},
    {kMoveToFolder},
    {kSep},
    {kSelectAll},
    {kInvertSelection},
    {kSep},
    {kProperty},

    {kTop, "&Bookmarks"},
    {kNewFolder},
    {kNewBookmark},
    {kSep},
    {kMonitorClipboard},
    {kAddFromBrowser},
    {kSep},
    {kPreviewUrl},
    {kExploreUrl},
    {kSub, "Explore &History"},
    {kExploreHistory},
    {kEnd},
    {kSep},
    {kCheckAll},
    {kStopCheck},
    {kSep},
    {kDeleteInvalid},
    {kScanDuplicates},
    {kUrlStatus},
    {kSep},
    {kExpandFolder},
    {kCollapseFolder},
    {kSep},
    {kUrlLog},

    {kTop, "&View"},
    {kToolbar},
    {kStatusBar},
    {kUrlFolder},
    {kUrlPreview},
    {kKeepOnTop},
    {kSep},
    {kLargeIcons},
    {kSmallIcons},
    {kList},
    {kDetails},
    {kSep},
    {kSub, "Sort &Bookmarks"},
    {kSortByName},
    {kSortByUrl},
    {kSortByLevel},
    {kSortByValid},
    {kEnd},
    {kArrangeIcons},
    {kSep},
    {kViewStyle},
    {kCustomizeColumns},
    {kSep},
    {kGoTo},
    {kRefresh},

    {kTop, "&Tool"},
    {kSub, "&Advance"},
    {kClearIEFavorite},
    {kClearIEHistory},
    {kManageIEPopupMenu},
    {kSep},
    {kClearRecentFile},
    {kClearRegistryInfo},
    {kEnd},
    {kSub, "Program &Shortcut"},
    {kShortcutDesktop},
    {kShortcutStartMenu},
    {kShortcutQuickLaunch},
    {kEnd},
    {kCustomizeToolbar},
    {kSep},
    {kCompressFile},
    {kSep},
    {kOptions},

    {kTop, "&Help"},
    {kHelpTopics},
    {kSep},
    {kSupportWeb},
    {kMailUs},
    {kTellFriends},
    {kSep},
    {kTipOfTheDay},
    {kSep},
    {kAbout},
};

const int kUrlListMenu[] = {kNewBookmark, kDelete,          kRename,    kPreviewUrl, kExploreUrl,
                            kSelectAll,   kInvertSelection, kUrlStatus, kUrlLog,     kProperty};

const int kViewStyleMenu[] = {kLargeIcons, kSmallIcons, kList, kDetails};

// A 0 here becomes a separator in AddEntries; TrayMenuModel puts the main-window item in front of
// this list while the window is hidden.
const int kTrayMenu[] = {kMonitorClipboard,
                         kAddFromBrowser,
                         kSep,
                         kCheckAll,
                         kStopCheck,
                         kSep,
                         kFileProperty,
                         kSep,
                         kOptions,
                         kSep,
                         kAbout,
                         kSep,
                         kExit};

// The entries that stand for a whole list: the ids that follow them in the table.
int ListCount(int id)
{
    // Returns how many ids an entry expands to: kRecentFile stands for ids kRecentFile to
    // kRecentFile + kRecentFileCount - 1, so those ids must be consecutive.
    switch (id) {
    case kRecentFile:
        return kRecentFileCount;
    case kExploreHistory:
        return kExploreHistoryCount;
    default:
        return 1;
    }
}

QIcon Standard(QStyle::StandardPixmap pixmap)
{
    // Taken from the application's current style, so the icon follows whatever style is set when
    // this runs.
    return QApplication::style()->standardIcon(pixmap);
}

// A small glyph on a rounded square, for the commands the style has no icon for.
QIcon Glyph(const QString& text, const QColor& colour)
{
    // Draws a 16 by 16 square with a transparent background; the 0.5 offset puts the antialiased
    // 1-pixel border on the pixel centres so it stays sharp.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

QPixmap ProgramPixmap(int size, int frame)
{
    // Every measure scales with size so each size looks alike: at 16 the pen is 1 pixel, the inset
    // 0.5 and the corner radius 3.2.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(QPen(QColor(0, 0, 96), s / 16));
    painter.setBrush(QColor(0, 64, 160));
    painter.drawRoundedRect(QRectF(s / 32, s / 32, s - s / 16, s - s / 16), s / 5, s / 5);
    // A bookmark ribbon.
    QPainterPath ribbon;
    ribbon.moveTo(s * 0.3, s * 0.15);
    ribbon.lineTo(s * 0.7, s * 0.15);
    ribbon.lineTo(s * 0.7, s * 0.85);
    ribbon.lineTo(s * 0.5, s * 0.65);
    ribbon.lineTo(s * 0.3, s * 0.85);
    ribbon.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 200, 0));
    painter.drawPath(ribbon);
    // A negative frame draws the still icon with no dot.
    if (frame >= 0) {
        // The check's frames: a dot going round the corners.
        const QPointF corners[] = {
            {s * 0.82, s * 0.18}, {s * 0.82, s * 0.82}, {s * 0.18, s * 0.82}, {s * 0.18, s * 0.18}};
        painter.setBrush(QColor(0, 220, 0));
        // frame % 4 walks the corners clockwise from top-right, since y grows downwards: frame 5
        // gives corners[1], the bottom-right.
        painter.drawEllipse(corners[frame % 4], s * 0.14, s * 0.14);
    }
    return pixmap;
}

void AddEntries(QMenu* menu, CCommandTable& table, const int* ids, int count)
{
    // Ids without an action are passed over, so a menu may come out shorter without any warning.
    for (int i = 0; i < count; ++i) {
        if (ids[i] == kSep)
            menu->addSeparator();
        else if (QAction* action = table.Action(ids[i]))
            menu->addAction(action);
    }
}

} // namespace

namespace kestro::menus {

void BuildMainMenu(QMenuBar* bar, CCommandTable& table, QMenu* goTo)
{
    // The table opens with kTop, so top and current are set before any other entry uses them.
    QMenu* top = nullptr;
    QMenu* current = nullptr;
    for (const SEntry& entry : kMainMenu) {
        switch (entry.id) {
        case kTop:
            top = current = bar->addMenu(QString::fromUtf8(entry.text));
            table.Watch(top);
            kestro::ui::ShrinkSurfaceWhenClosed(top);
            break;
        case kSub:
            // Added under top and not under current, so submenus nest only one level deep; kEnd
            // returns to top.
            current = top->addMenu(QString::fromUtf8(entry.text));
            kestro::ui::ShrinkSurfaceWhenClosed(current);
            break;
        case kEnd:
            current = top;
            break;
        case kSep:
            current->addSeparator();
            break;
        case kGoTo:
            // Without a goTo menu this entry adds nothing.
            if (goTo) {
                current->addMenu(goTo);
                kestro::ui::ShrinkSurfaceWhenClosed(goTo);
            }
            break;
        default:
            // A list entry adds its whole run of ids, checking each id for an action as it goes.
            for (int i = 0; i < ListCount(entry.id); ++i) {
                if (QAction* action = table.Action(entry.id + i))
                    current->addAction(action);
            }
        }
    }
}

QList<int> MainMenuIds()
{
    // Expands ids the same way BuildMainMenu does, but without asking the table for actions, so it
    // can list ids that the built menu leaves out.
    QList<int> ids;
    for (const SEntry& entry : kMainMenu) {
        if (entry.id > 0) {
            for (int i = 0; i < ListCount(entry.id); ++i)
                ids.append(entry.id + i);
        }
    }
    return ids;
}

QMenu* BuildToolbar(QToolBar* toolbar, CCommandTable& table)
{
    // The drop-down is a child of the toolbar, which owns it; it is returned so the caller can
    // reach it.
    auto* viewStyle = new QMenu(toolbar);
    AddEntries(viewStyle, table, kViewStyleMenu, static_cast<int>(std::size(kViewStyleMenu)));
    table.Watch(viewStyle);
    kestro::ui::ShrinkSurfaceWhenClosed(viewStyle);
    // Used without a null check: kSwitchViewStyle must already have an action in the table.
    table.Action(kSwitchViewStyle)->setMenu(viewStyle);
    // The buttons are laid out after the drop-down is attached, so the view-style button already
    // carries its menu.
    kestro::toolbar::Apply(toolbar, table, kestro::toolbar::DefaultLayout());
    return viewStyle;
}

void FillUrlListMenu(QMenu* menu, CCommandTable& table)
{
    // Appends to the menu and does not clear it first, so calling this twice on the same menu
    // repeats every entry.
    AddEntries(menu, table, kUrlListMenu, static_cast<int>(std::size(kUrlListMenu)));
    table.Watch(menu);
    kestro::ui::ShrinkSurfaceWhenClosed(menu);
}

STrayMenu TrayMenuModel(bool windowVisible)
{
    // A hidden window puts "main window" and a separator first and makes that item the default,
    // giving 15 ids; a visible window gives the 13 ids of kTrayMenu, with Exit as the default.
    STrayMenu model;
    if (!windowVisible)
        model.ids = {kMainWindow, kSep};
    for (int id : kTrayMenu)
        model.ids.append(id);
    model.defaultId = windowVisible ? kExit : kMainWindow;
    return model;
}

void FillTrayMenu(QMenu* menu, CCommandTable& table, bool windowVisible)
{
    // Cleared first because the menu is refilled when the window's visibility changes; without
    // this, entries would stack up.
    menu->clear();
    const STrayMenu model = TrayMenuModel(windowVisible);
    AddEntries(menu, table, model.ids.constData(), static_cast<int>(model.ids.size()));
    menu->setDefaultAction(table.Action(model.defaultId));
    kestro::ui::ShrinkSurfaceWhenClosed(menu);
}

void ApplyCommandIcons(CCommandTable& table)
{
    // The commands listed here get icons; commands without an action are skipped in the loop
    // below.
    const struct
    {
        int id;
        QIcon icon;
    } icons[] = {
        {kFileNew, Standard(QStyle::SP_FileIcon)},
        {kFileOpen, Standard(QStyle::SP_DialogOpenButton)},
        {kPrint, Glyph(QStringLiteral("P"), QColor(96, 96, 96))},
        {kNewFolder, Standard(QStyle::SP_FileDialogNewFolder)},
        {kNewBookmark, Glyph(QStringLiteral("+"), QColor(0, 128, 0))},
        {kProperty, Standard(QStyle::SP_FileDialogInfoView)},
        {kDelete, Standard(QStyle::SP_TrashIcon)},
        {kFind, Glyph(QStringLiteral("F"), QColor(0, 96, 160))},
        {kSwitchViewStyle, Standard(QStyle::SP_FileDialogDetailedView)},
        {kFileProperty, Standard(QStyle::SP_FileDialogContentsView)},
        {kOptions, Glyph(QStringLiteral("O"), QColor(128, 64, 0))},
        {kHelpTopics, Standard(QStyle::SP_DialogHelpButton)},
        {kAbout, Standard(QStyle::SP_MessageBoxInformation)},
        {kExit, Standard(QStyle::SP_DialogCloseButton)},
        {kSend, Glyph(QStringLiteral("@"), QColor(0, 96, 160))},
        {kCheckAll, Standard(QStyle::SP_MediaPlay)},
        {kStopCheck, Standard(QStyle::SP_MediaStop)},
        {kRefresh, Standard(QStyle::SP_BrowserReload)},
        {kPreviewUrl, Glyph(QStringLiteral("V"), QColor(0, 128, 128))},
        {kExploreUrl, Glyph(QStringLiteral("E"), QColor(0, 128, 128))},
        {kAddFromBrowser, Glyph(QStringLiteral("B"), QColor(0, 128, 0))},
    };
    for (const auto& entry : icons) {
        if (QAction* action = table.Action(entry.id))
            action->setIcon(entry.icon);
    }
}

QIcon ProgramIcon()
{
    QIcon icon;
    // The program icon has no dot; each size is a separate pixmap, so the platform can pick the
    // nearest size.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(ProgramPixmap(size, -1));
    return icon;
}

QIcon TrayAnimationIcon(int frame)
{
    // The tray frames stop at 32 pixels; the frame number wraps every 4 inside ProgramPixmap,
    // matching kTrayAnimationFrames.
    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addPixmap(ProgramPixmap(size, frame));
    return icon;
}

} // namespace kestro::menus
