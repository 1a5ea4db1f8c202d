/*
 * The URL list: it loads a folder's bookmark rows from a file's database into the list model, or
 * shows a search's hits, and keeps the selection, current row, scroll positions and an open rename
 * across a reload of the same rows. m_nFolderId, m_loaded and m_bShowsHits together say what is
 * shown; LoadFolder, Refresh and the file-root branch of OnFolderSelected set all three, and
 * ShowRows sets the last two. Most row commands go to a command object made by SetCommandHost and
 * do nothing, or return false, until it exists. Opening and previewing go through an opener that
 * uses the view's own launcher unless another is given.
 */
#include "store/KestroView.h"

#include "foundation/db/FieldByKey.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/util/UrlDataSource.h"
#include "platform/registry/SettingsStore.h"
#include "platform/shell/BrowserLauncher.h"
#include "store/UrlCommands.h"
#include "store/UrlListColumns.h"
#include "store/UrlListUi.h"
#include "store/UrlOpener.h"
#include "store/UrlSearch.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <span>

namespace {

// The settings section from which SetupColumns reads the stored column layout.
const QString kLayoutSection = QStringLiteral("UrlListCol");
// Column ids of the sort commands besides name and level.
constexpr int kUrlAddressColumn = 2;
constexpr int kUrlValidColumn = 8;

// Every row shows image 193; a stand-in from the style until the program carries the art.
QIcon UrlItemIcon()
{
    const QString art = QStringLiteral(":/kestro/skin/193.png");
    // Falls back to the style's link icon when the resource is absent, so every row still gets an
    // icon.
    return QFile::exists(art) ? QIcon(art) : QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon);
}

} // namespace

CKestroView::CKestroView(QWidget* parent, CSettingsStore* settings) : CBMDBListView(parent)
{
    // Without a store from the caller, the view makes and owns one; the pointer handed on below
    // then lives exactly as long as the view.
    if (!settings) {
        m_ownSettings = std::make_unique<CSettingsStore>();
        settings = m_ownSettings.get();
    }
    SetSettingsStore(settings);
    // Only the columns that kestro::IsFormattedUrlColumn accepts go through FormatCellText; the
    // others show their stored text.
    GetModel().SetFormatter([this](int id, const QString& stored) { return FormatCellText(id, stored); },
                            kestro::IsFormattedUrlColumn);
    GetModel().SetLabelColumnId(kestro::kUrlNameColumn);
    GetModel().SetItemIcon(UrlItemIcon());
    SetContextMenuId(kContextMenu);
    m_pOwnLauncher = std::make_unique<CBrowserLauncher>();
    // The opener starts on the view's own launcher; SetBrowserLauncher can switch it later.
    m_pOpener = std::make_unique<CUrlOpener>(*settings, *m_pOwnLauncher);
    Create();
}

CKestroView::~CKestroView() = default;

void CKestroView::InitColumnNames()
{
    m_columnNames.clear();
    m_displayNames.clear();
    // Both lists are filled in column-id order, so a column's id is its index; GetColumnName and
    // GetDisplayName rely on this.
    for (int id = 0; id < kestro::kUrlColumnCount; ++id) {
        const kestro::SUrlColumn* column = kestro::UrlColumn(id);
        m_columnNames << QString::fromLatin1(column->name);
        m_displayNames << QString::fromUtf8(column->title);
    }
}

const QString& CKestroView::GetColumnName(int id) const
{
    static const QString kNone;
    // An id outside the lists yields a static empty string, so the returned reference stays valid
    // for any id.
    return id >= 0 && id < m_columnNames.size() ? m_columnNames[id] : kNone;
}

const QString& CKestroView::GetDisplayName(int id) const
{
    static const QString kNone;
    return id >= 0 && id < m_displayNames.size() ? m_displayNames[id] : kNone;
}

void CKestroView::SetupColumns()
{
    CBMColumnDefs* defs = CreateColumnDefs();
    // Only ids kFirstListColumn to kLastListColumn become list columns; by default ids 1 to 9 are
    // shown and the name column cannot be hidden, and the layout stored under kLayoutSection is
    // read afterwards.
    for (int id = kestro::kFirstListColumn; id <= kestro::kLastListColumn; ++id) {
        const kestro::SUrlColumn* column = kestro::UrlColumn(id);
        defs->AddDefinition(id, GetDisplayName(id), column->format, column->width, 0);
    }
    defs->SetShownIds({1, 2, 3, 4, 5, 6, 7, 8, 9});
    defs->SetRequiredIds({kestro::kUrlNameColumn});
    defs->Load(*GetSettingsStore(), kLayoutSection);
    ApplyColumnDefs();
}

QString CKestroView::FormatCellText(int columnId, const QString& stored) const
{
    return kestro::FormatUrlCellText(columnId, stored);
}

QStringList CKestroView::ShownColumnNames() const
{
    // The model's columns, so that field k of a row lands in column k.
    QStringList names;
    for (const CBMColumnDef& column : GetModel().GetColumns())
        names << GetColumnName(column.id);
    return names;
}

QString CKestroView::GetSelectSql() const
{
    return kestro::BuildUrlSelectSql(ShownColumnNames(), m_nFolderId);
}

void CKestroView::SetCaptionText(const QString& text)
{
    m_strCaption = text;
    emit CaptionTextChanged(text);
}

void CKestroView::Clear()
{
    GetModel().Clear();
}

QString CKestroView::GetLoadedPath() const
{
    const std::shared_ptr<CNXDBConnect> connection = m_loaded.Lock();
    return connection ? connection->GetPath() : QString();
}

bool CKestroView::OnFolderSelected(const SFileRef& file, int folderId, const QString& itemPath)
{
    m_strItemPath = itemPath;
    // The file root branch returns true without reading anything from the database.
    if (folderId <= 0) {
        // Ids overlap between files, so a file root must not keep the last folder's id: a later
        // refresh would list that id's rows of another file.
        SetFile(file);
        m_nFolderId = -1;
        m_loaded = {};
        m_bShowsHits = false;
        Clear();
        return true;
    }
    return LoadFolder(file, folderId);
}

bool CKestroView::LoadFolder(SFileRef file, long folderId)
{
    // The load never yields to the event loop, so nothing can start a second one meanwhile; this
    // only guards against a caller inside a load.
    if (m_bLoading)
        return false;
    m_bLoading = true;
    const std::shared_ptr<CNXDBConnect> connection = file.Lock();
    // The rows count as the same only for the same folder id in the same non-empty file that was
    // last loaded. Example: refreshing folder 7 of file A keeps selection and scroll; choosing
    // folder 7 of file B starts at the top.
    const bool sameRows = folderId == m_nFolderId && !file.IsNone() && file == m_loaded;
    const SViewState state = sameRows ? SaveState() : SViewState();

    Clear();
    m_bShowsHits = false;
    m_nFolderId = folderId;
    SetFile(file);
    // Cleared before the read, so a failed load records no file; Refresh then falls back to
    // GetFile().
    m_loaded = {};
    bool ok = true;
    if (folderId > 0) {
        ok = LoadRows(connection.get(), GetSelectSql(), GetColumnName(0), ShownColumnNames());
        if (ok) {
            m_loaded = file;
            if (sameRows)
                RestoreState(state);
            else {
                GetDetailsView()->scrollToTop();
                GetIconView()->scrollToTop();
            }
            // The caption counts the rows just read into the model.
            SetCaptionText(kestro::UrlListCaption(m_strItemPath, folderId, GetModel().rowCount()));
        }
    } else {
        // No folder is followed (a file root): the emptied list must not keep the caption of the
        // rows it showed, a search's hits say.
        SetCaptionText(kestro::UrlListCaption(m_strItemPath, folderId, 0));
    }
    // No return lies between setting and clearing the flag, so a finished load always clears it.
    m_bLoading = false;
    return ok;
}

bool CKestroView::Refresh()
{
    // Folder ids overlap between files: once the rows' file has left the list, this id names no
    // folder of any file shown, so nothing is listed.
    if (m_nFolderId > 0 && !m_loaded.Lock()) {
        m_nFolderId = -1;
        m_loaded = {};
        m_bShowsHits = false;
        Clear();
        return false;
    }
    // When no rows were loaded, the file set on the view is used; with a folder id of zero or less
    // LoadFolder only empties the list and sets the caption.
    return LoadFolder(m_loaded.IsNone() ? GetFile() : m_loaded, m_nFolderId);
}

bool CKestroView::ReloadShownRows()
{
    const std::shared_ptr<CNXDBConnect> connection = m_loaded.Lock();
    // Only a list of hits is read again by id; a folder listing is simply loaded again.
    if (!m_bShowsHits || !connection)
        return Refresh();
    // A few hundred ids a query keep each statement small, however many hits there are; bound, so
    // that one prepared statement serves every query of every reload. The hits stay in the order
    // shown; a row deleted meanwhile is left out.
    constexpr size_t kIdsAQuery = 500;
    const QStringList columns = ShownColumnNames();
    // One statement with a fixed number of bound ids; the last chunk passes fewer ids. Example:
    // 1200 hits take three queries of 500, 500 and 200 ids.
    const QString sql = kestro::BuildUrlRowsSql(columns, int(kIdsAQuery));
    const SViewState state = SaveState();
    const int before = GetModel().rowCount();
    const bool ok = GetModel().ReadShownRowsAgain([&](const std::vector<qint64>& ids,
                                                      const CBMListModel::RowPut& put) {
        std::vector<CBMListRow> fresh;
        for (size_t first = 0; first < ids.size(); first += kIdsAQuery) {
            const std::span<const qint64> some(ids.data() + first, std::min(kIdsAQuery, ids.size() - first));
            fresh.clear();
            if (!AppendRows(connection.get(), sql, GetColumnName(0), columns, fresh, some))
                return false;
            for (CBMListRow& row : fresh)
                put(std::move(row));
        }
        return true;
    });
    // The state is restored after the reread, so hits that are still present stay selected where
    // they were.
    RestoreState(state);
    // The caption is rewritten only when rows were dropped, keeping the one the search set
    // otherwise.
    if (GetModel().rowCount() != before)
        SetCaptionText(kestro::SearchResultCaption(GetModel().rowCount()));
    return ok;
}

void CKestroView::CustomizeColumns()
{
    CBMDBListView::CustomizeColumns();
    // The rows are read again so that their fields match the changed set of shown columns.
    Refresh();
}

bool CKestroView::ShowUrlById(long urlId)
{
    CNXDBRecordset recordset(GetConnection());
    // Returns false only when the query fails; an id with no row still returns true and inserts
    // nothing.
    if (!recordset.Open(QStringLiteral("select * from kt_url where url_id = %1").arg(urlId)))
        return false;
    std::vector<CBMListRow> rows = ReadRows(recordset, GetColumnName(0), ShownColumnNames());
    // The found row goes to the top of the list, not into sorted position.
    if (!rows.empty())
        GetModel().InsertRow(0, std::move(rows.front()));
    return true;
}

void CKestroView::SetSearchOutput(CUrlSearch& search) const
{
    // The search formats its output with the model's own rules, so hits read the same as listed
    // rows.
    search.SetOutputColumns(
        ShownColumnNames(),
        [this](int column, const QString& stored) { return GetModel().FormatText(column, stored); },
        [this](int column) { return GetModel().ShowsStored(column); });
}

void CKestroView::ShowRows(const SFileRef& file, std::vector<CBMListRow> rows)
{
    SetFile(file);
    m_loaded = file;
    // Marks the list as hits, so ReloadShownRows rereads these rows by id instead of reloading a
    // folder; the folder id is left unchanged.
    m_bShowsHits = true;
    GetModel().SetShownRows(std::move(rows));
    GetDetailsView()->scrollToTop();
    GetIconView()->scrollToTop();
}

CKestroView::SViewState CKestroView::SaveState() const
{
    SViewState state;
    const CBMListModel& model = GetModel();
    // Rows are remembered by their item ids, not their positions, so they are found again after
    // rows move, appear or vanish.
    for (int row : GetSelectedRows())
        state.selected << model.ItemData(row);
    const QModelIndex current = GetSelectionModel()->currentIndex();
    if (current.isValid()) {
        state.hasCurrent = true;
        state.current = model.ItemData(current.row());
    }
    state.detailsX = GetDetailsView()->horizontalScrollBar()->value();
    state.detailsY = GetDetailsView()->verticalScrollBar()->value();
    state.iconsX = GetIconView()->horizontalScrollBar()->value();
    state.iconsY = GetIconView()->verticalScrollBar()->value();
    state.rename = GetOpenRename();
    return state;
}

void CKestroView::RestoreState(const SViewState& state)
{
    const CBMListModel& model = GetModel();
    const int columns = model.columnCount();
    // A model without columns can hold no selection, so nothing is restored.
    if (columns == 0)
        return;
    QHash<qint64, int> rowOf;
    rowOf.reserve(model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row)
        rowOf.insert(model.ItemData(row), row);

    QList<int> rows;
    for (qint64 id : state.selected) {
        auto it = rowOf.constFind(id);
        if (it != rowOf.constEnd())
            rows << *it;
    }
    // Sorting lets consecutive rows merge into ranges. Example: rows 3, 4, 5 and 9 become the
    // ranges 3 to 5 and 9 to 9.
    std::sort(rows.begin(), rows.end());
    // Neighbouring rows go in as one range, so a selection of thousands stays cheap.
    QItemSelection selection;
    for (int i = 0; i < rows.size();) {
        int j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.append(QItemSelectionRange(model.index(rows[i], 0), model.index(rows[j], columns - 1)));
        i = j + 1;
    }
    QItemSelectionModel* selectionModel = GetSelectionModel();
    // NoUpdate moves the current row without touching the selection; it lands on the label column,
    // or column 0 when there is none.
    if (state.hasCurrent) {
        auto it = rowOf.constFind(state.current);
        if (it != rowOf.constEnd())
            selectionModel->setCurrentIndex(model.index(*it, std::max(0, model.GetLabelColumn())),
                                            QItemSelectionModel::NoUpdate);
    }
    // ClearAndSelect replaces whatever selection the model holds after the reload; ids no longer
    // present are simply left out.
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);

    // The scroll bars know the new row count only once the views are laid out.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(GetDetailsView()),
                                    static_cast<QAbstractItemView*>(GetIconView())}) {
        // Hidden views are not laid out; their scroll values are still set below.
        if (view->isVisible())
            view->doItemsLayout();
    }
    GetDetailsView()->horizontalScrollBar()->setValue(state.detailsX);
    GetDetailsView()->verticalScrollBar()->setValue(state.detailsY);
    GetIconView()->horizontalScrollBar()->setValue(state.iconsX);
    GetIconView()->verticalScrollBar()->setValue(state.iconsY);
    ReopenRename(state.rename);
}

void CKestroView::SetCommandHandler(int id, std::function<void()> handler)
{
    m_handlers.insert(id, std::move(handler));
}

std::unique_ptr<QMenu> CKestroView::BuildContextMenu(int menuId)
{
    if (menuId != kContextMenu)
        return nullptr;
    // An item's action is the provider's shared one if it has it; otherwise the menu's own, run by
    // a handler set with SetCommandHandler, else a built-in one for Select All, Reserve Select and
    // Rename, else disabled.
    auto menu = std::make_unique<QMenu>();
    struct SItem
    {
        int id;
        const char* text;
    };
    static const SItem kItems[] = {
        {ID_NEW_URL, "New B&ookmark..."},
        {ID_DELETE, "&Delete\tDEL"},
        {ID_RENAME, "Re&name"},
        {ID_PREVIEW_URL, "&Preview URL"},
        {ID_EXPLORE_URL, "Explore URL"},
        {ID_SELECT_ALL, "&Select All\tCtrl+A"},
        {ID_RESERVE_SELECT, "R&eserve Select"},
        {ID_URL_STATUS, "URL S&tatus..."},
        {ID_URL_LOG, "URL &Log..."},
        {ID_PROPERTY, "&Property...\tCtrl-ENTER"},
    };
    for (const SItem& item : kItems) {
        if (QAction* shared = m_actionProvider ? m_actionProvider(item.id) : nullptr) {
            menu->addAction(shared);
            continue;
        }
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        action->setData(item.id);
        std::function<void()> handler = m_handlers.value(item.id);
        if (!handler) {
            if (item.id == ID_SELECT_ALL)
                handler = [this] { SelectAll(); };
            else if (item.id == ID_RESERVE_SELECT)
                handler = [this] { InvertSelection(); };
            else if (item.id == ID_RENAME)
                handler = [this] { BeginRename(); };
        }
        action->setEnabled(bool(handler));
        if (handler)
            QObject::connect(action, &QAction::triggered, menu.get(), handler);
    }
    return menu;
}

void CKestroView::SetCommandHost(IUrlListHost* host, IUrlListUi* ui)
{
    // The earlier command object and its own UI go first; with no host none remains, and the
    // handlers set below stay registered but then call methods that do nothing.
    m_pCommands.reset();
    m_pOwnUi.reset();
    if (!host)
        return;
    if (!ui) {
        // Without a UI from the caller, the view makes and owns one.
        m_pOwnUi = std::make_unique<CUrlListUi>(this, *GetSettingsStore());
        ui = m_pOwnUi.get();
    }
    m_pCommands = std::make_unique<CUrlCommands>(*host, *ui, *GetSettingsStore());
    m_pCommands->SetRefresh([this] { return Refresh(); });
    SetCommandHandler(ID_NEW_URL, [this] { NewBookmark(); });
    SetCommandHandler(ID_DELETE, [this] { DeleteSelectedUrls(); });
    SetCommandHandler(ID_PROPERTY, [this] { EditUrlProperties(); });
    SetCommandHandler(ID_URL_STATUS, [this] { EditUrlStatus(); });
    SetCommandHandler(ID_EXPLORE_URL, [this] { ExploreSelectedUrl(); });
}

bool CKestroView::AllowChange(const SFileRef& file)
{
    // With no command object every change is allowed.
    return !m_pCommands || m_pCommands->AllowChange(file);
}

QList<qint64> CKestroView::GetSelectedIds() const
{
    QList<qint64> ids;
    for (int row : GetSelectedRows())
        ids << GetModel().ItemData(row);
    return ids;
}

bool CKestroView::AddUrl(const QString& name, const QString& address, long folderId, const QString* note)
{
    return m_pCommands && m_pCommands->AddUrl(name, address, folderId, note);
}

void CKestroView::NewBookmark()
{
    if (m_pCommands)
        m_pCommands->NewBookmark();
}

void CKestroView::EditUrlProperties()
{
    // Only the first selected row is edited.
    const int row = GetFirstSelectedRow();
    if (m_pCommands && row >= 0)
        m_pCommands->EditUrlProperties(GetFile(), long(GetModel().ItemData(row)));
}

bool CKestroView::DeleteSelectedUrls()
{
    return m_pCommands && m_pCommands->DeleteUrls(GetFile(), GetSelectedIds());
}

bool CKestroView::DeleteFolderUrls(long folderId)
{
    return m_pCommands && m_pCommands->DeleteFolderUrls(GetFile(), folderId);
}

bool CKestroView::MoveSelectedUrls()
{
    // Move and copy share one call; the last argument is true for a move.
    return m_pCommands && m_pCommands->MoveOrCopySelected(GetFile(), GetSelectedIds(), m_nFolderId, true);
}

bool CKestroView::CopySelectedUrls()
{
    return m_pCommands && m_pCommands->MoveOrCopySelected(GetFile(), GetSelectedIds(), m_nFolderId, false);
}

bool CKestroView::MoveOrCopyUrls(long folderId, bool move)
{
    return m_pCommands && m_pCommands->MoveOrCopyUrls(GetFile(), GetSelectedIds(), folderId, move);
}

bool CKestroView::MoveOrCopyUrl(long urlId, long folderId, bool move)
{
    return m_pCommands && m_pCommands->MoveOrCopyUrl(GetFile(), urlId, folderId, move);
}

void CKestroView::CopyUrlsAsText()
{
    if (m_pCommands)
        m_pCommands->CopyUrlsAsText(GetFile(), GetSelectedIds());
}

void CKestroView::CopyUrlsAsHtml()
{
    if (m_pCommands)
        m_pCommands->CopyUrlsAsHtml(GetFile(), GetSelectedIds());
}

void CKestroView::SortByColumnId(int id)
{
    // A column that is not shown sorts nothing.
    const int column = GetModel().FindColumn(id);
    // The second argument is true unless the model is currently sorted ascending.
    if (column >= 0)
        SortList(column, GetModel().GetSortOrder() != Qt::AscendingOrder);
}

void CKestroView::SortByName()
{
    SortByColumnId(kestro::kUrlNameColumn);
}

void CKestroView::SortByUrl()
{
    SortByColumnId(kUrlAddressColumn);
}

void CKestroView::SortByLevel()
{
    SortByColumnId(kestro::kUrlLevelColumn);
}

void CKestroView::SortByValid()
{
    SortByColumnId(kUrlValidColumn);
}

QMimeData* CKestroView::GetDragDataSource()
{
    auto source = std::make_unique<CUrlDataSource>();
    // Ids are narrowed to 32 bits for the drag data.
    for (qint64 id : GetSelectedIds())
        source->AddId(quint32(id));
    return source.release(); // the caller owns it
}

void CKestroView::SetPreviewSink(std::function<void(const QString&)> preview)
{
    m_preview = std::move(preview);
    SetCommandHandler(ID_PREVIEW_URL, [this] { PreviewSelectedUrl(); });
}

void CKestroView::SetBrowserLauncher(IBrowserLauncher* launcher)
{
    // A null launcher returns the opener to the view's own one.
    m_pOpener->SetLauncher(launcher ? *launcher : *m_pOwnLauncher);
}

bool CKestroView::ExploreSelectedUrl()
{
    const int row = GetFirstSelectedRow();
    return row >= 0 && m_pOpener->OpenBookmark(GetFile(), long(GetModel().ItemData(row)));
}

bool CKestroView::OpenHistoryUrl(int index)
{
    return m_pOpener->OpenHistoryUrl(index);
}

bool CKestroView::PreviewSelectedUrl()
{
    const int row = GetFirstSelectedRow();
    if (row < 0 || !m_preview)
        return false;
    const std::shared_ptr<CNXDBConnect> connection = GetFile().Lock();
    // The address is looked up by url_id in kt_url of the file on the view and handed to the
    // preview sink.
    m_preview(GetFieldByKey(connection.get(), QStringLiteral("kt_url"), QStringLiteral("url_id"),
                            QStringLiteral("url_address"), int(GetModel().ItemData(row))));
    return true;
}

void CKestroView::EditUrlStatus()
{
    if (m_pCommands)
        m_pCommands->EditUrlStatus(GetFile(), GetSelectedIds());
}

bool CKestroView::AddPageAsBookmark(const QString& address)
{
    return m_pCommands && m_pCommands->AddPageToCurFolder(address);
}

bool CKestroView::DeleteInvalidUrls()
{
    return m_pCommands && m_pCommands->DeleteInvalidUrls();
}

bool CKestroView::ScanForDuplicates()
{
    if (!m_pCommands)
        return false;
    // The wait cursor stays up for the whole scan and is restored before the result is returned.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_pCommands->ScanForDuplicates();
    QGuiApplication::restoreOverrideCursor();
    return ok;
}
