#include "shell/ExchangeFormats.h"

#include "exchange/ExportNetscape.h"
#include "exchange/ImportNetscape.h"
#include "shell/CommandIds.h"
#include "shell/ExchangeAdapter.h"

using namespace kestro::cmd;
using F = SExchangeFormat;

namespace {

QList<SExchangeFormat> MakeFormats()
{
    return {
        // Imports.
        {kImportKestro, true, "Kestro file", F::File, "Kestro files", "*.kt", false, true, {}, true},
        {kImportIE, true, "Import IE bookmarks", F::FolderWithSubdirectories, nullptr, "*.*", true, true, {}},
        {kImportNetscape, true, "Import Netscape bookmarks", F::File, "Netscape bookmarks",
         kNetscapeFileFilter, false, true,
         [](SExchangeTaskContext& c) -> std::unique_ptr<CImpExpTask> {
             return std::make_unique<CImportNetscape>(&c.adapter);
         }},
        {kImportOpera, true, "Import Opera hotlist", F::File, "Opera hotlists", "*.adr", false, true, {}},
        {kImportMosaic, true, "Import Mosaic hotlist", F::File, "Mosaic hotlists", "*.hot", false, true, {}},
        {kImportHtml, true, "Import URLs from HTML", F::File, "HTML files", "*.htm *.html", false, false, {}},
        {kImportCsv, true, "Import URLs from CVS", F::File, "CSV files", "*.csv", false, true, {}},
        // Exports.
        {kExportHtml, false, "Export with HTML file", F::Folder, nullptr, "*.*", false, true, {}},
        {kExportChm, false, "Export with CHM file", F::Folder, nullptr, "*.*", false, true, {}},
        {kExportCsv, false, "Export with CSV file", F::File, "CSV files", "*.csv", false, true, {}},
        {kExportIE, false, "Export with IE bookmarks", F::Folder, nullptr, "*.*", false, true, {}},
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
