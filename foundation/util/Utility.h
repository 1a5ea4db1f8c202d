#pragma once
// Small stateless helpers shared by the whole program: paths, shortcuts, the event pump, worker
// start, list-box lists and number text.

#include <QString>
#include <QThread>

#include <memory>

class QListWidget;
class QWidget;

// Writes a freedesktop launcher for target at shortcutPath (replacing an existing file) and
// marks it executable. 0 on success, -1 when the file can't be written.
int CreateShortcut(const QString& targetPath, const QString& shortcutPath, const QString& description);

// Directory part of path up to and including its last "/" or "\"; "" when it has none.
QString GetPathDirectory(const QString& path);

// Full path of the running executable.
QString GetModuleFilePath();

// True when an entry matches path; the last component may hold the wildcards * and ?, matched
// ignoring case.
bool FileExists(const QString& path);

// Handles the events waiting on the calling thread once, so that a long loop on the UI thread
// keeps its windows painted and its Cancel button alive. The window is not used: Qt dispatches
// per thread. Returns 1 when something was handled, else 0. Callers must expect their own
// handlers to run re-entrantly here.
int PumpOneMessage(QWidget* window = nullptr);

// Starts thread; on failure destroys it and resets the pointer, so nothing is left dangling.
bool StartQThread(QThread& thread, QThread::Priority priority, uint stackSize);
template <class T>
bool StartThread(std::unique_ptr<T>& thread, QThread::Priority priority = QThread::NormalPriority,
                 uint stackSize = 0)
{
    if (thread && StartQThread(*thread, priority, stackSize))
        return true;
    thread.reset();
    return false;
}

// The value lives with the dialog itself; a control's id is its "controlId" property. Nothing is
// stored, and 0 is read, when the dialog has no child with that id.
void SetDlgItemUserData(QWidget* dialog, int controlId, qint32 value);
qint32 GetDlgItemUserData(const QWidget* dialog, int controlId);

// Comma lists in list boxes: "a," gives "a" and an empty item; "" adds nothing.
QStringList SplitCommaList(const QString& text);
void FillListBoxFromList(QListWidget* listBox, const QString& text);
QString GetListBoxList(const QListWidget* listBox);

// qsort-style comparison that puts the largest value first.
int CompareIntDescending(const void* first, const void* second);

// 1234567 gives "1,234,567".
QString FormatNumberWithCommas(qint32 number);

namespace kestro {

// A text of more than `most` characters kept to `most`: its start and end with "…" between; a
// character outside the basic plane is kept whole or left out whole.
QString CutInMiddle(const QString& text, qsizetype most);

} // namespace kestro
