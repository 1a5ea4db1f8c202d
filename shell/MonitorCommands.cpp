#include "shell/MonitorCommands.h"

#include "exchange/AddFromBrowserDlg.h"
#include "exchange/ClipboardMonitor.h"
#include "exchange/MonitorSetDlg.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/util/MessageBox.h"
#include "shell/CommandIds.h"
#include "shell/ExchangeAdapter.h"
#include "shell/MainFrame.h"
#include "store/BMDBTree.h"
#include "store/FileGuards.h"
#include "store/FolderChooser.h"
#include "store/KestroView.h"
#include "store/TabClassView.h"
#include "store/UrlStore.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

namespace {

const QString kAddFailed = QStringLiteral("Failed to add new URL!");
const QString kFailedKey = QStringLiteral("failed");

SFileRef RefOf(const DBTreeFile& file)
{
    return {file.handle, file.connection};
}

} // namespace

CMonitorCommands* CMonitorCommands::Install(CMainFrame& frame, CSettingsStore& settings)
{
    auto* view = qobject_cast<CTabClassView*>(frame.FolderView());
    if (!view)
        return nullptr;
    auto* commands = new CMonitorCommands(frame, *view, settings);
    frame.Commands().SetHandler(kestro::cmd::kMonitorClipboard,
                                [commands] { commands->SetClipboardMonitor(); });
    frame.Commands().SetHandler(kestro::cmd::kAddFromBrowser, [commands] { commands->AddFromBrowser(); });
    return commands;
}

CMonitorCommands::CMonitorCommands(CMainFrame& frame, CTabClassView& view, CSettingsStore& settings)
    : QObject(&frame), m_frame(frame), m_view(view), m_settings(settings), m_pWatch(new CClipboardWatch(this))
{
    connect(m_pWatch, &CClipboardWatch::Captured, this, [this](const QString& address) {
        // Where it goes is decided now: a monitor switched on in a dialog that waits is not on yet.
        m_pending.append({address, MonitoredFiles()});
        FlushCaptured();
    });
    m_retry.setSingleShot(true);
    m_retry.setInterval(200);
    connect(&m_retry, &QTimer::timeout, this, &CMonitorCommands::FlushCaptured);
    // Files open and close, and folders go, as file roots and folders come and go in the tree;
    // the monitors are looked at once the change is complete.
    QAbstractItemModel* model = &m_view.GetModel();
    connect(model, &QAbstractItemModel::rowsInserted, this, &CMonitorCommands::ScheduleUpdate);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CMonitorCommands::ScheduleUpdate);
    connect(model, &QAbstractItemModel::modelReset, this, &CMonitorCommands::ScheduleUpdate);
}

void CMonitorCommands::ScheduleUpdate()
{
    if (m_bUpdatePending)
        return;
    m_bUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_bUpdatePending = false;
        UpdateListening();
    });
}

bool CMonitorCommands::FolderShown(const DBTreeFile& file, int folder) const
{
    if (folder <= 0)
        return false;
    const CBMDBTree& tree = m_view.GetTree();
    for (const auto& root : tree.GetTopRoot()->children) {
        if (root->file != file.handle)
            continue;
        std::vector<CBMFolderNode*> nodes;
        CBMFolderTree::CollectSubtree(root.get(), nodes);
        return std::any_of(nodes.begin(), nodes.end(), [folder](const CBMFolderNode* node) {
            return node->IsFolder() && node->typeId == folder;
        });
    }
    return false;
}

void CMonitorCommands::TurnOffMissing(DBTreeFile& file)
{
    file.monitor = false;
    file.monitorFolder = 0;
    // Where the file refuses the write, the monitor is off for this run and the next open says so again.
    if (CNXDBConnect* connection = m_view.GetTree().EnsureConnection(file.handle)) {
        CNXDBRecordset recordset(connection);
        recordset.Open(QStringLiteral("update kt_file set monitor_type_id = 0, enable_monitor_cb = 'N'"));
    }
    ShowTell(file.path, QStringLiteral("The clipboard monitor of %1 is turned off: its monitor folder no "
                                       "longer exists.")
                            .arg(QDir::toNativeSeparators(file.path)));
}

void CMonitorCommands::UpdateListening()
{
    CBMDBTree& tree = m_view.GetTree();
    std::vector<quint64> missing;
    bool listen = false;
    for (const DBTreeFile& file : tree.GetFiles()) {
        if (!file.monitor || file.unavailable)
            continue;
        // A file that may not be written keeps its setting: it is passed over, not changed.
        if (!file.readOnly && !FolderShown(file))
            missing.push_back(file.handle);
        else
            listen = true;
    }
    for (const quint64 handle : missing) {
        if (DBTreeFile* file = tree.FindFile(handle))
            TurnOffMissing(*file);
    }
    // Said once a run, as the monitor starts where it cannot see what other programs copy.
    if (listen && !m_pWatch->IsListening() && !kestro::SeesBackgroundCopies() && !m_bToldFocusOnly) {
        m_bToldFocusOnly = true;
        ShowTell(QStringLiteral("focus"), kestro::BackgroundCopiesText());
    }
    m_pWatch->SetListening(listen);
}

void CMonitorCommands::FlushCaptured()
{
    // Nothing is written while a dialog waits: the command behind it may be using a file (a
    // task's transaction, a compaction with the file closed). The copies wait for it to end.
    if (QApplication::activeModalWidget()) {
        m_retry.start();
        return;
    }
    const QList<SHeldCopy> pending = std::exchange(m_pending, {});
    for (const SHeldCopy& copy : pending)
        DistributeTo(copy.address, copy.targets);
}

std::vector<CMonitorCommands::SMonitorTarget> CMonitorCommands::MonitoredFiles() const
{
    std::vector<SMonitorTarget> targets;
    for (const DBTreeFile& file : m_view.GetTree().GetFiles()) {
        if (file.monitor)
            targets.push_back({file.handle, file.monitorFolder});
    }
    return targets;
}

int CMonitorCommands::DistributeUrl(const QString& address)
{
    return DistributeTo(address, MonitoredFiles());
}

int CMonitorCommands::DistributeTo(const QString& address, const std::vector<SMonitorTarget>& targets)
{
    CBMDBTree& tree = m_view.GetTree();
    const CUrlDefaults defaults = CUrlDefaults::Load(m_settings);
    int added = 0;
    int failed = 0;
    QString reason;
    for (const SMonitorTarget& target : targets) {
        DBTreeFile* file = tree.FindFile(target.handle);
        if (!file)
            continue;
        // The file may have been made read-only, or gone, since it was last looked at.
        m_view.GetGuards().RefreshReadOnly(RefOf(*file));
        if (file->readOnly || file->unavailable)
            continue;
        if (!FolderShown(*file, target.folder)) {
            // A monitor moved to another folder meanwhile keeps it; one whose folder is gone goes off.
            if (file->monitor && file->monitorFolder == target.folder)
                TurnOffMissing(*file);
            else {
                ++failed;
                reason = QStringLiteral("its monitor folder no longer exists");
            }
            continue;
        }
        CNXDBConnect* connection = tree.EnsureConnection(target.handle);
        QString error;
        CUrlAddBatch one(connection, defaults);
        if (!connection || one.Add(address, address, target.folder, nullptr, &error) < 0 ||
            !one.Commit(&error)) {
            ++failed;
            reason = error;
            continue;
        }
        // The counter of the file that received the bookmark.
        m_view.GetGuards().IncrementModifyTimes(RefOf(*file), 1);
        ++added;
    }
    if (failed > 0) {
        m_nFailed += failed;
        ShowTell(kFailedKey, reason.isEmpty()
                                 ? QStringLiteral("%1 (%2 copied addresses were not added.)")
                                       .arg(kAddFailed, QString::number(m_nFailed))
                                 : QStringLiteral("%1 (%2 copied addresses were not added; the last: %3)")
                                       .arg(kAddFailed, QString::number(m_nFailed), reason));
    }
    UpdateListening();
    return added;
}

void CMonitorCommands::ShowTell(const QString& key, const QString& text)
{
    if (m_tell) {
        m_tell(key, text);
        return;
    }
    // Not modal: the event that brings it is the clipboard's, not the user's work here.
    QPointer<QMessageBox>& box = m_boxes[key];
    if (!box) {
        box = new QMessageBox(QMessageBox::Warning, m_frame.windowTitle(), QString(), QMessageBox::Ok,
                              &m_frame);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        if (key == kFailedKey)
            connect(box, &QObject::destroyed, this, [this] { m_nFailed = 0; });
    }
    box->setText(text);
    box->show();
}

bool CMonitorCommands::SetClipboardMonitor()
{
    CBMDBTree& tree = m_view.GetTree();
    // Named before the gate and the dialog can wait.
    const SFileRef ref = tree.GetCurFileRef();
    if (ref.IsNone() || !m_view.GetGuards().CheckModifyPassword(ref))
        return false;
    const DBTreeFile* file = tree.FindFile(ref.handle);
    if (!file)
        return false;

    CMonitorSetDlg dialog(&m_frame);
    dialog.m_bEnableMonitor = file->monitor;
    // A folder that is gone is no preset: the dialog would take it as chosen.
    CBMFolderNode* shown = file->monitorFolder > 0
                               ? tree.FindFolderItem(file->monitorFolder, true, tree.GetFileRoot())
                               : nullptr;
    if (shown) {
        dialog.m_nFolderId = file->monitorFolder;
        dialog.m_strFolderPath = tree.GetItemPath(shown);
    } else {
        dialog.m_strFolderPath = tree.GetItemPath(tree.GetSelectedItem());
        dialog.m_nFolderId = tree.IsFileRootSelected() ? 0 : tree.GetSelectedFolderId();
    }
    dialog.SetBrowse([ref, &dialog](int* folder, QString* path) {
        const std::shared_ptr<CNXDBConnect> connection = ref.Lock();
        SFolderChoice choice;
        choice.current = *folder;
        CSelectTypeFolderChooser chooser(connection.get(), &dialog);
        if (!chooser.Choose(choice))
            return false;
        *folder = choice.chosen;
        *path = choice.path;
        return true;
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;

    // The dialog waited: the setting goes to the file it was opened for, or nowhere.
    DBTreeFile* target = tree.FindFile(ref.handle);
    if (!target) {
        ShowErrorBox(kestro::FileClosedText());
        return false;
    }
    CNXDBConnect* connection = tree.EnsureConnection(ref.handle);
    CNXDBRecordset recordset(connection);
    if (!connection ||
        !recordset.Open(QStringLiteral("update kt_file set monitor_type_id = %1, "
                                       "\t\tenable_monitor_cb = '%2'")
                            .arg(QString::number(dialog.m_nFolderId),
                                 dialog.m_bEnableMonitor ? QStringLiteral("Y") : QStringLiteral("N")))) {
        // Closing as if it were saved would leave the user believing the monitor is on.
        ShowErrorBox(QStringLiteral("Failed to update file property!"));
        return false;
    }
    target->monitor = dialog.m_bEnableMonitor;
    target->monitorFolder = dialog.m_nFolderId;
    UpdateListening();
    m_view.GetGuards().IncrementModifyTimes(ref, 1);
    return true;
}

bool CMonitorCommands::AddFromBrowser()
{
    CBMDBTree& tree = m_view.GetTree();
    const SFileRef ref = tree.GetCurFileRef();
    const int folder = tree.GetSelectedFolderId();
    if (ref.IsNone() || !m_view.GetGuards().CheckModifyPassword(ref))
        return false;
    CExchangeAdapter adapter(m_view, m_settings, ref);
    adapter.BeginImport();
    {
        CAddFromBrowserDlg dialog(adapter, m_windowList ? m_windowList() : nullptr, &m_frame);
        dialog.m_nTargetFolderId = folder;
        dialog.exec();
    }
    // Whatever the dialog did, the counter rises once more and the list shows the folder again.
    QString error;
    if (!adapter.EndImport(&error))
        ShowErrorBox(QStringLiteral("%1 (%2)").arg(kAddFailed, error));
    auto* list = qobject_cast<CKestroView*>(m_frame.UrlListPane());
    return !list || list->Refresh();
}
