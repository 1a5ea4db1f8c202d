#pragma once
// The File menu's Netscape bookmark import and export, until the exchange commands with their
// own chooser are built: a plain file dialog, the task under the progress dialog, and after an
// import the tree and the URL list shown again. A child of the main frame.

#include "store/DBTreeFile.h"

#include <QObject>
#include <QString>

#include <functional>

class CMainFrame;
class CSettingsStore;
class CTabClassView;

class CExchangeCommands final : public QObject
{
    Q_OBJECT
public:
    // Asks for a file to read (save false) or to write; empty on Cancel.
    using PathDialog = std::function<QString(bool save, const QString& caption, const QString& filter)>;

    // Gives the frame's Netscape import and export their handlers; none when the frame's folder
    // view is not the document folder view. settings: where the bookmark defaults are read.
    static CExchangeCommands* Install(CMainFrame& frame, CSettingsStore& settings);

    void SetPathDialog(PathDialog dialog) { m_pathDialog = std::move(dialog); }

    // The commands: false when the modify password is refused or the dialog cancelled.
    bool ImportNetscape();
    bool ExportNetscape();
    // The parts after the dialog, into or from the folder selected in the tree, of the current
    // file or of the file the command named before its dialog.
    void ImportNetscapeFile(const QString& path);
    void ImportNetscapeFile(const SFileRef& file, const QString& path);
    void ExportNetscapeFile(const QString& path);
    void ExportNetscapeFile(const SFileRef& file, const QString& path);

private:
    CExchangeCommands(CMainFrame& frame, CTabClassView& view, CSettingsStore& settings);
    QString AskPath(bool save, const QString& caption);
    // A document open here, or a file of its, is no file to import or export: says so.
    bool RefuseDocumentFile(const QString& path);

    CMainFrame& m_frame;
    CTabClassView& m_view;
    CSettingsStore& m_settings;
    PathDialog m_pathDialog;
};
