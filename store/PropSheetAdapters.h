#pragma once
// The folder and file property sheets behind the folder view's commands. Each adapter reads the
// row the command opened into the sheet's record, runs the sheet, and on OK writes the record back
// into the row; the command saves the row and moves the tree.

class CBMDBTree;
class CNXDBRecord;
class CSettingsStore;
class CTabClassView;
class QWidget;
struct SFileSheetFacts;
struct SFolderSheetContext;

namespace kestro {

// The folder sheet over a kt_type row. A new folder's row holds no values yet (its columns read
// "NULL"), so the sheet starts from the saved defaults under the parent the command put in the row.
// The folder chooser works on the connection the context names. False on Cancel, with the row as
// it was.
bool RunFolderSheet(CNXDBRecord& row, const SFolderSheetContext& context, CSettingsStore& settings,
                    QWidget* parent);

// The file sheet over the kt_file row. The modify counter is left out of the row: the commands
// count with "modify_times + k", and a count made meanwhile by the check would be lost.
bool RunFileSheet(CNXDBRecord& row, SFileSheetFacts& facts, QWidget* parent);

// Gives the view's New Folder, Folder Property and File Property these sheets; the settings hold
// the folder defaults and must outlive the view.
void InstallPropertySheets(CTabClassView& view, CSettingsStore& settings);

} // namespace kestro
