/*
 * Holds the machinery every task shares. Progress is throttled by one 50 ms timer through Due,
 * Pump, ItemDone and ShowProgressNow. Files are read with pumping and Cancel, and written all or
 * nothing through QSaveFile. An import's adds go into the sink in batches committed by count and
 * time. Failures are gathered as the first failure text and the first reason of each kind, with
 * counters, which GetOutcomeMessage turns into lines. Without a progress dialog, the pumping and
 * the display are skipped, but the counting still happens.
 */
#include "exchange/ImpExpTask.h"

#include "exchange/ExchangeText.h"
#include "exchange/SafeFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <utility>

namespace {

constexpr qint64 kRefreshMs = 50;

} // namespace

CImpExpTask::~CImpExpTask() = default;

bool CImpExpTask::Due()
{
    if (!m_pProgressDlg)
        return false;
    // A timer never started is not valid, so the first call is always due.
    if (m_pumpTimer.isValid() && m_pumpTimer.elapsed() < kRefreshMs)
        return false;
    m_pumpTimer.start();
    return true;
}

void CImpExpTask::Pump()
{
    if (Due())
        m_pProgressDlg->Pump();
}

void CImpExpTask::ItemDone(const std::function<QString()>& folderPath, const QString& itemText)
{
    // The counter rises even without a dialog.
    ++m_nCounter;
    if (!m_pProgressDlg)
        return;
    // Only the latest item is kept: items that end within 50 ms of each other are never shown.
    m_pendingFolderPath = folderPath;
    m_strPendingItem = itemText;
    m_bPending = true;
    if (Due()) {
        ShowProgressNow();
        m_pProgressDlg->Pump();
    }
}

void CImpExpTask::ShowProgressNow()
{
    if (!m_pProgressDlg || !m_bPending)
        return;
    m_bPending = false;
    m_pProgressDlg->SetTexts(GetPath(), m_pendingFolderPath ? m_pendingFolderPath() : QString(),
                             m_strPendingItem);
    const int total = m_pProgressDlg->GetTotal();
    // A total of 0 would divide by zero. The 64-bit product keeps a large counter from
    // overflowing: 250 of 1000 gives 25.
    if (total != 0)
        m_pProgressDlg->SetPos(static_cast<int>(qint64(m_nCounter) * 100 / total));
}

bool CImpExpTask::ReadImportFile(QByteArray& bytes)
{
    if (m_pProgressDlg)
        m_pProgressDlg->EnableCancel(true);
    QString error;
    const bool read = kestro::ReadFileBytes(
        GetPath(), bytes,
        [this] {
            Pump();
            return !IsCancelled();
        },
        &error);
    // A cancel is not a failure, so no message is set for it.
    if (!read && !IsCancelled())
        SetFailure(QStringLiteral("Cannot read the file \"%1\": %2").arg(GetPath(), error));
    return read;
}

int CImpExpTask::WriteExportFile(const std::function<bool(QIODevice&)>& write)
{
    // Returns 0 so that it can end a return expression.
    const auto fail = [this](const QString& why) {
        SetFailure(kestro::CannotWriteMessage(GetPath(), why));
        return 0;
    };
    QString error;
    // The target is judged before anything is opened.
    if (!kestro::CheckChosenTarget(GetPath(), &error)) {
        SetFailure(kestro::CannotCreateMessage(GetPath(), error));
        return 0;
    }
    QSaveFile file(GetPath());
    // Unbuffered, so that each write reaches the system while its reason can still be told.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        SetFailure(kestro::CannotCreateMessage(GetPath(), file.errorString()));
        return 0;
    }
    // A failed write leaves the QSaveFile uncommitted, so whatever is at the path stays as it was.
    if (!write(file))
        return fail(file.errorString());
    // Judged again: the file replaces whatever is at the name when it is committed.
    if (!kestro::CheckChosenTarget(GetPath(), &error)) {
        file.cancelWriting();
        SetFailure(kestro::CannotCreateMessage(GetPath(), error));
        return 0;
    }
    // Commit can still fail, and its reason is then the one told.
    return file.commit() ? 1 : fail(file.errorString());
}

void CImpExpTask::SetExportTotal(IFolderSource& source)
{
    if (!m_pProgressDlg)
        return;
    // Cancel is off while the bookmarks are counted, and one Pump shows that state first. A failed
    // count sets the failure, but the total is still computed from whatever counts holds.
    m_pProgressDlg->EnableCancel(false);
    m_pProgressDlg->Pump();
    QHash<int, int> counts;
    QString error;
    if (!source.GetUrlCounts(counts, &error))
        SetFailure(QStringLiteral("Cannot count the bookmarks: %1").arg(error.trimmed()));
    m_pProgressDlg->SetTotal(kestro::CountFolderUrls(source, m_hStartItem, counts));
    m_pProgressDlg->EnableCancel(true);
}

void CImpExpTask::ForEachExportUrl(IFolderSource& source, TFolderItem item,
                                   const std::function<bool(const SUrlRow&)>& visit)
{
    Pump();
    // A cancel before the folder skips all its rows.
    if (IsCancelled())
        return;
    QString error;
    const bool read = source.ForEachUrl(
        source.GetFolderId(item),
        [&](const SUrlRow& row) {
            Pump();
            // Cancel is checked before visit, so no row is visited after a cancel.
            return !IsCancelled() && visit(row);
        },
        &error);
    if (!read)
        SetFailure(QStringLiteral("Cannot read the bookmarks of the folder \"%1\": %2")
                       .arg(source.GetItemPath(item), error.trimmed()));
}

void CImpExpTask::StartAdds(IBookmarkSink* sink)
{
    m_pAddSink = sink;
    // A new run of adds starts with empty counters and a fresh timer.
    m_nFoldersSinceCommit = m_nUrlsSinceCommit = 0;
    m_commitTimer.start();
}

void CImpExpTask::FolderAdded()
{
    ++m_nFoldersSinceCommit;
    AddedSinceCommit();
}

void CImpExpTask::RowAdded()
{
    ++m_nUrlsSinceCommit;
    AddedSinceCommit();
}

void CImpExpTask::AddedSinceCommit()
{
    // Both conditions must hold: 1000 adds in 200 ms do not commit until 1000 ms have passed, and
    // then the next add commits.
    if (m_nFoldersSinceCommit + m_nUrlsSinceCommit >= kCommitEvery &&
        m_commitTimer.elapsed() >= m_nCommitIntervalMs)
        CommitAdds();
}

void CImpExpTask::CommitAdds()
{
    // The counts are taken and cleared before Commit, so a failed batch is counted as lost once.
    const int folders = m_nFoldersSinceCommit;
    const int urls = m_nUrlsSinceCommit;
    m_nFoldersSinceCommit = m_nUrlsSinceCommit = 0;
    m_commitTimer.start();
    QString error;
    // Without a sink, the counts are simply dropped.
    if (m_pAddSink && !m_pAddSink->Commit(&error))
        CountLostBatch(folders, urls, error);
}

void CImpExpTask::CountLostBatch(int folders, int urls, const QString& reason)
{
    SetFailure(QStringLiteral("The added bookmarks could not be saved: %1").arg(reason.trimmed()));
    if (folders > 0)
        CountFailedFolder(reason, folders);
    if (urls > 0)
        CountFailedRow(reason, urls);
}

TFolderItem CImpExpTask::AddFolderCounted(const QString& name, TFolderItem parent)
{
    QString error;
    const TFolderItem folder = parent == kNoFolderItem || !m_pAddSink
                                   ? kNoFolderItem
                                   : m_pAddSink->AddFolder(WithoutControls(name), parent, &error);
    if (folder == kNoFolderItem)
        CountFailedFolder(parent == kNoFolderItem ? QStringLiteral("its folder could not be added") : error);
    else
        FolderAdded();
    return folder;
}

void CImpExpTask::AddUrlCounted(const QString& name, const QString& address, TFolderItem folder,
                                const QString* note)
{
    const int folderId = folder == kNoFolderItem || !m_pAddSink ? -1 : m_pAddSink->GetFolderId(folder);
    QString error;
    if (folderId == -1)
        CountFailedRow(folder == kNoFolderItem ? QStringLiteral("its folder could not be added")
                                               : QStringLiteral("the target is not a folder"));
    else if (m_pAddSink->AddUrl(WithoutControls(name), WithoutControls(address), folderId, note, &error))
        RowAdded();
    else
        CountFailedRow(error);
}

void CImpExpTask::SetFailure(const QString& text)
{
    // Only the first failure is kept; later ones are dropped.
    if (m_strFailure.isEmpty())
        m_strFailure = text;
}

QString CImpExpTask::TakeFailure()
{
    return std::exchange(m_strFailure, QString());
}

void CImpExpTask::CountFailedRow(const QString& reason, int count)
{
    // The first reason stands for every failed row, however many follow.
    if (m_nFailedRows == 0)
        m_strFirstRowReason = reason;
    m_nFailedRows += count;
}

void CImpExpTask::CountFailedFolder(const QString& reason, int count)
{
    if (m_nFailedFolders == 0)
        m_strFirstFolderReason = reason;
    m_nFailedFolders += count;
}

void CImpExpTask::CountSkippedEntry()
{
    ++m_nSkippedEntries;
}

void CImpExpTask::NoteGuessedCharset(const QByteArray& charset)
{
    m_guessedCharset = charset;
}

QString CImpExpTask::WithoutControls(const QString& text)
{
    QString kept = text;
    // True when characters were removed; the count is per field, not per character.
    if (kestro::RemoveControls(kept))
        ++m_nControlFields;
    return kept;
}

QString CImpExpTask::GetOutcomeMessage() const
{
    // n with the singular or plural phrase: "1 entry", "3 entries".
    const auto count = [](int n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    QStringList lines;
    if (!m_strFailure.isEmpty())
        lines << m_strFailure;
    if (m_nFailedFolders > 0)
        lines << QStringLiteral("Failed to add new fodler! (%1 not added: %2)")
                     .arg(count(m_nFailedFolders, "folder was", "folders were"),
                          m_strFirstFolderReason.trimmed());
    if (m_nFailedRows > 0)
        lines << QStringLiteral("Failed to add new URL! (%1 not added: %2)")
                     .arg(count(m_nFailedRows, "bookmark was", "bookmarks were"),
                          m_strFirstRowReason.trimmed());
    if (m_nSkippedEntries > 0)
        lines << QStringLiteral("%1 of the file could not be read and %2 skipped.")
                     .arg(count(m_nSkippedEntries, "entry", "entries"),
                          QLatin1String(m_nSkippedEntries == 1 ? "was" : "were"));
    // A shortcut tree's path is its folder's.
    const QString name = QFileInfo(QDir::cleanPath(GetPath())).fileName();
    const QString fileName = name.isEmpty() ? QStringLiteral("the file") : u'"' + name + u'"';
    if (!m_guessedCharset.isEmpty())
        lines << QStringLiteral("Kestro read %1 as %2.").arg(fileName, QString::fromLatin1(m_guessedCharset));
    if (m_nControlFields > 0)
        lines << QStringLiteral("%1 in %2 %3 not read right: the control characters in %4 were left out.")
                     .arg(count(m_nControlFields, "title or address", "titles or addresses"), fileName,
                          QLatin1String(m_nControlFields == 1 ? "was" : "were"),
                          QLatin1String(m_nControlFields == 1 ? "it" : "them"));
    // Empty when there is nothing to report.
    return lines.join(u'\n');
}
