#pragma once
// The base of every long import, export and compaction. The command fills the fields, hands the
// task to the progress dialog, and the dialog runs it once. A task tells its progress through
// the task context and looks at its cancel flag; after the run it holds one outcome message
// (a failed start, a failed write, the rows that could not be added) for the dialog to show.

#include "exchange/ExchangeInterfaces.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

class QIODevice;

// What a running task reports to: the progress dialog, or a headless stand-in.
class ITaskContext
{
public:
    virtual ~ITaskContext() = default;
    virtual void SetTotal(int total) = 0;
    virtual int GetTotal() const = 0;
    virtual void EnableCancel(bool enable) = 0;
    virtual void SetTexts(const QString& directory, const QString& folder, const QString& item) = 0;
    virtual void SetPos(int pos) = 0;
    // Handles waiting events, so the dialog repaints and a click on Cancel reaches the task.
    virtual void Pump() = 0;
};

class CImpExpTask
{
public:
    CImpExpTask() = default;
    virtual ~CImpExpTask();
    CImpExpTask(const CImpExpTask&) = delete;
    CImpExpTask& operator=(const CImpExpTask&) = delete;

    virtual QString GetPath() const { return m_strPath; }
    virtual void SetCancel(bool cancel) { m_bCancel = cancel; }
    // Does the task's work; each task says what it returns.
    virtual int Run() { return 0; }

    bool IsCancelled() const { return m_bCancel; }
    int GetCounter() const { return m_nCounter; }
    // Empty when everything went well (a cancel is not a failure).
    QString GetOutcomeMessage() const;

    // An import's adds are made to stay every this many rows once this long went by since the
    // last time, and at the end: a crash loses at most about that much work, and a large file
    // still costs about one transaction.
    static constexpr int kCommitEvery = 1000;
    int m_nCommitIntervalMs = 1000;

    ITaskContext* m_pProgressDlg = nullptr; // not owned; none when a task runs without a dialog
    TFolderItem m_hStartItem = kNoFolderItem;
    int m_nTargetFolderId = -1;
    QString m_strPath;

protected:
    // Lets the dialog repaint and take a Cancel, at most every 50 ms, however often it is called.
    void Pump();
    // After an item: raises the counter and, at most every 50 ms, shows the texts and the bar.
    // folderPath is only called when the texts are shown.
    void ItemDone(const std::function<QString()>& folderPath, const QString& itemText);
    // Shows the last item's texts and bar whatever the time.
    void ShowProgressNow();

    // Reads the file at the path for an import, Cancel on, pumping and looking at Cancel
    // meanwhile; false when cancelled or, having set the failure, when it can't be read.
    bool ReadImportFile(QByteArray& bytes);
    // Writes the file at the path through write, all or nothing; 0, having set the failure with
    // the system's reason, when the file can't be created or written, else 1. A cancelled export
    // keeps what it wrote. What is at the path (a link there followed: the user chose it) must be
    // a regular file or nothing; anything else is refused, never opened or replaced.
    int WriteExportFile(const std::function<bool(QIODevice&)>& write);

    // An export's start: with Cancel off, the progress total becomes the number of bookmarks of
    // the start folder and of every folder below it.
    void SetExportTotal(IFolderSource& source);
    // An export's walk over the folder's bookmarks, one pumped message before each, up to a
    // cancel or until visit returns false; the failure is set when they can't be read.
    void ForEachExportUrl(IFolderSource& source, TFolderItem item,
                          const std::function<bool(const SUrlRow&)>& visit);

    // An import's grouped adds into the sink: StartAdds before the first, FolderAdded or RowAdded
    // after each folder or bookmark that was added, CommitAdds at the end (also after a cancel).
    // The adds of a batch that could not be committed are counted as not added.
    void StartAdds(IBookmarkSink* sink);
    void FolderAdded();
    void RowAdded();
    void CommitAdds();
    // Counts the folders and bookmarks of a batch that was lost as not added.
    void CountLostBatch(int folders, int urls, const QString& reason);
    // A folder under parent through the adds' sink, counted when it can't be added (also under a
    // parent that is none); none then.
    TFolderItem AddFolderCounted(const QString& name, TFolderItem parent);
    // A bookmark into the folder item through the adds' sink, counted when it can't be added.
    void AddUrlCounted(const QString& name, const QString& address, TFolderItem folder, const QString* note);

    // The outcome, gathered while running.
    void SetFailure(const QString& text);
    // The failure set so far, cleared, so that a later step can tell it within its own.
    QString TakeFailure();
    void CountFailedRow(const QString& reason, int count = 1);
    void CountFailedFolder(const QString& reason, int count = 1);
    void CountSkippedEntry();
    // The file named no charset and was not UTF-8: the outcome names the one it was read in.
    void NoteGuessedCharset(const QByteArray& charset);
    // A title or address read from the file without the control characters a decode gave it
    // (tab and line ends aside): the text was not read right there, which the outcome tells.
    QString WithoutControls(const QString& text);

    bool m_bCancel = false;
    int m_nCounter = 0;

private:
    bool Due();
    void AddedSinceCommit();

    QElapsedTimer m_pumpTimer;
    IBookmarkSink* m_pAddSink = nullptr; // not owned
    int m_nFoldersSinceCommit = 0;
    int m_nUrlsSinceCommit = 0;
    QElapsedTimer m_commitTimer;
    std::function<QString()> m_pendingFolderPath;
    QString m_strPendingItem;
    bool m_bPending = false;

    QString m_strFailure;
    int m_nFailedRows = 0;
    int m_nFailedFolders = 0;
    int m_nSkippedEntries = 0;
    QString m_strFirstRowReason;
    QString m_strFirstFolderReason;
    QByteArray m_guessedCharset;
    int m_nControlFields = 0;
};
