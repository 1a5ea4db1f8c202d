#include "shell/MainFrame.h"

#include "foundation/ui/BMHotTrack.h"
#include "foundation/ui/BMListView.h"
#include "foundation/ui/BMProgressCtrl.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/ui/BMStatusBar.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/SettingsStore.h"
#include "shell/CommandIds.h"
#include "shell/ExchangeCommands.h"
#include "shell/FrameCommands.h"
#include "shell/MainMenu.h"
#include "shell/MonitorCommands.h"
#include "shell/StatusPanes.h"
#include "shell/TrayIcon.h"
#include "shell/ViewStyle.h"
#include "store/BMDBTreeView.h"
#include "store/FileGuards.h"
#include "store/GoToMenu.h"
#include "store/TabClassView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDataStream>
#include <QDockWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <optional>
#include <utility>

using namespace kestro::cmd;
namespace status = kestro::status;

namespace {

const QString kTitle = QStringLiteral("Kestro");
const QString kCaptionText = QStringLiteral("Just enjoy Kestro!");
const QString kBarStateSection = QStringLiteral("Control Bar State");
const QString kBarStateValue = QStringLiteral("State");
const QString kPlacementSection = QStringLiteral("Settings");
const QString kPlacementValue = QStringLiteral("Window Position");
const QString kSystemOption = QStringLiteral("SystemOption");
constexpr int kCaptionHeight = 22;
constexpr int kWorkspaceWidth = 200;
constexpr int kUrlInfoWidth = 175;
constexpr int kUrlListHeight = 200;
constexpr int kTextPaneWidth = 325;
constexpr int kProgressPaneWidth = 300;
constexpr int kAnimationPaneWidth = 14;
constexpr int kBitmapPaneWidth = 18;
constexpr int kFirstStartWidth = 900;
constexpr int kFirstStartHeight = 640;

// A pane that waits for the view of a later piece.
QWidget* EmptyPane(const QString& name, QWidget* parent)
{
    auto* pane = new QWidget(parent);
    pane->setObjectName(name);
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    pane->setPalette(palette);
    return pane;
}

// The status bar's bitmap pane (bitmap 179): a small globe.
QPixmap StatusBitmap()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 64, 128));
    painter.setBrush(QColor(64, 160, 224));
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    painter.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    painter.drawEllipse(QRectF(5, 1.5, 6, 13));
    return pixmap;
}

// The saved placement: the window's normal rectangle (the frameless window's outer edges) and
// whether it was maximised. The toolkit's own record moves a window that lies near the top of
// the screen down by a guessed title-bar height, and this window has none.
constexpr quint32 kPlacementMagic = 0x4b545750;
constexpr quint16 kPlacementVersion = 1;

struct SPlacement
{
    QRect normal;
    bool maximized = false;
};

QByteArray EncodePlacement(const SPlacement& placement)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kPlacementMagic << kPlacementVersion << placement.normal << placement.maximized;
    return bytes;
}

std::optional<SPlacement> DecodePlacement(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    SPlacement placement;
    in >> magic >> version >> placement.normal >> placement.maximized;
    if (in.status() != QDataStream::Ok || magic != kPlacementMagic || version != kPlacementVersion ||
        !placement.normal.isValid())
        return std::nullopt;
    return placement;
}

// A rectangle that lies on no screen any more (a monitor gone) comes back onto the primary one.
QRect OnSomeScreen(QRect rect)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(rect))
            return rect;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        rect.moveTopLeft(screen->availableGeometry().topLeft());
    return rect;
}

} // namespace

CMainFrame::CMainFrame(IMainFrameHost& host, const FolderViewFactory& folderView)
    : m_host(host), m_pCommands(new CCommandTable(this))
{
    setWindowTitle(kTitle);
    setWindowIcon(kestro::menus::ProgramIcon());
    setAcceptDrops(true);
    m_pCommands->SetStateSource([this] { return CommandState(); });
    kestro::menus::ApplyCommandIcons(*m_pCommands);
    // Shortcuts work wherever the window has the focus, menus open or not.
    addActions(m_pCommands->findChildren<QAction*>(Qt::FindDirectChildrenOnly));

    m_pFolderView = folderView ? folderView(nullptr) : new CTabClassView;
    CreateBars();
    CreateClient();
    CreateStatusBar();
    m_pTray = new CTrayIcon(*m_pCommands, this);
    m_pTray->Create();
    connect(m_pTray, &CTrayIcon::Activated, this, [this] { m_pCommands->Run(kMainWindow); });
    RegisterFrameCommands();
    CExchangeCommands::Install(*this, m_host.Settings());
    CFrameCommands::Install(*this, m_host.Settings());
    CMonitorCommands::Install(*this, m_host.Settings());
    // The URL history's entries show once the list gives them their texts.
    for (int i = 1; i < kExploreHistoryCount; ++i)
        m_pCommands->Action(kExploreHistory + i)->setVisible(false);
    SetStatusMode(status::kIdle, false);
    ShowUrlInfoPane(false);
    ApplyViewStyle();
    WatchCommandState();
    m_pCommands->UpdateAll();
}

void CMainFrame::WatchCommandState()
{
    CCommandTable* table = m_pCommands;
    const auto invalidate = [table] { table->Invalidate(); };
    m_focusConnection = connect(qApp, &QApplication::focusChanged, table, [this](QWidget*, QWidget* now) {
        TrackWorkFocus(now);
        m_pCommands->Invalidate();
    });
    // The tree's selection and rows (files opened and closed, folders added and removed).
    connect(m_pFolderView->selectionModel(), &QItemSelectionModel::currentChanged, table, invalidate);
    if (QAbstractItemModel* model = m_pFolderView->model()) {
        connect(model, &QAbstractItemModel::modelReset, table, invalidate);
        connect(model, &QAbstractItemModel::rowsInserted, table, invalidate);
        connect(model, &QAbstractItemModel::rowsRemoved, table, invalidate);
        connect(model, &QAbstractItemModel::dataChanged, table, invalidate);
    }
    connect(m_pToolBar, &QToolBar::visibilityChanged, table, invalidate);
    connect(m_wndWorkspace, &QDockWidget::visibilityChanged, table, invalidate);
    // After a command: the file it acted on may have turned read-only, and a check may have begun.
    connect(table, &CCommandTable::CommandRan, this, [this] {
        if (auto* view = qobject_cast<CTabClassView*>(m_pFolderView))
            view->GetGuards().RefreshReadOnly();
        UpdateCheckAnimation();
        m_pCommands->UpdateAll();
    });
}

void CMainFrame::OnCommandStateChanged()
{
    UpdateCheckAnimation();
    m_pCommands->Invalidate();
}

CMainFrame::~CMainFrame()
{
    // The window's own teardown moves the focus; this object is no frame by then.
    disconnect(m_focusConnection);
}

void CMainFrame::CreateBars()
{
    // The "Go to" popup is the folder history's own; its four commands are the table's.
    m_pGoToMenu = new CGoToMenu(m_pFolderView, this, [this](int id) { return m_pCommands->Action(id); });
    kestro::menus::BuildMainMenu(menuBar(), *m_pCommands, m_pGoToMenu->GetMenu());

    m_pToolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_pToolBar->setObjectName(QStringLiteral("Toolbar"));
    m_pToolBar->setIconSize(QSize(16, 16));
    kestro::menus::BuildToolbar(m_pToolBar, *m_pCommands);
    addToolBar(Qt::TopToolBarArea, m_pToolBar);

    // The bar reads as its first tab; its object name stays, for the saved bar states.
    m_wndWorkspace = new QDockWidget(QStringLiteral("URL folder"), this);
    m_wndWorkspace->setObjectName(QStringLiteral("Workspace"));
    m_wndWorkspace->setAllowedAreas(Qt::AllDockWidgetAreas);
    m_pTabs = new QTabWidget(m_wndWorkspace);
    m_pTabs->setTabPosition(QTabWidget::South);
    m_pTabs->setDocumentMode(true);
    m_pFolderView->setParent(m_pTabs);
    m_pTabs->addTab(m_pFolderView, CBMSkinBitmaps::TreeIcon(3, 4), QStringLiteral("URL folder"));
    m_pTabs->addTab(EmptyPane(QStringLiteral("SearchPane"), m_pTabs), QStringLiteral("Search"));
    m_pTabs->setCurrentIndex(0);
    m_wndWorkspace->setWidget(m_pTabs);
    addDockWidget(Qt::LeftDockWidgetArea, m_wndWorkspace);
    resizeDocks({m_wndWorkspace}, {kWorkspaceWidth}, Qt::Horizontal);

    // The folder tree's context menu shows the table's own actions, so that it shows the same
    // states as the main menu.
    m_pFolderView->SetActionProvider([this](int id) { return m_pCommands->Action(id); });
    m_pFolderView->installEventFilter(this);
}

void CMainFrame::CreateClient()
{
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The caption row has a fixed height; its bar cannot be dragged.
    m_pCaption = new QLabel(kCaptionText, client);
    m_pCaption->setObjectName(QStringLiteral("CaptionBar"));
    m_pCaption->setAlignment(Qt::AlignCenter);
    m_pCaption->setFixedHeight(kCaptionHeight);
    QFont font = m_pCaption->font();
    font.setPixelSize(14);
    m_pCaption->setFont(font);
    m_pCaption->setAutoFillBackground(true);
    QPalette palette = m_pCaption->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Mid));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Base));
    m_pCaption->setPalette(palette);
    layout->addWidget(m_pCaption);

    m_pSplitterMiddle = new QSplitter(Qt::Horizontal, client);
    m_pSplitterMiddle->setObjectName(QStringLiteral("SplitterMiddle"));
    m_pSplitterMiddle->setOpaqueResize(false);
    m_pSplitterMiddle->setChildrenCollapsible(false);
    m_pSplitterMiddle->addWidget(EmptyPane(QStringLiteral("UrlInfoPane"), m_pSplitterMiddle));

    m_wndSplitterRight = new QSplitter(Qt::Vertical, m_pSplitterMiddle);
    m_wndSplitterRight->setObjectName(QStringLiteral("SplitterRight"));
    m_wndSplitterRight->setOpaqueResize(false);
    m_wndSplitterRight->setChildrenCollapsible(false);
    m_wndSplitterRight->addWidget(EmptyPane(QStringLiteral("UrlListPane"), m_wndSplitterRight));
    m_wndSplitterRight->addWidget(EmptyPane(QStringLiteral("PreviewPane"), m_wndSplitterRight));
    m_pSplitterMiddle->addWidget(m_wndSplitterRight);
    m_pSplitterMiddle->setStretchFactor(1, 1);
    m_pSplitterMiddle->setSizes({kUrlInfoWidth, kFirstStartWidth});
    m_wndSplitterRight->setSizes({kUrlListHeight, kUrlListHeight});
    layout->addWidget(m_pSplitterMiddle, 1);
    setCentralWidget(client);
}

void CMainFrame::CreateStatusBar()
{
    auto* bar = new CBMStatusBar(this);
    bar->setSizeGripEnabled(false);
    setStatusBar(bar);

    m_pLogoPane = new QLabel(QStringLiteral("Belmoro"), bar);
    m_pLogoPane->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_pLogoPane->setFixedWidth(m_pLogoPane->fontMetrics().horizontalAdvance(m_pLogoPane->text()) + 2 + 4);
    m_pMessagePane = new QLabel(bar);
    m_pMessagePane->setMinimumWidth(1);
    m_pTextPane = new QLabel(bar);
    m_pTextPane->setFixedWidth(kTextPaneWidth);
    m_pTextPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pProgressPane = new CBMProgressCtrl(bar);
    m_pProgressPane->setFixedWidth(kProgressPaneWidth);
    m_pProgressPane->SetRange(0, 100);
    m_pProgressPane->SetPos(0);
    m_pProgressPane->SetStep(1);
    m_pProgressPane->SetBkColor(CBMSkin::FaceColor());
    m_pProgressPane->ShowText(true);
    m_pAnimationPane = new QLabel(bar);
    m_pAnimationPane->setFixedWidth(kAnimationPaneWidth);
    m_pAnimationPane->setAlignment(Qt::AlignCenter);
    m_pAnimationTimer = new QTimer(this);
    m_pAnimationTimer->setInterval(CTrayIcon::kAnimationIntervalMs / 2);
    connect(m_pAnimationTimer, &QTimer::timeout, this, [this] {
        m_nAnimationFrame = (m_nAnimationFrame + 1) % kestro::menus::kTrayAnimationFrames;
        m_pAnimationPane->setPixmap(kestro::menus::TrayAnimationIcon(m_nAnimationFrame).pixmap(12, 12));
    });
    m_pBitmapPane = new QLabel(bar);
    m_pBitmapPane->setFixedWidth(kBitmapPaneWidth);
    m_pBitmapPane->setAlignment(Qt::AlignCenter);
    m_pBitmapPane->setPixmap(StatusBitmap());
    for (QWidget* pane : {static_cast<QWidget*>(m_pLogoPane), static_cast<QWidget*>(m_pMessagePane),
                          static_cast<QWidget*>(m_pTextPane), static_cast<QWidget*>(m_pProgressPane),
                          static_cast<QWidget*>(m_pAnimationPane), static_cast<QWidget*>(m_pBitmapPane)})
        pane->hide();
}

QList<QWidget*> CMainFrame::StatusPanes() const
{
    QList<QWidget*> panes;
    for (EStatusPane pane : status::PaneOrder(m_nStatusMode, m_bStatusAnimation)) {
        switch (pane) {
        case EStatusPane::Logo:
            panes << m_pLogoPane;
            break;
        case EStatusPane::Message:
            panes << m_pMessagePane;
            break;
        case EStatusPane::Text:
            panes << m_pTextPane;
            break;
        case EStatusPane::Progress:
            panes << m_pProgressPane;
            break;
        case EStatusPane::Animation:
            panes << m_pAnimationPane;
            break;
        case EStatusPane::Bitmap:
            panes << m_pBitmapPane;
            break;
        }
    }
    return panes;
}

void CMainFrame::SetStatusMode(int mode, bool animation)
{
    m_nStatusMode = mode;
    m_bStatusAnimation = animation;
    const QList<QWidget*> panes = StatusPanes();
    if (panes.isEmpty())
        return; // any other mode only stores the two values
    QStatusBar* bar = statusBar();
    bar->setUpdatesEnabled(false);
    for (QWidget* pane : {static_cast<QWidget*>(m_pLogoPane), static_cast<QWidget*>(m_pMessagePane),
                          static_cast<QWidget*>(m_pTextPane), static_cast<QWidget*>(m_pProgressPane),
                          static_cast<QWidget*>(m_pAnimationPane), static_cast<QWidget*>(m_pBitmapPane)})
        bar->removeWidget(pane);
    for (QWidget* pane : panes) {
        bar->addWidget(pane, pane == m_pMessagePane ? 1 : 0);
        pane->show();
    }
    if (animation)
        m_pAnimationTimer->start();
    else
        m_pAnimationTimer->stop();
    bar->setUpdatesEnabled(true);
}

void CMainFrame::SetStatusText(const QString& text)
{
    m_pMessagePane->setText(text);
}

void CMainFrame::SetStatusTexts(const QString& a, const QString& b)
{
    m_pMessagePane->setText(a);
    // Pane 2 is the text pane in the text mode; elsewhere it holds no text.
    m_pTextPane->setText(b);
}

QString CMainFrame::StatusText(int index) const
{
    const QList<QWidget*> panes = StatusPanes();
    if (index < 0 || index >= panes.size())
        return {};
    if (const auto* label = qobject_cast<const QLabel*>(panes[index]))
        return label->text();
    return {};
}

void CMainFrame::SetProgress(int percent)
{
    m_pProgressPane->SetPos(percent);
    m_pProgressPane->SetText(status::ProgressText(m_strProgressPrefix, percent));
    // The bar repaints inside long loads; the user's input waits until the load is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString CMainFrame::ProgressText() const
{
    return m_pProgressPane->GetText();
}

void CMainFrame::UpdateCheckAnimation()
{
    const bool checking = m_isChecking && m_isChecking();
    if (checking != m_bStatusAnimation)
        SetStatusMode(m_nStatusMode, !m_bStatusAnimation);
}

bool CMainFrame::event(QEvent* event)
{
    // The preview's browser has the toolkit make the native window anew when it first shows. The
    // new one is put where the old one is, not where the window manager would put a new window;
    // a maximised one keeps the normal rectangle the user had, which neither the toolkit nor the
    // window manager carries over (see changeEvent).
    if (event->type() == QEvent::WinIdChange && isVisible() && !internalWinId()) {
        setAttribute(Qt::WA_Moved);
        m_bKeepMaximized = isMaximized();
        if (m_bKeepMaximized && !m_rcKeptNormal.isValid())
            m_rcKeptNormal = normalGeometry();
    }
    if (event->type() == QEvent::StatusTip) {
        // A menu prompt: back to the idle mode; a running check's pane comes back once the events
        // in hand are handled.
        if (m_nStatusMode != status::kIdle)
            SetStatusMode(status::kIdle, false);
        SetStatusText(static_cast<QStatusTipEvent*>(event)->tip());
        QMetaObject::invokeMethod(this, &CMainFrame::UpdateCheckAnimation, Qt::QueuedConnection);
        return true;
    }
    return CBMNeoFrmWnd::event(event);
}

// Commands.

SCommandState CMainFrame::CommandState() const
{
    SCommandState state;
    CBMDBTree& tree = m_pFolderView->GetTree();
    state.fileItem = tree.HasSelection();
    state.folder = tree.IsFolderSelected();
    const CBMFolderNode* selected = tree.GetSelectedItem();
    state.folderHasChildren = selected && !selected->children.empty();
    // As kept: read when the file opens and again after each command (one that failed on a file
    // made read-only meanwhile among them), not by a stat on every update.
    state.writable = tree.IsCurFileWritable();
    if (m_listState) {
        const SListState list = m_listState();
        state.selectedRows = list.selectedRows;
        state.reportMode = list.reportMode;
    }
    state.focus = WorkFocus();
    state.checking = m_isChecking && m_isChecking();
    const CBMFolderHistory& history = tree.GetHistory();
    state.canForward = history.CanForward();
    state.canBack = history.CanBack();
    state.windowVisible = isVisible();
    return state;
}

namespace {

// The focus in a menu, the menu bar, or in no window of the program: the user has not moved to
// another view, only reached for a command.
bool IsPassingFocus(const QWidget* focus)
{
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        if (qobject_cast<const QMenuBar*>(w) || qobject_cast<const QMenu*>(w))
            return true;
    }
    return !focus;
}

} // namespace

SCommandState::EFocus CMainFrame::FocusOf(const QWidget* focus) const
{
    const auto in = [focus](const QWidget* view) {
        return view && (focus == view || view->isAncestorOf(focus));
    };
    if (in(UrlListPane()))
        return SCommandState::FocusList;
    if (in(m_pFolderView))
        return SCommandState::FocusTree;
    return SCommandState::FocusOther;
}

SCommandState::EFocus CMainFrame::WorkFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return IsPassingFocus(focus) ? m_eWorkFocus : FocusOf(focus);
}

void CMainFrame::TrackWorkFocus(const QWidget* now)
{
    if (!IsPassingFocus(now))
        m_eWorkFocus = FocusOf(now);
}

void CMainFrame::SetListCommand(int id, CCommandTable::Handler handler)
{
    if (id == kDelete || id == kRename || id == kProperty || id == kMoveToFolder)
        m_listCommands.insert(id, std::move(handler));
    else
        m_pCommands->SetHandler(id, std::move(handler));
}

void CMainFrame::SetTreeCommand(int id, CCommandTable::Handler handler)
{
    if (id == kDelete || id == kRename || id == kProperty || id == kMoveToFolder)
        m_treeCommands.insert(id, std::move(handler));
    else
        m_pCommands->SetHandler(id, std::move(handler));
}

bool CMainFrame::CanRouteByFocus(int id, const SCommandState& state) const
{
    const SCommandInfo* info = CCommandTable::Find(id);
    if (!info || !CCommandTable::Evaluate(info->rule, state))
        return false;
    // The tree takes the command whenever the list does not have the focus.
    const auto& target = state.focus == SCommandState::FocusList ? m_listCommands : m_treeCommands;
    return target.contains(id);
}

void CMainFrame::RouteByFocus(int id)
{
    const auto& target = WorkFocus() == SCommandState::FocusList ? m_listCommands : m_treeCommands;
    if (const auto handler = target.constFind(id); handler != target.constEnd())
        (*handler)();
}

void CMainFrame::RegisterFrameCommands()
{
    CCommandTable& t = *m_pCommands;
    for (int id : {kDelete, kRename, kProperty, kMoveToFolder}) {
        t.SetHandler(id, [this, id] { RouteByFocus(id); });
        t.SetEnabledRule(id, [this, id](const SCommandState& s) { return CanRouteByFocus(id, s); });
    }

    // The folder tree's own operations.
    CBMDBTreeView* tree = m_pFolderView;
    SetTreeCommand(kRename, [tree] { tree->BeginRename(tree->GetSelectedItem()); });
    t.SetHandler(kExpandFolder, [tree] { tree->ExpandAll(tree->GetSelectedItem()); });
    t.SetHandler(kCollapseFolder, [tree] { tree->CollapseAll(tree->GetSelectedItem()); });
    t.SetHandler(kParentFolder, [tree] { tree->GoToParentFolder(); });
    t.SetHandler(kFileFolder, [tree] { tree->GoToFileRoot(); });
    t.SetHandler(kForward, [tree] { tree->StepHistory(true); });
    t.SetHandler(kBack, [tree] { tree->StepHistory(false); });

    // Panes and bars.
    t.SetHandler(kUrlFolder, [this] { ShowWorkspace(!IsWorkspaceVisible()); });
    t.SetCheckedRule(kUrlFolder, [this](const SCommandState&) { return IsWorkspaceVisible(); });
    t.SetHandler(kUrlPreview, [this] { ShowPreviewPane(!m_bPreviewShown); });
    t.SetCheckedRule(kUrlPreview, [this](const SCommandState&) { return m_bPreviewShown; });
    t.SetHandler(kUrlInfo, [this] { ShowUrlInfoPane(!m_bUrlInfoShown); });
    t.SetCheckedRule(kUrlInfo, [this](const SCommandState&) { return m_bUrlInfoShown; });
    t.SetHandler(kToolbar, [this] { m_pToolBar->setVisible(!m_pToolBar->isVisible()); });
    t.SetCheckedRule(kToolbar, [this](const SCommandState&) { return m_pToolBar->isVisibleTo(this); });
    t.SetHandler(kStatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisibleTo(this)); });
    t.SetCheckedRule(kStatusBar, [this](const SCommandState&) { return statusBar()->isVisibleTo(this); });
    t.SetHandler(kKeepOnTop, [this] { SetTopMost(!IsTopMost()); });
    t.SetCheckedRule(kKeepOnTop, [this](const SCommandState&) { return IsTopMost(); });
    t.SetHandler(kMainWindow, [this] { ShowMainWindow(); });
    // Find shows the Workspace too: its tab would otherwise change out of sight.
    t.SetHandler(kFind, [this] {
        ShowWorkspace(true);
        m_pTabs->setCurrentIndex(1);
    });
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The folder tree's context menu shows the table's actions: bring their states up to date.
    if (watched == m_pFolderView && event->type() == QEvent::ContextMenu)
        m_pCommands->UpdateAll();
    return CBMNeoFrmWnd::eventFilter(watched, event);
}

// Panes.

QWidget* CMainFrame::ReplacePane(QSplitter* splitter, int index, QWidget* pane)
{
    QWidget* old = splitter->widget(index);
    const QList<int> sizes = splitter->sizes();
    const bool visible = old->isVisibleTo(splitter);
    splitter->replaceWidget(index, pane);
    pane->setVisible(visible);
    splitter->setSizes(sizes);
    old->deleteLater();
    return pane;
}

void CMainFrame::SetCaptionText(const QString& text)
{
    m_pCaption->setText(text.isEmpty() ? kCaptionText : text);
}

QString CMainFrame::CaptionText() const
{
    return m_pCaption->text();
}

void CMainFrame::SetUrlListPane(QWidget* pane)
{
    ReplacePane(m_wndSplitterRight, 0, pane);
    ApplyViewStyle();
}

void CMainFrame::SetPreviewPane(QWidget* pane)
{
    ReplacePane(m_wndSplitterRight, 1, pane);
}

void CMainFrame::SetUrlInfoPane(QWidget* pane)
{
    ReplacePane(m_pSplitterMiddle, 0, pane);
}

void CMainFrame::SetSearchPane(QWidget* pane)
{
    QWidget* old = m_pTabs->widget(1);
    m_pTabs->removeTab(1);
    m_pTabs->insertTab(1, pane, QStringLiteral("Search"));
    old->deleteLater();
}

QWidget* CMainFrame::UrlListPane() const
{
    return m_wndSplitterRight->widget(0);
}

QWidget* CMainFrame::PreviewPane() const
{
    return m_wndSplitterRight->widget(1);
}

QWidget* CMainFrame::UrlInfoPane() const
{
    return m_pSplitterMiddle->widget(0);
}

void CMainFrame::ShowUrlInfoPane(bool show)
{
    m_bUrlInfoShown = show;
    UrlInfoPane()->setVisible(show);
}

void CMainFrame::ShowPreviewPane(bool show)
{
    m_bPreviewShown = show;
    PreviewPane()->setVisible(show);
}

void CMainFrame::ShowWorkspace(bool show)
{
    m_wndWorkspace->setVisible(show);
}

bool CMainFrame::IsWorkspaceVisible() const
{
    return m_wndWorkspace->isVisibleTo(this);
}

void CMainFrame::ApplyViewStyle()
{
    const SViewStyle style = SViewStyle::Load(m_host.Settings(), QApplication::palette());
    const auto colour = [](QWidget* view, const QColor& back, const QColor& text) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, back);
        palette.setColor(QPalette::Text, text);
        view->setPalette(palette);
    };
    colour(m_pFolderView, style.twBack, style.twText);
    // Hot tracking: the row under the mouse is highlighted, in the tree and in the list.
    const bool track = style.twMouseTrack != 0;
    kestro::hottrack::SetEnabled(*m_pFolderView, track);
    if (auto* view = qobject_cast<CTabClassView*>(m_pFolderView))
        view->SetAutoExpandCollapse(style.twAutoExpCol != 0);

    auto* list = qobject_cast<CBMListView*>(UrlListPane());
    if (!list)
        return;
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(list->GetDetailsView()),
                                    static_cast<QAbstractItemView*>(list->GetIconView())}) {
        colour(view, style.uwBack, style.uwText);
        kestro::hottrack::SetEnabled(*view, track);
    }
    QHeaderView* header = list->GetDetailsView()->horizontalHeader();
    QFont font = header->font();
    font.setBold(style.uwBoldText != 0);
    header->setFont(font);
}

// Showing, hiding and closing.

void CMainFrame::InitialShowWindow()
{
    CSettingsStore& settings = m_host.Settings();
    QByteArray bytes;
    const bool saved = settings.GetProfileBinary(kPlacementSection, kPlacementValue, &bytes);
    if (const std::optional<SPlacement> placement = saved ? DecodePlacement(bytes) : std::nullopt) {
        setGeometry(OnSomeScreen(placement->normal));
        if (placement->maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    } else if (!saved || !restoreGeometry(bytes)) { // the toolkit's record of earlier versions
        resize(kFirstStartWidth, kFirstStartHeight);
    }
    // A state that names bars that no longer exist is ignored by Qt.
    if (settings.GetProfileBinary(kBarStateSection, kBarStateValue, &bytes))
        restoreState(bytes);
    // A hidden start needs a tray to come back from.
    if (settings.GetProfileInt(kSystemOption, QStringLiteral("MiniRun"), 0) != 0 && m_pTray->IsAvailable()) {
        m_bTrayMaximized = isMaximized();
        m_rcTrayNormal = NormalRect();
        m_pTray->SetWindowVisible(false);
        return;
    }
    // The saved placement never starts the window minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    m_pFolderView->setFocus();
}

void CMainFrame::SaveWindowState()
{
    CSettingsStore& settings = m_host.Settings();
    settings.WriteProfileBinary(kBarStateSection, kBarStateValue, saveState());
    SPlacement placement;
    placement.normal = NormalRect();
    placement.maximized = m_rcTrayNormal.isValid() ? m_bTrayMaximized : isMaximized();
    settings.WriteProfileBinary(kPlacementSection, kPlacementValue, EncodePlacement(placement));
}

QRect CMainFrame::NormalRect() const
{
    if (m_rcTrayNormal.isValid())
        return m_rcTrayNormal;
    // A maximised or minimised window keeps the rectangle it had before as its normal one.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return geometry();
    if (m_rcKeptNormal.isValid())
        return m_rcKeptNormal;
    return normalGeometry().isValid() ? normalGeometry() : geometry();
}

void CMainFrame::ShowMainWindow()
{
    // Taken first: the window may show on its way back.
    const QRect trayNormal = std::exchange(m_rcTrayNormal, QRect());
    Qt::WindowStates maximized = windowState() & Qt::WindowMaximized;
    if (!isVisible()) {
        // A minimise through the toolkit leaves the window system a hint that the window starts
        // minimised, and a window manager that restored the window itself leaves the hint as it
        // was: the next show would map it minimised, out of sight without a task bar. Going
        // through minimised and back has the hint written anew, and hands the window to the
        // window manager again, minimised.
        setWindowState(Qt::WindowMinimized);
        setWindowState(Qt::WindowNoState);
        // Withdrawn into the tray, the window lost its place and its maximised state with the
        // window manager, which has just placed it as a new window: while it is still out of
        // sight it is told both, as they were when it went into the tray.
        if (trayNormal.isValid()) {
            maximized = m_bTrayMaximized ? Qt::WindowMaximized : Qt::WindowNoState;
            setGeometry(trayNormal);
            // The toolkit passes a place on only when it differs from the one it holds, and this
            // one may not; the frame position is passed on always (the frameless window's frame
            // is its own edge).
            if (QWindow* window = windowHandle())
                window->setFramePosition(trayNormal.topLeft());
        }
        setWindowState(maximized | Qt::WindowMinimized);
    }
    show();
    // Restored, maximised if it was, never minimised.
    setWindowState(maximized);
    raise();
    activateWindow();
}

bool CMainFrame::HideToTray()
{
    if (!m_pTray->IsAvailable())
        return false;
    if (!m_rcTrayNormal.isValid()) {
        m_bTrayMaximized = isMaximized();
        m_rcTrayNormal = NormalRect();
    }
    hide();
    return true;
}

void CMainFrame::showEvent(QShowEvent* event)
{
    CBMNeoFrmWnd::showEvent(event);
    m_pTray->SetWindowVisible(true);
    // The tray icon moves whenever the window is shown, and rests while it is hidden.
    m_pTray->StartAnimation();
    UpdateCheckAnimation();
    m_pCommands->Invalidate();
}

void CMainFrame::hideEvent(QHideEvent* event)
{
    CBMNeoFrmWnd::hideEvent(event);
    m_pTray->SetWindowVisible(false);
    m_pTray->StopAnimation();
    m_pCommands->Invalidate();
}

void CMainFrame::changeEvent(QEvent* event)
{
    CBMNeoFrmWnd::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates away = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
        // A window made anew while maximised that the window manager reports unmaximised, without
        // the user asking, is maximised again.
        if (std::exchange(m_bKeepMaximized, false) && event->spontaneous() && !(windowState() & away)) {
            QTimer::singleShot(0, this, [this] { setWindowState(windowState() | Qt::WindowMaximized); });
        } else if (m_rcKeptNormal.isValid() &&
                   (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized) &&
                   !(windowState() & away)) {
            // Restored: back to the rectangle the user had before the window was made anew.
            setGeometry(std::exchange(m_rcKeptNormal, QRect()));
        }
    }
    // Minimising goes to the tray where there is one, and to the task bar elsewhere.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_pTray->IsAvailable())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                HideToTray();
        });
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    const bool toTray = m_host.Settings().GetProfileInt(kSystemOption, QStringLiteral("CloseWnd"), 0) != 0;
    if (toTray && !m_host.IsExiting() && HideToTray()) {
        event->ignore();
        return;
    }
    if (ShowMessageBox(QStringLiteral("Do you really want to exit?"), QString(), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        m_host.SetExiting(false);
        event->ignore();
        return;
    }
    // The check writes through its own connection: it ends before the files close.
    if (m_stopCheck)
        m_stopCheck();
    m_host.CloseAllFiles();
    SaveWindowState();
    event->accept();
    CBMNeoFrmWnd::closeEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    OpenDroppedFiles(*event->mimeData());
    event->acceptProposedAction();
}

void CMainFrame::OpenDroppedFiles(const QMimeData& data)
{
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            m_host.OpenDocumentFile(url.toLocalFile());
    }
}
