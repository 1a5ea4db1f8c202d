#include "shell/ExchangeFormats.h"

#include "exchange/ExportChm.h"
#include "exchange/ExportHtml.h"
#include "exchange/ExportNetscape.h"
#include "exchange/ImportHtmlDlg.h"
#include "exchange/ImportNetscape.h"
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
    if (ShowMessageBox(QStringLiteral("The CHM file %1 has been created. Open it now?")
                           .arg(QDir::toNativeSeparators(chmPath)),
                       QString(), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(chmPath));
}

QList<SExchangeFormat> MakeFormats()
{
    return {
        // Imports.
        {kImportKestro, true, "Kestro file", F::File, "Kestro files", "*.kt", false, true, {}, true},
        {kImportIE, true, "Import IE bookmarks", F::FolderWithSubdirectories, nullptr, "*.*", true, true,
         [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
             auto task = std::make_unique<CImportIE>(&c.adapter, c.path);
             task->m_nIncludeSubdir = c.includeSubdirectories ? 1 : 0;
             return task;
         },
         false, true},
        {kImportNetscape, true, "Import Netscape bookmarks", F::File, "Netscape bookmarks",
         kNetscapeFileFilter, false, true,
         [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
             return std::make_unique<CImportNetscape>(&c.adapter);
         }},
        {kImportOpera, true, "Import Opera hotlist", F::File, "Opera hotlists", "*.adr", false, true, {}},
        {kImportMosaic, true, "Import Mosaic hotlist", F::File, "Mosaic hotlists", "*.hot", false, true, {}},
        {kImportHtml, true, "Import URLs from HTML", F::File, "HTML files", "*.htm *.html", false, false,
         [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
             return std::make_unique<CImportHtmlDlg>(c.adapter, c.parent);
         }},
        {kImportCsv, true, "Import URLs from CVS", F::File, "CSV files", "*.csv", false, true, {}},
        // Exports.
        {kExportHtml, false, "Export with HTML file", F::Folder, nullptr, "*.*", false, true,
         [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
             return std::make_unique<CExportHtml>(&c.adapter);
         }},
        {kExportChm, false, "Export with CHM file", F::Folder, nullptr, "*.*", false, true,
         [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
             auto task = std::make_unique<CExportChm>(&c.adapter);
             task->m_onBuilt = OfferToOpen;
             return task;
         }},
        {kExportCsv, false, "Export with CSV file", F::File, "CSV files", "*.csv", false, true, {}},
        {kExportIE, false, "Export with IE bookmarks", F::Folder, nullptr, "*.*", false, true,
         [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
             return std::make_unique<CExportIE>(&c.adapter);
         },
         false, true},
        {kExportNetscape, false, "Export with Netscape bookmarks", F::File, "Netscape bookmarks",
         kNetscapeFileFilter, false, true,
         [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
             return std::make_unique<CExportNetscape>(&c.adapter);
         }},
        {kExportOpera,
         false,
         "Export with Opera hotlist",
         F::File,
         "Opera hotlists",
         "*.adr",
         false,
         true,
         {}},
        {kExportMosaic,
         false,
         "Export with Mosaic hotlist",
         F::File,
         "Mosaic hotlists",
         "*.hot",
         false,
         true,
         {}},
    };
}

} // namespace

namespace kestro {

const QList<SExchangeFormat>& ExchangeFormats()
{
    static const QList<SExchangeFormat> formats = MakeFormats();
    return formats;
}

} // namespace kestro
