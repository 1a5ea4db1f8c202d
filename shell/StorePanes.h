#pragma once
// The document views in the main frame: the folder view in the Workspace with its property sheets
// and commands, and the URL list in the list pane following the folder tree's selection. It is the
// folder view's pane host, so the status texts, the list and the caption row go through here.
//
// Commands of the URL list, the bookmark commands among them, are registered in
// RegisterListCommands.

#include "platform/browser/WebBrowser.h"
#include "shell/UrlListHost.h"
#include "store/HtmlPreView.h"
#include "store/KestroView.h"
#include "store/TabClassView.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CMainFrame;
class CSettingsStore;

class CStorePanes final : public QObject, public IFolderPaneHost
{
    Q_OBJECT
public:
    // A child of the frame; the settings must outlive it. userName goes into the files it closes.
    CStorePanes(CMainFrame& frame, CTabClassView& folderView, CSettingsStore& settings,
                const QString& userName);
    ~CStorePanes() override;

    CTabClassView* FolderView() const { return m_pFolderView; }
    CKestroView* UrlList() const { return m_pList; }
    CHtmlPreView* PreviewPane() const { return m_pPreview; }
    // What makes the preview's browser when the pane is first shown; none shows no page.
    void SetPreviewBrowserFactory(WebBrowserFactory factory);

    // Lists the tree's selected folder again when the list shows anything else (rows of another
    // file, a folder since moved, a file saved under a new name); does nothing when they agree.
    void SyncUrlList();

    // IFolderPaneHost
    int GetStatusMode() const override;
    void SetStatusMode(int mode) override;
    void SetStatusText(const QString& text) override;
    void SetStatusTexts(const QString& counts, const QString& path) override;
    void SetProgressPrefix(const QString& prefix) override;
    void SetProgress(int percent) override;
    void LoadUrlList(int typeId) override;
    void RefreshUrlList() override;
    SFileRef GetUrlListFile() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RegisterFileCommands();
    void RegisterFolderCommands();
    void RegisterListCommands();
    void RegisterOpenCommands();
    // Gives the command id a handler that runs on the list while it exists.
    void OnList(int id, void (*run)(CKestroView&));
    void UpdateHistoryMenu();
    // The list's rename follows the file's kept read-only state.
    void UpdateListEditable();

    CMainFrame& m_frame;
    QPointer<CTabClassView> m_pFolderView;    // the frame's
    std::unique_ptr<CUrlListHost> m_pUrlHost; // the list's commands' view of the folder view
    QPointer<CKestroView> m_pList;            // in the frame's list pane
    QPointer<CHtmlPreView> m_pPreview;        // in the frame's preview pane
};
