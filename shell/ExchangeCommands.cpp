#include "shell/ExchangeCommands.h"

#include "exchange/CompressTask.h"
#include "exchange/ImpExpTask.h"
#include "exchange/ProgressDlg.h"
#include "exchange/SelDirDlg.h"
#include "exchange/SynPropDlg.h"
#include "exchange/TypedUrls.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/util/BMRegistry.h"
#include "foundation/util/MessageBox.h"
#include "shell/CleanTools.h"
#include "shell/CommandIds.h"
#include "shell/ExchangeAdapter.h"
#include "shell/MainFrame.h"
#include "store/FileCommands.h"
#include "store/FileGuards.h"
#include "store/KestroView.h"
#include "store/TabClassView.h"

#include <QDir>

using namespace kestro::cmd;

namespace {

// The URL list of the frame's list pane, when it has one.
CKestroView* UrlList(const CMainFrame& frame)
{
    QWidget* pane = frame.UrlListPane();
    if (auto* list = qobject_cast<CKestroView*>(pane))
        return list;
    return pane ? pane->findChild<CKestroView*>() : nullptr;
}

// Runs the task under the progress dialog, which shows its outcome (or alone, for a format whose
// task shows its own dialog). The start is the tree's selection, which must lie in the adapter's
// file: false, having said so, when that file has left the list.
bool RunTask(CImpExpTask& task, const SExchangeFormat& format, const CExchangeAdapter& adapter,
             CBMDBTree& tree, const QString& path, QWidget* parent)
{
    const SFileRef selected = tree.FileRefOf(tree.GetSelectedItem());
    if (!tree.FindFile(adapter.GetFile().handle) || (!selected.IsNone() && selected != adapter.GetFile())) {
        ShowErrorBox(kestro::FileClosedText());
        return false;
    }
    task.m_strPath = path;
    task.m_hStartItem = adapter.ItemOf(tree.GetSelectedItem());
    task.m_nTargetFolderId = tree.GetSelectedFolderId();
    if (!format.progressDialog) {
        task.Run();
        if (const QString outcome = task.GetOutcomeMessage(); !outcome.isEmpty())
            ShowMessageBox(outcome, QString(), QMessageBox::Warning);
        return true;
    }
    CProgressDlg dialog(parent);
    dialog.m_pTask = &task;
    dialog.m_bPreCount = format.preCount;
    task.m_pProgressDlg = &dialog;
    dialog.DoModal();
    return true;
}

// The folder pane's hold on one open file, let go and taken again around its compaction.
class CFileConnections final : public IDocumentConnections
{
public:
    CFileConnections(CBMDBTree& tree, CFileGuards& guards, SFileRef file)
        : m_tree(tree), m_guards(guards), m_file(std::move(file))
    {
    }

    void CloseDocument() override
    {
        if (DBTreeFile* entry = m_tree.FindFile(m_file.handle))
            entry->connection->Close();
    }
    bool ReopenDocument(QString* error) override
    {
        DBTreeFile* entry = m_tree.FindFile(m_file.handle);
        if (!entry) {
            *error = kestro::FileClosedText();
            return false;
        }
        const bool opened = entry->connection->OpenJet(entry->path, QString(), GetDocumentDatabasePassword());
        if (!opened)
            *error = entry->connection->GetLastError();
        m_guards.RefreshReadOnly(m_file);
        return opened;
    }

private:
    CBMDBTree& m_tree;
    CFileGuards& m_guards;
    const SFileRef m_file;
};

} // namespace

CExchangeCommands* CExchangeCommands::Install(CMainFrame& frame, CSettingsStore& settings)
{
    auto* view = qobject_cast<CTabClassView*>(frame.FolderView());
    if (!view)
        return nullptr;
    auto* commands = new CExchangeCommands(frame, *view, settings);
    for (const SExchangeFormat& format : kestro::ExchangeFormats())
        commands->RegisterFormat(format);
    CCommandTable& table = frame.Commands();
    table.SetHandler(kImportIEHistory, [commands] { commands->ImportIETypedUrls(); });
    table.SetHandler(kCompressFile, [commands] { commands->CompressFile(); });
    // The sync sheet only shows settings; it is reached by its command id alone.
    view->SetSyncSheet([&frame] {
        CSynPropDlg sheet(&frame);
        sheet.DoModal();
    });
    table.SetHandler(kUrlSync, [view] { view->GetFileCommands().ShowSyncDialog(); });
    // The kept read-only state as well: the frame's cheap test misses a file whose owner may not
    // write it when the program runs with more rights than the owner.
    table.SetEnabledRule(kCompressFile, [view](const SCommandState& state) {
        return CCommandTable::Evaluate(ECommandRule::FileItemWritable, state) &&
               !view->GetGuards().CheckReadOnly();
    });
    return commands;
}

CExchangeCommands::CExchangeCommands(CMainFrame& frame, CTabClassView& view, CSettingsStore& settings)
    : QObject(&frame), m_frame(frame), m_view(view), m_settings(settings),
      m_pTypedUrls(std::make_unique<CRegistryTypedUrls>())
{
}

CExchangeCommands::~CExchangeCommands() = default;

void CExchangeCommands::RegisterFormat(const SExchangeFormat& format)
{
    m_formats.insert(format.id, format);
    if (format.makeTask)
        m_frame.Commands().SetHandler(format.id, [this, id = format.id] { Run(id); });
    else
        m_frame.Commands().SetHandler(format.id, {});
}

void CExchangeCommands::SetPathDialog(PathDialog dialog)
{
    if (!dialog) {
        m_chooser = {};
        return;
    }
    m_chooser = [dialog = std::move(dialog)](CSelDirDlg& chooser) {
        chooser.m_strPath = dialog(chooser.m_bExportMode, chooser.GetCaptionText(), chooser.FilterText());
        return chooser.m_strPath.isEmpty() ? CSelDirDlg::IDC_CANCEL : CSelDirDlg::IDC_OK;
    };
}

void CExchangeCommands::SetTypedUrlSource(std::unique_ptr<ITypedUrlSource> source)
{
    m_pTypedUrls = std::move(source);
}

bool CExchangeCommands::Run(int id)
{
    const auto format = m_formats.constFind(id);
    if (format == m_formats.constEnd() || !format->makeTask)
        return false;
    return RunFormat(*format);
}

bool CExchangeCommands::ImportNetscape()
{
    return Run(kImportNetscape);
}

bool CExchangeCommands::ExportNetscape()
{
    return Run(kExportNetscape);
}

bool CExchangeCommands::RefuseDocumentFile(const QString& path, bool documents)
{
    // Read or written behind SQLite's back, the document would lose its locks, or its pages.
    if (!m_view.GetTree().HoldsFile(path, documents))
        return false;
    ShowMessageBox(QStringLiteral("The file %1 is a document open in Kestro; it can not be imported or "
                                  "exported to.")
                       .arg(QDir::toNativeSeparators(path)),
                   QString(), QMessageBox::Warning);
    return true;
}

bool CExchangeCommands::RefuseReadOnly(const SFileRef& file)
{
    // Taken from the file now: it may have been made read-only since the state was last read.
    if (!m_view.GetGuards().RefreshReadOnly(file))
        return false;
    ShowErrorBox(kestro::FileReadOnlyText());
    return true;
}

bool CExchangeCommands::Choose(const SExchangeFormat& format, QString* path, bool* includeSubdirectories)
{
    CSelDirDlg chooser(&m_frame);
    chooser.SetCaptionText(QString::fromUtf8(format.caption));
    chooser.m_bExportMode = !format.import;
    chooser.m_bBrowseForFolder = format.chooser != SExchangeFormat::File;
    chooser.m_bShowIncludeSubdir = format.chooser == SExchangeFormat::FolderWithSubdirectories;
    chooser.m_strFilter = QString::fromLatin1(format.filter);
    if (format.filterName)
        chooser.m_strFilterName = QString::fromLatin1(format.filterName);
    if (format.startAtFavorites)
        chooser.m_strPath = kestro::FavoritesFolderSetting(CBMRegistry(HKEY_CURRENT_USER));
    const int answer = m_chooser ? m_chooser(chooser) : chooser.DoModal();
    if (answer != CSelDirDlg::IDC_OK)
        return false;
    // What the chooser took may be gone since, or come from elsewhere than its OK.
    const QString refusal =
        CSelDirDlg::CheckPath(chooser.m_strPath, chooser.m_bExportMode, chooser.m_bBrowseForFolder);
    if (!refusal.isEmpty()) {
        ShowMessageBox(refusal, QString(), QMessageBox::Warning);
        return false;
    }
    // A document to import from is opened by SQLite itself; the files beside one never are.
    if (RefuseDocumentFile(chooser.m_strPath, !format.documentFile))
        return false;
    *path = chooser.m_strPath;
    *includeSubdirectories = chooser.m_bIncludeSubdir;
    return true;
}

bool CExchangeCommands::RunFormat(const SExchangeFormat& format)
{
    // Named before the gate and the dialogs can wait; only an import passes the gate.
    const SFileRef file = m_view.GetTree().GetCurFileRef();
    if (file.IsNone() || (format.import && !m_view.GetGuards().CheckModifyPassword(file)))
        return false;
    if (format.import && RefuseReadOnly(file))
        return false;
    QString path;
    bool includeSubdirectories = false;
    if (!Choose(format, &path, &includeSubdirectories))
        return false;
    CExchangeAdapter adapter(m_view, m_settings, file);
    SExchangeTaskContext context{adapter, m_settings, &m_frame, path, includeSubdirectories};
    const std::unique_ptr<CImpExpTask> task = format.makeTask(context);
    if (!task)
        return false;
    if (!format.import) {
        RunTask(*task, format, adapter, m_view.GetTree(), path, &m_frame);
        return true;
    }

    CKestroView* list = UrlList(m_frame);
    // Neither view repaints for every folder and row the task adds.
    const bool treeUpdates = m_view.updatesEnabled();
    const bool listUpdates = list && list->updatesEnabled();
    m_view.setUpdatesEnabled(false);
    if (list)
        list->setUpdatesEnabled(false);

    adapter.BeginImport();
    const bool ran = RunTask(*task, format, adapter, m_view.GetTree(), path, &m_frame);
    // The counter rises however the task ended.
    QString error;
    if (!adapter.EndImport(&error) && ran)
        ShowErrorBox(QStringLiteral("Failed to add new URL! (%1)").arg(error));

    m_view.setUpdatesEnabled(treeUpdates);
    m_view.viewport()->update();
    if (list) {
        list->setUpdatesEnabled(listUpdates);
        list->Refresh();
    }
    return true;
}

bool CExchangeCommands::ImportIETypedUrls()
{
    CBMDBTree& tree = m_view.GetTree();
    const SFileRef file = tree.GetCurFileRef();
    const int folderId = tree.GetSelectedFolderId();
    if (file.IsNone() || !m_view.GetGuards().CheckModifyPassword(file) || RefuseReadOnly(file))
        return false;
    CExchangeAdapter adapter(m_view, m_settings, file);
    adapter.BeginImport();
    int failed = 0;
    QString reason;
    if (m_pTypedUrls)
        kestro::ImportTypedUrls(*m_pTypedUrls, adapter, folderId, &failed, &reason);
    QString error;
    if (!adapter.EndImport(&error))
        ShowErrorBox(QStringLiteral("Failed to add new URL! (%1)").arg(error));
    else if (failed > 0)
        ShowErrorBox(QStringLiteral("Failed to add new URL! (%1 not added: %2)")
                         .arg(failed == 1 ? QStringLiteral("1 bookmark was")
                                          : QStringLiteral("%1 bookmarks were").arg(failed),
                              reason.trimmed()));
    if (CKestroView* list = UrlList(m_frame))
        list->Refresh();
    return true;
}

bool CExchangeCommands::CompressFile()
{
    CBMDBTree& tree = m_view.GetTree();
    const SFileRef file = tree.GetCurFileRef();
    if (file.IsNone() || !m_view.GetGuards().CheckModifyPassword(file) || RefuseReadOnly(file))
        return false;
    const DBTreeFile* entry = tree.FindFile(file.handle);
    if (!entry) {
        ShowErrorBox(kestro::FileClosedText());
        return false;
    }
    // A check running on the file ends first: it writes through a connection of its own.
    tree.ReleaseFileUsers(entry->path);
    CFileConnections connections(tree, m_view.GetGuards(), file);
    CCompressTask task(&connections);
    task.m_strPath = entry->path;
    CProgressDlg dialog(&m_frame);
    dialog.m_strLabel1 = QStringLiteral("Directory:");
    dialog.m_strLabel2 = QStringLiteral("Filename:");
    dialog.m_strLabel3 = QStringLiteral("Progress:");
    dialog.m_pTask = &task;
    task.m_pProgressDlg = &dialog;
    dialog.DoModal();
    return true;
}
