/*
 * Builds the exchange format table once and hands it out. Each entry gives the chooser's caption,
 * kind and filter, and a factory that makes the format's task on the context's adapter. Most
 * factories are Make<T>, which only builds the task. The CSV ones first ask the field dialog for
 * the columns, and the Kestro, IE and CHM ones set task members after building it. A factory that
 * returns none stops the command before anything runs.
 */
#include "shell/ExchangeFormats.h"

#include "exchange/CsvFieldDlg.h"
#include "exchange/ExportChm.h"
#include "exchange/ExportCsv.h"
#include "exchange/ExportHtml.h"
#include "exchange/ExportMosaic.h"
#include "exchange/ExportNetscape.h"
#include "exchange/ExportOpera.h"
#include "exchange/ImportCsv.h"
#include "exchange/ImportDocFile.h"
#include "exchange/ImportHtmlDlg.h"
#include "exchange/ImportMosaic.h"
#include "exchange/ImportNetscape.h"
#include "exchange/ImportOpera.h"
#include "exchange/ShortcutTree.h"
#include "foundation/util/MessageBox.h"
#include "shell/CommandIds.h"
#include "shell/ExchangeAdapter.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

using namespace kestro::cmd;
using F = SExchangeFormat;

namespace {

// The compiled file is opened with the desktop's viewer when the user says so.
void OfferToOpen(const QString& chmPath)
{
    // Nothing opens unless the user answers Yes; the path goes to the desktop's handler as a local
    // file URL, so blanks in it need no quoting.
    if (ShowMessageBox(QStringLiteral("The CHM file %1 has been created. Open it now?")
                           .arg(QDir::toNativeSeparators(chmPath)),
                       QString(), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(chmPath));
}

// The plain factory: the task gets only the adapter, and the chosen path and subdirectory choice
// in the context go unused here.
template <class TTask> TExchangeTaskFactory Make()
{
    return [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
        return std::make_unique<TTask>(&c.adapter);
    };
}

// The CSV tasks take their columns from the field dialog; none when it is cancelled.
template <class TTask> TExchangeTaskFactory MakeCsv()
{
    // The field dialog is parented on the context's widget. On Cancel no task is made, so
    // RunFormat returns before BeginImport and no counter rises.
    return [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
        CCsvFieldDlg dialog(c.parent);
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
        auto task = std::make_unique<TTask>(&c.adapter);
        task->m_columns = dialog.GetColumns();
        return task;
    };
}

// Positional fields, in order: id, import, caption, chooser, filter name, filter, pre-count,
// progress dialog, factory, document file, start at Favorites. The Kestro import is the one marked
// as a document file, so a document open here may be chosen. The IE import and export start at
// Favorites, and only the IE import has the progress dialog count first. The HTML import runs
// without the progress dialog.
QList<SExchangeFormat> MakeFormats()
{
    return {
        // Imports.
        {kImportKestro, true, "Kestro file", F::File, "Kestro files", "*.kt", false, true,
         [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
             auto task = std::make_unique<CImportDocFile>(&c.adapter);
             // The adapter is captured by reference; in RunFormat it is declared before the task,
             // so it outlives the task and its callback.
             task->m_askOpenPassword = [&adapter = c.adapter](const QString& digest) {
                 return adapter.AskOpenPassword(digest);
             };
             return task;
         },
         true},
        {kImportIE, true, "Import IE bookmarks", F::FolderWithSubdirectories, nullptr, "*.*", true, true,
         [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
             auto task = std::make_unique<CImportIE>(&c.adapter, c.path);
             // The chooser's "Include subdirectory" box, passed to the task as 1 or 0.
             task->m_nIncludeSubdir = c.includeSubdirectories ? 1 : 0;
             return task;
         },
         false, true},
        {kImportNetscape, true, "Import Netscape bookmarks", F::File, "Netscape bookmarks",
         kNetscapeFileFilter, false, true, Make<CImportNetscape>()},
        {kImportOpera, true, "Import Opera hotlist", F::File, "Opera hotlists", kOperaFileFilter, false, true,
         Make<CImportOpera>()},
        {kImportMosaic, true, "Import Mosaic hotlist", F::File, "Mosaic hotlists", kMosaicFileFilter, false,
         true, Make<CImportMosaic>()},
        {kImportHtml, true, "Import URLs from HTML", F::File, "HTML files", "*.htm *.html", false, false,
         [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
             // This task takes the adapter by reference and shows its own dialog, which is why its
             // entry turns the progress dialog off.
             return std::make_unique<CImportHtmlDlg>(c.adapter, c.parent);
         }},
        {kImportCsv, true, "Import URLs from CVS", F::File, "CSV files", kCsvFileFilter, false, true,
         MakeCsv<CImportCsv>()},
        // Exports.
        {kExportHtml, false, "Export with HTML file", F::Folder, nullptr, "*.*", false, true,
         Make<CExportHtml>()},
        {kExportChm, false, "Export with CHM file", F::Folder, nullptr, "*.*", false, true,
         [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
             auto task = std::make_unique<CExportChm>(&c.adapter);
             // OfferToOpen becomes the task's callback for the built CHM file.
             task->m_onBuilt = OfferToOpen;
             return task;
         }},
        {kExportCsv, false, "Export with CSV file", F::File, "CSV files", kCsvFileFilter, false, true,
         MakeCsv<CExportCsv>()},
        {kExportIE, false, "Export with IE bookmarks", F::Folder, nullptr, "*.*", false, true,
         Make<CExportIE>(), false, true},
        {kExportNetscape, false, "Export with Netscape bookmarks", F::File, "Netscape bookmarks",
         kNetscapeFileFilter, false, true, Make<CExportNetscape>()},
        {kExportOpera, false, "Export with Opera hotlist", F::File, "Opera hotlists", kOperaFileFilter, false,
         true, Make<CExportOpera>()},
        {kExportMosaic, false, "Export with Mosaic hotlist", F::File, "Mosaic hotlists", kMosaicFileFilter,
         false, true, Make<CExportMosaic>()},
    };
}

} // namespace

namespace kestro {

const QList<SExchangeFormat>& ExchangeFormats()
{
    // A function-local static: built on the first call, with initialization that C++ makes
    // thread-safe, and the same list returned after that.
    static const QList<SExchangeFormat> formats = MakeFormats();
    return formats;
}

} // namespace kestro
