/*
 * Connects the view's sheet hooks to the folder and file property dialogs. Each Run function loads
 * the row into its dialog's record and shows the dialog modally. Only on OK does it copy the
 * record back into the row. InstallPropertySheets wraps both functions in lambdas that pass the
 * view as the dialog parent.
 */
#include "store/PropSheetAdapters.h"

#include "foundation/db/NXDBRecord.h"
#include "store/BMDBTree.h"
#include "store/CommandQuestions.h"
#include "store/FilePropData.h"
#include "store/FilePropDlg.h"
#include "store/FolderChooser.h"
#include "store/TabClassView.h"
#include "store/TypePropData.h"
#include "store/TypePropDlg.h"

namespace kestro {

bool RunFolderSheet(CNXDBRecord& row, const SFolderSheetContext& context, CSettingsStore& settings,
                    QWidget* parent)
{
    // The sheet is given only the chooser's address. The chooser is declared first, so it is
    // destroyed after the sheet.
    CSelectTypeFolderChooser chooser(context.connection, parent);
    CTypePropDlg sheet(settings, parent);
    sheet.SetFolderChooser(&chooser);
    sheet.m_bEditExisting = context.existing;
    if (context.existing) {
        ReadTypeRow(row, sheet.m_data);
        sheet.SetSubtree(context.subtree);
    } else {
        // Only the parent is set in a new row; the defaults fill the rest when the sheet opens.
        row.GetInt(QStringLiteral("parent_id"), sheet.m_data.parentId);
    }
    // This is set after the branch, so the context's parent path applies to new and existing
    // folders alike.
    sheet.m_data.parentPath = context.parentPath;
    if (sheet.DoModal() != QDialog::Accepted)
        return false;
    // On Cancel this point is never reached, so the row keeps its earlier values.
    WriteTypeRow(sheet.m_data, row);
    return true;
}

bool RunFileSheet(CNXDBRecord& row, SFileSheetFacts& facts, QWidget* parent)
{
    CFilePropDlg sheet(parent);
    ReadFileRow(row, sheet.m_data);
    sheet.m_counts = facts.counts;
    sheet.m_facts = {.lastAccess = facts.lastAccess,
                     .created = facts.created,
                     .fileName = facts.fileName,
                     .lastModified = facts.lastModified,
                     .path = facts.path,
                     .size = facts.sizeText,
                     .readOnly = facts.readOnly};
    if (sheet.DoModal() != QDialog::Accepted)
        return false;
    WriteFileRow(sheet.m_data, row, /*withModifyTimes=*/false);
    // Only the read-only flag flows back to the caller; the other facts are display-only in the
    // sheet.
    facts.readOnly = sheet.m_facts.readOnly;
    return true;
}

void InstallPropertySheets(CTabClassView& view, CSettingsStore& settings)
{
    // Both lambdas capture by reference, so they hold no copy of the view or the settings.
    view.SetFolderSheet([&view, &settings](CNXDBRecord& row, const SFolderSheetContext& context) {
        return RunFolderSheet(row, context, settings, &view);
    });
    view.SetFileSheet(
        [&view](CNXDBRecord& row, SFileSheetFacts& facts) { return RunFileSheet(row, facts, &view); });
}

} // namespace kestro
