#include "shell/ExchangeCommands.h"

#include "exchange/ExportNetscape.h"
#include "exchange/ImportNetscape.h"
#include "exchange/ProgressDlg.h"
#include "foundation/ui/BMFileDialog.h"
#include "foundation/util/MessageBox.h"
#include "shell/CommandIds.h"
#include "shell/ExchangeAdapter.h"
#include "shell/MainFrame.h"
#include "store/FileGuards.h"
#include "store/KestroView.h"
#include "store/TabClassView.h"

#include <QDir>

namespace {

// The URL list of the frame's list pane, when it has one.
CKestroView* UrlList(const CMainFrame& frame)
{
    QWidget* pane = frame.UrlListPane();
    if (auto* list = qobject_cast<CKestroView*>(pane))
        return list;
    return pane ? pane->findChild<CKestroView*>() : nullptr;
}

// Runs the task under the progress dialog, which shows its outcome. The start is the tree's
// selection, which must lie in the adapter's file: false, having said so, when that file has
// left the list.
bool RunTask(CImpExpTask& task, const CExchangeAdapter& adapter, CBMDBTree& tree, const QString& path,
             QWidget* parent)
{
    const SFileRef selected = tree.FileRefOf(tree.GetSelectedItem());
    if (!tree.FindFile(adapter.GetFile().handle) || (!selected.IsNone() && selected != adapter.GetFile())) {
        ShowErrorBox(kestro::FileClosedText());
        return false;
    }
    task.m_strPath = path;
    task.m_hStartItem = adapter.ItemOf(tree.GetSelectedItem());
    task.m_nTargetFolderId = tree.GetSelectedFolderId();
    CProgressDlg dialog(parent);
    dialog.m_pTask = &task;
    task.m_pProgressDlg = &dialog;
    dialog.DoModal();
    return true;
}

} // namespace

CExchangeCommands* CExchangeCommands::Install(CMainFrame& frame, CSettingsStore& settings)
{
    auto* view = qobject_cast<CTabClassView*>(frame.FolderView());
    if (!view)
        return nullptr;
    auto* commands = new CExchangeCommands(frame, *view, settings);
    frame.Commands().SetHandler(kestro::cmd::kImportNetscape, [commands] { commands->ImportNetscape(); });
    frame.Commands().SetHandler(kestro::cmd::kExportNetscape, [commands] { commands->ExportNetscape(); });
    return commands;
}

CExchangeCommands::CExchangeCommands(CMainFrame& frame, CTabClassView& view, CSettingsStore& settings)
    : QObject(&frame), m_frame(frame), m_view(view), m_settings(settings)
{
}

bool CExchangeCommands::RefuseDocumentFile(const QString& path)
{
    // Read or written behind SQLite's back, the document would lose its locks, or its pages.
    if (!m_view.GetTree().HoldsFile(path))
        return false;
    ShowMessageBox(QStringLiteral("The file %1 is a document open in Kestro; it can not be imported or "
                                  "exported to.")
                       .arg(QDir::toNativeSeparators(path)),
                   QString(), QMessageBox::Warning);
    return true;
}

QString CExchangeCommands::AskPath(bool save, const QString& caption)
{
    const QString filter = QStringLiteral("Netscape bookmarks (%1)").arg(QLatin1String(kNetscapeFileFilter));
    if (m_pathDialog)
        return m_pathDialog(save, caption, filter);
    return save ? kestro::GetSaveFileName(&m_frame, caption, QString(), filter)
                : kestro::GetOpenFileName(&m_frame, caption, QString(), filter);
}

bool CExchangeCommands::ImportNetscape()
{
    // Named before the gate and the dialog can wait.
    const SFileRef file = m_view.GetTree().GetCurFileRef();
    if (file.IsNone() || !m_view.GetGuards().CheckModifyPassword(file))
        return false;
    const QString path = AskPath(false, QStringLiteral("Import Netscape bookmarks"));
    if (path.isEmpty() || RefuseDocumentFile(path))
        return false;
    ImportNetscapeFile(file, path);
    return true;
}

bool CExchangeCommands::ExportNetscape()
{
    const SFileRef file = m_view.GetTree().GetCurFileRef();
    const QString path = AskPath(true, QStringLiteral("Export with Netscape bookmarks"));
    if (path.isEmpty() || RefuseDocumentFile(path))
        return false;
    ExportNetscapeFile(file, path);
    return true;
}

void CExchangeCommands::ImportNetscapeFile(const QString& path)
{
    ImportNetscapeFile(m_view.GetTree().GetCurFileRef(), path);
}

void CExchangeCommands::ImportNetscapeFile(const SFileRef& file, const QString& path)
{
    CExchangeAdapter adapter(m_view, m_settings, file);
    CImportNetscape task(&adapter);
    CKestroView* list = UrlList(m_frame);
    // Neither view repaints for every folder and row the task adds.
    const bool treeUpdates = m_view.updatesEnabled();
    const bool listUpdates = list && list->updatesEnabled();
    m_view.setUpdatesEnabled(false);
    if (list)
        list->setUpdatesEnabled(false);

    adapter.BeginImport();
    const bool ran = RunTask(task, adapter, m_view.GetTree(), path, &m_frame);
    QString error;
    if (!adapter.EndImport(&error) && ran)
        ShowErrorBox(QStringLiteral("Failed to add new URL! (%1)").arg(error));

    m_view.setUpdatesEnabled(treeUpdates);
    m_view.viewport()->update();
    if (list) {
        list->setUpdatesEnabled(listUpdates);
        list->Refresh();
    }
}

void CExchangeCommands::ExportNetscapeFile(const QString& path)
{
    ExportNetscapeFile(m_view.GetTree().GetCurFileRef(), path);
}

void CExchangeCommands::ExportNetscapeFile(const SFileRef& file, const QString& path)
{
    CExchangeAdapter adapter(m_view, m_settings, file);
    CExportNetscape task(&adapter);
    RunTask(task, adapter, m_view.GetTree(), path, &m_frame);
}
