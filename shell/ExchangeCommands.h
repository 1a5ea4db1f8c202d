#pragma once
// The import and export commands of the File menu and the folder pane's menu, the typed-address
// import and Compress File. An import passes the modify-password gate, asks for its source in
// the chooser, runs its format's task under the progress dialog with the tree and the list held
// still, shows them again and raises the modify counter once, whatever the task's outcome. An
// export asks for its destination and runs its task; it passes no gate and changes nothing.
// Every command names its file before anything can wait. A child of the main frame.

#include "shell/ExchangeFormats.h"
#include "store/DBTreeFile.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CMainFrame;
class CSelDirDlg;
class CSettingsStore;
class CTabClassView;
class ITypedUrlSource;

class CExchangeCommands final : public QObject
{
    Q_OBJECT
public:
    // Shows the chooser: IDOK (1) or IDCANCEL (2), with its fields read back.
    using Chooser = std::function<int(CSelDirDlg& chooser)>;
    // Asks for a path instead of the chooser (save: a destination); empty on Cancel.
    using PathDialog = std::function<QString(bool save, const QString& caption, const QString& filter)>;

    // Gives the frame's exchange commands their handlers: every format whose task is built, the
    // typed addresses and Compress File. None when the frame's folder view is not the document
    // folder view. settings: where the bookmark defaults are read.
    static CExchangeCommands* Install(CMainFrame& frame, CSettingsStore& settings);

    // A format's command, replacing what the id had; one without a task stays disabled.
    void RegisterFormat(const SExchangeFormat& format);
    void SetChooser(Chooser chooser) { m_chooser = std::move(chooser); }
    // A path dialog in place of the chooser; none brings the chooser back.
    void SetPathDialog(PathDialog dialog);
    void SetTypedUrlSource(std::unique_ptr<ITypedUrlSource> source);

    // The commands: false when the gate refuses or the chooser is cancelled.
    bool Run(int id);
    bool ImportNetscape();
    bool ExportNetscape();
    bool ImportIETypedUrls();
    bool CompressFile();

private:
    CExchangeCommands(CMainFrame& frame, CTabClassView& view, CSettingsStore& settings);
    ~CExchangeCommands() override;
    bool RunFormat(const SExchangeFormat& format);
    // The chooser of the format; false on Cancel, and for a document file of the program's.
    bool Choose(const SExchangeFormat& format, QString* path, bool* includeSubdirectories);
    // A document open here, or a file of its, is no file to import or export: says so, true.
    // Without documents only the files SQLite keeps beside them count.
    bool RefuseDocumentFile(const QString& path, bool documents);
    // Shows why and is true when the file, looked at again now, may not be written.
    bool RefuseReadOnly(const SFileRef& file);

    CMainFrame& m_frame;
    CTabClassView& m_view;
    CSettingsStore& m_settings;
    QHash<int, SExchangeFormat> m_formats;
    Chooser m_chooser;
    std::unique_ptr<ITypedUrlSource> m_pTypedUrls;
};
