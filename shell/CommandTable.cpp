/*
 * Holds the static catalogue of every command (its id, menu text, shortcut, enabling rule and
 * status prompt) and builds one QAction for each entry, all of them disabled at first. Other
 * pieces attach handlers and, where needed, rules of their own. UpdateAll takes one SCommandState
 * snapshot from the state source and sets every action's enabled and checked marks from it; it is
 * called when a watched menu opens and after each command runs. Each trigger goes through Run,
 * which tests the rule again before it calls the handler. Find answers id lookups from a hash
 * built once over the catalogue.
 */
#include "shell/CommandTable.h"

#include "shell/CommandIds.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>

using namespace kestro::cmd;

namespace {

using R = ECommandRule;

QList<SCommandInfo> MakeCatalogue()
{
    // The order here is menu order, since the constructor appends ids to m_order in this sequence.
    // The text after a tab is only for display; the separate shortcut field sets the real key, and
    // an entry without one has no shortcut.
    QList<SCommandInfo> list = {
        // File
        {kFileNew, "&New\tCtrl+N", "Ctrl+N", R::None, nullptr},
        {kFileOpen, "&Open...\tCtrl+O", "Ctrl+O", R::None, nullptr},
        {kCloseFile, "&Close file", nullptr, R::FileItem, nullptr},
        {kFileProperty, "File Propert&y...", nullptr, R::FileItem, nullptr},
        {kSaveAs, "Save &As...", nullptr, R::FileItem, nullptr},
        {kImportKestro, "&Kestro File...", nullptr, R::FolderWritable, nullptr},
        {kImportIE, "&Internet Explorer...", nullptr, R::FolderWritable, nullptr},
        // A file root takes the import too: a new document has no folder to import into.
        {kImportNetscape, "&Netscape Navigator...", nullptr, R::FileItemWritable, nullptr},
        {kImportOpera, "&Opera Hotlist...", nullptr, R::FolderWritable, nullptr},
        {kImportMosaic, "&Mosaic Hotlist...", nullptr, R::FolderWritable, nullptr},
        {kImportHtml, "&HTML File...", nullptr, R::FolderWritable, nullptr},
        {kImportCsv, "&CSV(Delimited) File...", nullptr, R::FolderWritable, nullptr},
        {kImportIEHistory, "IE Hi&story", nullptr, R::FolderWritable, nullptr},
        {kExportHtml, "&HTML File...", nullptr, R::Folder, nullptr},
        {kExportChm, "CHM &File...", nullptr, R::Folder, nullptr},
        {kExportCsv, "&CSV(Delimited) File...", nullptr, R::Folder, nullptr},
        {kExportIE, "&Internet Explorer...", nullptr, R::Folder, nullptr},
        {kExportNetscape, "&Netscape Navigator...", nullptr, R::Folder, nullptr},
        {kExportOpera, "&Opera Hotlist(&O)...", nullptr, R::Folder, nullptr},
        {kExportMosaic, "&Mosaic Hotlist ...", nullptr, R::Folder, nullptr},
        {kPrint, "&Print...\tCtrl+P", "Ctrl+P", R::None, nullptr},
        {kPrintPreview, "Print Pre&view", nullptr, R::None, nullptr},
        {kPrintSetup, "P&rint Setup...", nullptr, R::None, nullptr},
        {kSend, "Sen&d...", nullptr, R::FileItem, nullptr},
        {kExit, "E&xit", nullptr, R::None, nullptr},
        // Edit
        {kDelete, "&Delete\tDEL", "Del", R::ByFocus, nullptr},
        {kRename, "Re&name", nullptr, R::Rename, nullptr},
        {kFind, "&Find...\tCtrl-F", "Ctrl+F", R::Always, nullptr},
        {kCopyAsText, "Copy URL as &Text\tCtrl-C", "Ctrl+C", R::Row, nullptr},
        {kCopyAsHtml, "Copy as HTML", "Ctrl+Shift+C", R::Row, "Copy URLs to Clipboard as HTML format"},
        {kCopyToFolder, "Cop&y To Folder...", nullptr, R::RowWritable, nullptr},
        {kMoveToFolder, "M&ove To Folder...", nullptr, R::ByFocus, nullptr},
        {kSelectAll, "&Select All\tCtrl+A", "Ctrl+A", R::Always, nullptr},
        {kInvertSelection, "R&eserve Select", nullptr, R::Always, nullptr},
        {kProperty, "&Property...\tCtrl-ENTER", "Ctrl+Return", R::ByFocus, nullptr},
        // Bookmarks
        {kNewFolder, "New &Folder...", nullptr, R::FileItemWritable, nullptr},
        {kNewBookmark, "New B&ookmark...", nullptr, R::FolderWritable, nullptr},
        {kMonitorClipboard, "&Monitor Clipboard...", nullptr, R::FileItemWritable, nullptr},
        {kAddFromBrowser, "&Add from Browser", nullptr, R::FolderWritable, nullptr},
        {kPreviewUrl, "&Preview URL", nullptr, R::Row, nullptr},
        {kExploreUrl, "Explore URL", nullptr, R::Row, nullptr},
        {kCheckAll, "&Check All", nullptr, R::CheckAll, nullptr},
        {kStopCheck, "&Stop Check", nullptr, R::Checking, nullptr},
        {kDeleteInvalid, "&Delete Invalid URL", nullptr, R::FileItemWritable, nullptr},
        {kScanDuplicates, "Scan &for Duplicates", nullptr, R::FileItemWritable, nullptr},
        {kUrlStatus, "URL S&tatus...", nullptr, R::RowWritable, nullptr},
        {kExpandFolder, "E&xpand Folder", nullptr, R::FolderWithChildren, nullptr},
        {kCollapseFolder, "C&ollapse Folder", nullptr, R::FolderWithChildren, nullptr},
        {kUrlLog, "URL &Log...", nullptr, R::Row, nullptr},
        // View
        {kToolbar, "&Toolbar", nullptr, R::None, nullptr},
        {kStatusBar, "&Status Bar", nullptr, R::None, nullptr},
        {kUrlFolder, "URL &Folder", nullptr, R::None, nullptr},
        {kUrlPreview, "URL Pre&view", nullptr, R::None, nullptr},
        {kUrlInfo, "URL &Information", nullptr, R::None, nullptr},
        {kKeepOnTop, "&Keep Window on desktop", nullptr, R::None, nullptr},
        {kLargeIcons, "&Large Icons", nullptr, R::None, nullptr},
        {kSmallIcons, "S&mall Icons", nullptr, R::None, nullptr},
        {kList, "L&ist", nullptr, R::None, nullptr},
        {kDetails, "&Details", nullptr, R::None, nullptr},
        {kSortByName, "By &Name", nullptr, R::Always, nullptr},
        {kSortByUrl, "By &URL", nullptr, R::Always, nullptr},
        {kSortByLevel, "By &Level", nullptr, R::Always, nullptr},
        {kSortByValid, "By &Valid", nullptr, R::Always, nullptr},
        {kArrangeIcons, "Arrange Icons", nullptr, R::None, nullptr},
        {kViewStyle, "Vie&w Style...", nullptr, R::Always, nullptr},
        {kCustomizeColumns, "Customize Colum&ns...", nullptr, R::ReportMode, nullptr},
        {kForward, "&Forward", nullptr, R::Forward, nullptr},
        {kBack, "&Back", nullptr, R::Back, nullptr},
        {kParentFolder, "&Parent Folder", nullptr, R::Folder, nullptr},
        {kFileFolder, "&File Folder", nullptr, R::Folder, nullptr},
        {kRefresh, "&Refresh\tF5", "F5", R::Folder, nullptr},
        {kSwitchViewStyle, "switch view style", nullptr, R::Always, "switch view style"},
        // Tool
        {kClearIEFavorite, "&Clear IE Favorite", nullptr, R::None, nullptr},
        {kClearIEHistory, "Clear IE &History", nullptr, R::None, nullptr},
        {kManageIEPopupMenu, "&Manage IE PopupMenu", nullptr, R::None, nullptr},
        {kClearRecentFile, "Clear Kestro &Recent File", nullptr, R::None, nullptr},
        {kClearRegistryInfo, "Clear Kestro Re&gistry Info", nullptr, R::None, nullptr},
        {kShortcutDesktop, "&Desktop", nullptr, R::None, nullptr},
        {kShortcutStartMenu, "&Start Menu", nullptr, R::None, nullptr},
        {kShortcutQuickLaunch, "Quick &Launch", nullptr, R::None, nullptr},
        {kCustomizeToolbar, "Customize &Toolbar...", nullptr, R::None, nullptr},
        {kCompressFile, "Comp&ress File...", nullptr, R::FileItemWritable, nullptr},
        {kOptions, "O&ptions...", nullptr, R::Always, nullptr},
        // Help
        {kHelpTopics, "&Help Topics", nullptr, R::Always, nullptr},
        {kSupportWeb, "&Visit Our Support Web - Belmoro Software", nullptr, R::None, nullptr},
        {kMailUs, "Send &Email to Us", nullptr, R::None, nullptr},
        {kTellFriends, "&Tell This Software to Other Friends...", nullptr, R::None, nullptr},
        {kTipOfTheDay, "&Tip of the day...", nullptr, R::None, nullptr},
        {kAbout, "&About Kestro...", nullptr, R::None, nullptr},
        // Tray
        {kMainWindow, "&Main window...", nullptr, R::WindowHidden, nullptr},
        // In no menu
        {kProgramLog, "Program &Log...", nullptr, R::None, nullptr},
        {kBrowserChoice, "&Default Browser", nullptr, R::None, "Open the selected URL in default browser"},
        {kBrowserChoice + 1, "Internet &Explorer", nullptr, R::None,
         "Open the selected URL in Internet Explorer"},
        {kBrowserChoice + 2, "&Netscape Navigator", nullptr, R::None,
         "Open the selected URL in Netscape Navigator"},
        {kBrowserChoice + 3, "&Opera", nullptr, R::None, "Open the selected URL in Opea"},
        {kUrlSync, "URL &Sync...", nullptr, R::FileItem, nullptr},
    };
    // The entries of the recent-file list and the URL history get their texts when their menus are
    // rebuilt. The folder history's entries belong to the "Go to" popup, which makes them itself.
    for (int i = 0; i < kRecentFileCount; ++i)
        list.append({kRecentFile + i, "...", nullptr, R::None, nullptr});
    // Ten placeholders, ids 34990 through 34999; each shows "..." until the history menu gives it
    // real text.
    for (int i = 0; i < kExploreHistoryCount; ++i)
        list.append({kExploreHistory + i, "...", nullptr, R::None, nullptr});
    return list;
}

} // namespace

const QList<SCommandInfo>& CCommandTable::Catalogue()
{
    // Built on first use and never changed, so the pointers Find keeps into it stay valid for the
    // whole run of the program.
    static const QList<SCommandInfo> catalogue = MakeCatalogue();
    return catalogue;
}

const SCommandInfo* CCommandTable::Find(int id)
{
    // Looked up for every action at each state update: an index, built once.
    static const QHash<int, const SCommandInfo*> index = [] {
        // If an id appeared twice, the later entry would replace the earlier one here.
        QHash<int, const SCommandInfo*> byId;
        for (const SCommandInfo& info : Catalogue())
            byId.insert(info.id, &info);
        return byId;
    }();
    return index.value(id, nullptr);
}

bool CCommandTable::Evaluate(ECommandRule rule, const SCommandState& s)
{
    // Example: two rows selected, list focused, file writable, details shown. Row and ByFocus give
    // true; Rename gives false because reportMode is set.
    const bool rows = s.selectedRows > 0;
    switch (rule) {
    case R::None:
    case R::Always:
        return true;
    case R::FileItem:
        return s.fileItem;
    case R::FileItemWritable:
        return s.fileItem && s.writable;
    case R::Folder:
        return s.folder;
    case R::FolderWritable:
        return s.folder && s.writable;
    case R::Row:
        return rows;
    case R::RowWritable:
        return rows && s.writable;
    case R::ByFocus:
        return s.writable && ((s.focus == SCommandState::FocusTree && s.folder) ||
                              (s.focus == SCommandState::FocusList && rows));
    case R::Rename:
        return s.writable && ((s.focus == SCommandState::FocusTree && s.fileItem) ||
                              (s.focus == SCommandState::FocusList && rows && !s.reportMode));
    case R::CheckAll:
        return s.fileItem && s.writable && !s.checking;
    case R::Checking:
        // CheckAll needs checking to be false and Checking needs it true, so under these rules
        // Check All and Stop Check are never enabled together.
        return s.checking;
    case R::FolderWithChildren:
        return s.folder && s.folderHasChildren;
    case R::Forward:
        return s.canForward;
    case R::Back:
        return s.canBack;
    case R::ReportMode:
        return s.reportMode;
    case R::WindowHidden:
        return !s.windowVisible;
    }
    // Reached only for a value outside the enumeration, and such a command stays disabled.
    return false;
}

CCommandTable::CCommandTable(QObject* parent) : QObject(parent)
{
    for (const SCommandInfo& info : Catalogue()) {
        const QString text = QString::fromUtf8(info.text);
        // The part before the tab becomes the action's text, so "&New\tCtrl+N" gives "&New"; the
        // key itself comes from the shortcut field.
        auto* action = new QAction(text.section(u'\t', 0, 0), this);
        action->setData(info.id);
        if (info.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(info.shortcut)));
        if (info.prompt)
            action->setStatusTip(QString::fromUtf8(info.prompt));
        // Stays disabled until the first UpdateAll, and stays disabled for good while no handler
        // is set.
        action->setEnabled(false);
        const int id = info.id;
        // Triggers call Run rather than the handler, so the rule is tested again at the moment of
        // the trigger.
        connect(action, &QAction::triggered, this, [this, id] { Run(id); });
        m_actions.insert(id, action);
        m_order.append(id);
    }
}

CCommandTable::~CCommandTable() = default;

QAction* CCommandTable::Action(int id) const
{
    return m_actions.value(id, nullptr);
}

void CCommandTable::SetHandler(int id, Handler handler)
{
    // An id outside the catalogue is ignored, since no action exists that could ever trigger it.
    if (!m_actions.contains(id))
        return;
    // An empty handler removes the entry, which disables the command at the next update.
    if (handler)
        m_handlers.insert(id, std::move(handler));
    else
        m_handlers.remove(id);
}

void CCommandTable::SetEnabledRule(int id, Rule rule)
{
    // Unlike SetHandler, this does not check the id against the catalogue; an empty rule brings
    // back the catalogue's rule.
    if (rule)
        m_rules.insert(id, std::move(rule));
    else
        m_rules.remove(id);
}

void CCommandTable::SetCheckedRule(int id, Rule rule, bool radio)
{
    QAction* action = Action(id);
    if (!action)
        return;
    action->setCheckable(true);
    // The actionGroup test keeps a second call from putting the action into a new group.
    if (radio && !action->actionGroup()) {
        // A group of its own per action keeps the radio look without Qt unchecking the others:
        // the rule decides every mark.
        auto* group = new QActionGroup(action);
        group->setExclusive(true);
        group->addAction(action);
    }
    m_checked.insert(id, std::move(rule));
}

SCommandState CCommandTable::State() const
{
    // Without a source, every rule sees the default snapshot: nothing selected, not writable, no
    // check running, window visible.
    return m_stateSource ? m_stateSource() : SCommandState{};
}

bool CCommandTable::IsEnabled(int id, const SCommandState& state) const
{
    // A handler is needed first. After that, a rule set through SetEnabledRule takes the place of
    // the catalogue's rule; for example, a None entry with its own rule follows only that rule.
    if (!m_handlers.contains(id))
        return false;
    if (const auto rule = m_rules.constFind(id); rule != m_rules.constEnd())
        return (*rule)(state);
    const SCommandInfo* info = Find(id);
    return info && Evaluate(info->rule, state);
}

void CCommandTable::UpdateAll()
{
    // One snapshot serves all actions, so every mark in a menu reflects the same moment.
    const SCommandState state = State();
    for (auto it = m_actions.constBegin(); it != m_actions.constEnd(); ++it) {
        it.value()->setEnabled(IsEnabled(it.key(), state));
        // Only actions given a SetCheckedRule have their mark set here; the others keep whatever
        // mark they already have.
        if (const auto checked = m_checked.constFind(it.key()); checked != m_checked.constEnd())
            it.value()->setChecked((*checked)(state));
    }
}

void CCommandTable::Watch(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, &CCommandTable::UpdateAll);
}

bool CCommandTable::Run(int id)
{
    const auto handler = m_handlers.constFind(id);
    // This overload of IsEnabled takes a fresh snapshot from the state source, so a shortcut
    // pressed after the views changed is tested against the current state.
    if (handler == m_handlers.constEnd() || !IsEnabled(id)) {
        // The trigger may have toggled a checkable action: put its mark back.
        UpdateAll();
        return false;
    }
    // A copy: the handler may replace itself, or close the window that owns this table.
    const Handler run = *handler;
    QPointer<CCommandTable> self(this);
    run();
    // When the handler has deleted the table, neither the update nor the signal happens, but true
    // is still returned.
    if (self) {
        UpdateAll();
        // Emitted only after the marks have been updated, so listeners see the states the command
        // left behind.
        emit CommandRan(id);
    }
    return true;
}
