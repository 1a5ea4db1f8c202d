/*
 * Gives each command one int id, grouped by the menu it sits under. CCommandTable keys its
 * actions, handlers and rules by these ids, so each id must be unique across all groups; a
 * repeated id would leave the table's hash holding only the later action. A range of consecutive
 * ids is given as a first id plus a count, and the table makes one action for each id in the
 * range.
 */
#pragma once
// The program's command ids: menus, toolbar, tray menu and context menus all use these.

namespace kestro::cmd {

// File
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kCloseFile = 32775;
inline constexpr int kFileProperty = 32838;
inline constexpr int kSaveAs = 32868;
inline constexpr int kSend = 57612;
inline constexpr int kPrint = 57607;
inline constexpr int kPrintPreview = 57609;
inline constexpr int kPrintSetup = 57606;
inline constexpr int kRecentFile = 57616; // the first entry; one id more for each further entry
// With 15 entries, the recent files take ids 57616 through 57630; the table makes a placeholder
// action for each one, and each gets its text when the recent-file menu is rebuilt.
inline constexpr int kRecentFileCount = 15;
inline constexpr int kExit = 57665;
inline constexpr int kImportKestro = 32776;
inline constexpr int kImportIE = 32777;
inline constexpr int kImportNetscape = 32778;
inline constexpr int kImportOpera = 32779;
inline constexpr int kImportMosaic = 32780;
inline constexpr int kImportHtml = 32781;
inline constexpr int kImportCsv = 32839;
inline constexpr int kImportIEHistory = 32782;
inline constexpr int kExportHtml = 32789;
inline constexpr int kExportChm = 32848;
inline constexpr int kExportCsv = 32840;
inline constexpr int kExportIE = 32785;
inline constexpr int kExportNetscape = 32786;
inline constexpr int kExportOpera = 32787;
inline constexpr int kExportMosaic = 32788;

// Edit
inline constexpr int kDelete = 32797;
inline constexpr int kRename = 32796;
inline constexpr int kFind = 57636;
inline constexpr int kCopyAsText = 32790;
inline constexpr int kCopyToFolder = 32798;
inline constexpr int kMoveToFolder = 32799;
inline constexpr int kSelectAll = 57642;
inline constexpr int kInvertSelection = 32801;
inline constexpr int kProperty = 32803;
inline constexpr int kCopyAsHtml = 32791;

// Bookmarks
inline constexpr int kNewFolder = 32793;
inline constexpr int kNewBookmark = 32794;
inline constexpr int kMonitorClipboard = 32849;
inline constexpr int kAddFromBrowser = 32824;
inline constexpr int kPreviewUrl = 32913;
inline constexpr int kExploreUrl = 32850;
inline constexpr int kExploreHistory = 34990; // the first entry; up to ten
// Ids 34990 through 34999, each a placeholder action until the URL history menu is rebuilt.
inline constexpr int kExploreHistoryCount = 10;
// Enabled by the catalogue only for a selected file item in a writable file while no check runs;
// CCheckWiring gives this id and kStopCheck their handlers.
inline constexpr int kCheckAll = 32827;
inline constexpr int kStopCheck = 32830;
inline constexpr int kDeleteInvalid = 32831;
inline constexpr int kScanDuplicates = 32832;
inline constexpr int kUrlStatus = 32852;
inline constexpr int kExpandFolder = 32809;
inline constexpr int kCollapseFolder = 32810;
// The check log of the first selected bookmark, shown by CCheckWiring; kProgramLog below is the
// other log command it handles.
inline constexpr int kUrlLog = 32855;

// View
inline constexpr int kToolbar = 59392;
// These View toggles carry the None rule, so each is enabled whenever some piece has set its
// handler.
inline constexpr int kStatusBar = 59393;
inline constexpr int kUrlFolder = 32804;
inline constexpr int kUrlInfo = 32805;
inline constexpr int kUrlPreview = 32806;
inline constexpr int kKeepOnTop = 32859;
inline constexpr int kLargeIcons = 59409;
inline constexpr int kSmallIcons = 59408;
inline constexpr int kList = 59410;
inline constexpr int kDetails = 59411;
inline constexpr int kSortByName = 32816;
inline constexpr int kSortByUrl = 32819;
inline constexpr int kSortByLevel = 32817;
inline constexpr int kSortByValid = 32818;
inline constexpr int kArrangeIcons = 59397;
inline constexpr int kViewStyle = 32812;
inline constexpr int kCustomizeColumns = 32813;
inline constexpr int kForward = 32820;
inline constexpr int kBack = 32843;
inline constexpr int kParentFolder = 32844;
inline constexpr int kFileFolder = 32845;
inline constexpr int kRefresh = 32815;
inline constexpr int kSwitchViewStyle = 32898;

// Tool
inline constexpr int kClearIEFavorite = 32833;
inline constexpr int kClearIEHistory = 32834;
inline constexpr int kManageIEPopupMenu = 32835;
inline constexpr int kClearRecentFile = 32836;
inline constexpr int kClearRegistryInfo = 32837;
inline constexpr int kShortcutDesktop = 32871;
inline constexpr int kShortcutStartMenu = 32872;
inline constexpr int kShortcutQuickLaunch = 32873;
inline constexpr int kCustomizeToolbar = 32821;
inline constexpr int kCompressFile = 32861;
inline constexpr int kOptions = 32823;

// Help
inline constexpr int kHelpTopics = 57667;
inline constexpr int kSupportWeb = 32772;
inline constexpr int kMailUs = 32774;
inline constexpr int kTellFriends = 32792;
inline constexpr int kTipOfTheDay = 32771;
inline constexpr int kAbout = 57664;

// Tray
inline constexpr int kMainWindow = 32867;

// In no menu
inline constexpr int kProgramLog = 32857;
// The browser that opens bookmarks: the desktop's default, then the three named ones.
inline constexpr int kBrowserChoice = 32909;
// Four ids, 32909 through 32912, used in the catalogue as kBrowserChoice plus 0 to 3, with the
// default browser first.
inline constexpr int kBrowserChoiceCount = 4;
// Enabled whenever a file item is selected, even when the file is read-only.
inline constexpr int kUrlSync = 32846;

} // namespace kestro::cmd
