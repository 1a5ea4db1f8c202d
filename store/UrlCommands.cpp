/*
 * Carries out the bookmark list's commands on a document file: adding one bookmark or a batch,
 * editing properties and status, deleting, moving, copying, and putting addresses on the
 * clipboard. Each command keeps the SFileRef it started with. After any sheet, question or chooser
 * that may wait, it locks that reference again through Held, so changes go only to that file or,
 * if the file closed, nowhere. Changes raise the host's modify counter, and most commands end with
 * Reload, which calls the refresh callback when one is set. BeginAddBatch routes AddUrl into one
 * CUrlAddBatch until EndAddBatch commits it; the destructor also ends an open batch.
 */
#include "store/UrlCommands.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/util/BMClipboard.h"
#include "store/RecordColumns.h"
#include "store/UrlClipboardText.h"
#include "store/UrlStore.h"

namespace {

const QString kAddFailed = QStringLiteral("Failed to add new URL!");
const QString kDeleteFailed = QStringLiteral("Failed to delete URLs!");
const QString kMoveFailed = QStringLiteral("Failed to move or copy URLs!");
const QString kStatusFailed = QStringLiteral("Failed to Update URLs status!");
const QString kScanFailed = QStringLiteral("Failed to scan for duplicate URLs!");

// The columns whose value the sheet changed; the rest of the row stays as it is in the file,
// whatever was written there while the sheet was open.
void WriteChangedColumns(const UrlPropData& before, const UrlPropData& after, CNXDBRecord& row)
{
    // For each binding, the number, text and flag members are tried in that order, and a column is
    // set only when its value differs. Example: if only the notes changed, only their column is
    // set, and another column written to the file meanwhile survives the save.
    for (const auto& b : kestro::UrlColumnBindings()) {
        const QString column = QLatin1String(b.column);
        if (b.number && before.*b.number != after.*b.number)
            row.SetInt(column, after.*b.number);
        else if (b.text && before.*b.text != after.*b.text)
            row.SetString(column, after.*b.text);
        else if (b.flag && before.*b.flag != after.*b.flag)
            row.SetString(column, QString(after.*b.flag));
    }
}

} // namespace

// An open add batch holds the file it was opened for, its connection for the batch's life, the
// pending adds, and whether an error was already shown.
struct CUrlCommands::SBatch
{
    SBatch(SFileRef ref, std::shared_ptr<CNXDBConnect> db, CUrlDefaults defaults)
        : file(std::move(ref)), connection(std::move(db)), adds(connection.get(), std::move(defaults))
    {
    }

    SFileRef file;
    std::shared_ptr<CNXDBConnect> connection; // held for the batch, which waits for nothing
    CUrlAddBatch adds;
    bool failed = false;
};

CUrlCommands::CUrlCommands(IUrlListHost& host, IUrlListUi& ui, CSettingsStore& settings)
    : m_host(host), m_ui(ui), m_settings(settings)
{
}

CUrlCommands::~CUrlCommands()
{
    // An open batch is committed on destruction, so its stored rows still raise the counter.
    if (m_pBatch)
        EndAddBatch();
}

bool CUrlCommands::Held(const SFileRef& file, std::shared_ptr<CNXDBConnect>* connection)
{
    *connection = file.Lock();
    // A none reference also passes, with an empty connection; only a reference that no longer
    // locks reports the closed-file message.
    if (*connection || file.IsNone())
        return true;
    m_ui.ShowError(kestro::FileClosedText());
    return false;
}

bool CUrlCommands::Reload()
{
    // With no refresh callback set, a reload counts as success.
    return m_refresh ? m_refresh() : true;
}

bool CUrlCommands::AddUrl(const QString& name, const QString& address, long folderId, const QString* note)
{
    if (m_pBatch) {
        QString error;
        // A negative result from Add means failure. Only the first failure in a batch shows a
        // message; later ones just return false.
        if (m_pBatch->adds.Add(name, address, int(folderId), note, &error) >= 0)
            return true;
        if (!m_pBatch->failed)
            m_ui.ShowError(kAddFailed);
        m_pBatch->failed = true;
        return false;
    }
    // Outside a batch, each add is committed on its own to the current file.
    return AddOne(m_host.GetCurFile(), name, address, folderId, note);
}

bool CUrlCommands::AddOne(const SFileRef& file, const QString& name, const QString& address, long folderId,
                          const QString* note)
{
    std::shared_ptr<CNXDBConnect> connection;
    if (!Held(file, &connection))
        return false;
    // The saved defaults are loaded anew for each single add, so a change to them applies to the
    // next add.
    CUrlAddBatch one(connection.get(), CUrlDefaults::Load(m_settings));
    if (one.Add(name, address, int(folderId), note, nullptr) < 0 || !one.Commit(nullptr)) {
        m_ui.ShowError(kAddFailed);
        return false;
    }
    m_host.IncrementModifyTimes(1, file);
    return true;
}

bool CUrlCommands::AddPageToCurFolder(const QString& address)
{
    // The folder and its file as they are now: the password box may wait.
    const SFileRef file = m_host.GetCurFile();
    const int folderId = m_host.GetCurFolderId();
    // Nothing is added when the address is empty, when the folder id is 0 or less, or when the
    // file is none or its modify password is refused.
    if (address.isEmpty() || folderId <= 0 || !AllowChange(file))
        return false;
    // The address also serves as the bookmark's name.
    const bool added = AddOne(file, address, address, folderId, nullptr);
    if (added)
        Reload();
    return added;
}

void CUrlCommands::BeginAddBatch()
{
    // A second Begin while a batch is open is ignored, so nested begins share the outer batch.
    if (m_pBatch)
        return;
    const SFileRef file = m_host.GetCurFile();
    std::shared_ptr<CNXDBConnect> connection = file.Lock();
    m_pBatch = std::make_unique<SBatch>(file, connection, CUrlDefaults::Load(m_settings));
    // The write lock is taken now, once, not at the first add.
    m_pBatch->adds.Begin(nullptr);
}

bool CUrlCommands::EndAddBatch()
{
    if (!m_pBatch)
        return false;
    // m_pBatch is cleared before the commit, so AddUrl no longer routes into this batch whatever
    // the commit does.
    std::unique_ptr<SBatch> batch = std::move(m_pBatch);
    bool ok = true;
    if (!batch->adds.Commit(nullptr)) {
        ok = false;
        m_ui.ShowError(kAddFailed);
    }
    // The counter rises by the number of rows stored, even when the commit failed, and only on the
    // file the batch was opened for.
    if (batch->adds.Stored() > 0)
        m_host.IncrementModifyTimes(batch->adds.Stored(), batch->file);
    return ok;
}

void CUrlCommands::NewBookmark()
{
    // The file the sheet is opened for, whatever happens while it is open.
    const SFileRef file = m_host.GetCurFile();
    // The modify password is asked before the sheet opens, so a refusal shows no sheet.
    if (file.IsNone() || !m_host.CheckModifyPassword(file))
        return;
    UrlPropData data;
    data.folderPath = m_host.GetCurItemPath();
    data.typeId = m_host.GetCurFolderId();
    if (!m_ui.RunUrlSheet(file.Lock().get(), data, false))
        return;
    // The sheet waited: the bookmark goes to the file it was opened for, or nowhere.
    std::shared_ptr<CNXDBConnect> connection;
    if (!Held(file, &connection))
        return;
    // An empty CUrlDefaults is used here, not the saved defaults that AddOne loads.
    CUrlAddBatch one(connection.get(), CUrlDefaults());
    if (one.Add(data, true, nullptr) < 0 || !one.Commit(nullptr)) {
        m_ui.ShowError(kAddFailed);
        return;
    }
    m_host.IncrementModifyTimes(1, file);
    Reload();
}

void CUrlCommands::EditUrlProperties(SFileRef file, long urlId)
{
    if (file.IsNone() || !m_host.CheckModifyPassword(file))
        return;
    UrlPropData data;
    data.folderPath = m_host.GetCurItemPath();
    data.typeId = m_host.GetCurFolderId();
    {
        std::shared_ptr<CNXDBConnect> connection;
        if (!Held(file, &connection))
            return;
        CNXDBRecord row;
        // This scope releases its connection and record before the sheet opens, so nothing is held
        // while the sheet waits.
        if (!row.Open(QStringLiteral("kt_url"), QStringLiteral("url_id"), int(urlId), connection.get())) {
            m_ui.ShowError(kAddFailed);
            return;
        }
        kestro::ReadUrlRow(row, data);
    }
    // The row as read; only the fields that differ from it after the sheet are written back.
    const UrlPropData before = data;
    if (!m_ui.RunUrlSheet(file.Lock().get(), data, true))
        return;

    // A record of its own on the bookmark's own file and key: nothing that happened while the
    // sheet was open can redirect the save.
    std::shared_ptr<CNXDBConnect> connection;
    if (!Held(file, &connection))
        return;
    CNXDBRecord row;
    if (!row.Open(QStringLiteral("kt_url"), QStringLiteral("url_id"), int(urlId), connection.get())) {
        m_ui.ShowError(kAddFailed);
        return;
    }
    WriteChangedColumns(before, data, row);
    if (!row.Save()) {
        m_ui.ShowError(kAddFailed);
        return;
    }
    m_host.IncrementModifyTimes(1, file);
    Reload();
}

bool CUrlCommands::AllowChange(const SFileRef& file)
{
    // A none file is refused without asking; otherwise the host's modify password check decides.
    return !file.IsNone() && m_host.CheckModifyPassword(file);
}

bool CUrlCommands::DeleteUrls(SFileRef file, const QList<qint64>& ids)
{
    if (!AllowChange(file))
        return false;
    if (!m_ui.AskYesNo(QStringLiteral("Are you sure to delete the selected URL?"), QStringLiteral("warning")))
        return false;
    // The question waited; the ids are the list's file's rows and go nowhere else.
    std::shared_ptr<CNXDBConnect> connection;
    if (!Held(file, &connection))
        return false;
    int failed = 0;
    // An empty id list deletes nothing, yet the counter still rises and the list reloads.
    if (!ids.isEmpty() && !kestro::DeleteUrls(connection.get(), ids, &failed, nullptr))
        m_ui.ShowError(kDeleteFailed);
    m_host.IncrementModifyTimes(1, file);
    return Reload();
}

bool CUrlCommands::DeleteFolderUrls(SFileRef file, long folderId)
{
    const std::shared_ptr<CNXDBConnect> connection = file.Lock();
    // This command shows no password check and no message; it returns false when the file no
    // longer locks or the delete fails.
    return connection && kestro::DeleteFolderUrls(connection.get(), folderId, nullptr);
}

bool CUrlCommands::MoveOrCopySelected(SFileRef file, const QList<qint64>& ids, long listFolder, bool move)
{
    if (file.IsNone() || !m_host.CheckModifyPassword(file))
        return false;
    SFolderChoice choice;
    choice.current = int(listFolder);
    // The list's folder is both the starting point and the excluded entry, and the root is
    // forbidden, so a move or copy onto the same folder cannot be picked.
    choice.excluded = int(listFolder);
    choice.rootForbidden = true;
    const bool chosen =
        m_ui.ChooseFolder(file.Lock().get(), choice) && choice.chosen != m_host.GetCurFolderId();
    // The chooser waited: its folder id is one of the list's file, applied only there.
    std::shared_ptr<CNXDBConnect> connection;
    if (!Held(file, &connection))
        return false;
    if (chosen)
        MoveOrCopyUrls(file, ids, choice.chosen, move);
    else
        m_host.IncrementModifyTimes(1, file);
    if (move)
        Reload();
    return chosen;
}

bool CUrlCommands::MoveOrCopyUrls(SFileRef file, const QList<qint64>& ids, long folderId, bool move)
{
    // An empty id list succeeds without locking or touching the file.
    if (ids.isEmpty())
        return true;
    std::shared_ptr<CNXDBConnect> connection;
    if (!Held(file, &connection))
        return false;
    int done = 0;
    const bool ok = move ? kestro::MoveUrls(connection.get(), ids, folderId, &done, nullptr)
                         : kestro::CopyUrls(connection.get(), ids, folderId, &done, nullptr);
    // One step of the counter for each bookmark moved or copied, raised in one go.
    if (done > 0)
        m_host.IncrementModifyTimes(done, file);
    // The counter was raised before this error, so rows moved or copied before a failure still
    // count.
    if (!ok)
        m_ui.ShowError(kMoveFailed);
    return ok;
}

bool CUrlCommands::MoveOrCopyUrl(SFileRef file, long urlId, long folderId, bool move)
{
    // A single bookmark goes through the list path as a one-id list.
    return MoveOrCopyUrls(file, {urlId}, folderId, move);
}

void CUrlCommands::CopyUrlsAsText(SFileRef file, const QList<qint64>& ids)
{
    const QStringList addresses = kestro::UrlAddresses(file.Lock().get(), ids, nullptr);
    m_ui.PutOnClipboard(kestro::UrlsAsClipboardText(addresses), CF_TEXT);
}

void CUrlCommands::CopyUrlsAsHtml(SFileRef file, const QList<qint64>& ids)
{
    const QStringList addresses = kestro::UrlAddresses(file.Lock().get(), ids, nullptr);
    // Readers of text/html here take the document itself, not the offset header.
    const QByteArray html = ids.isEmpty() ? QByteArray() : kestro::UrlsAsClipboardHtml(addresses).Document();
    m_ui.PutOnClipboard(html, CBMClipboard::RegisterFormat(QStringLiteral("HTML Format")));
}

void CUrlCommands::EditUrlStatus(SFileRef file, const QList<qint64>& ids)
{
    if (ids.isEmpty() || !AllowChange(file))
        return;
    bool valid = false, duplicated = false, updated = false;
    {
        std::shared_ptr<CNXDBConnect> connection;
        if (!Held(file, &connection))
            return;
        CNXDBRecord row;
        // The dialog starts from the first selected row's flags; the chosen flags then go to every
        // selected row.
        if (!row.Open(QStringLiteral("kt_url"), QStringLiteral("url_id"), int(ids.first()),
                      connection.get())) {
            m_ui.ShowError(kStatusFailed);
            return;
        }
        const auto startsYes = [&row](const char* column) {
            QString value;
            // A flag counts as set when its text starts with Y; a value that cannot be read counts
            // as not set.
            return row.GetString(QLatin1String(column), value) && value.startsWith(u'Y');
        };
        valid = startsYes("url_isvalid");
        duplicated = startsYes("url_isduplicated");
        updated = startsYes("url_isupdated");
    }
    if (!m_ui.RunUrlStatusDialog(&valid, &duplicated, &updated))
        return;
    // The dialog waited: the flags go to the rows of the file it was opened for.
    std::shared_ptr<CNXDBConnect> connection;
    if (!Held(file, &connection))
        return;
    if (!kestro::SetUrlStatus(connection.get(), ids, valid, duplicated, updated, nullptr))
        m_ui.ShowError(kStatusFailed);
    m_host.IncrementModifyTimes(1, file);
    Reload();
}

bool CUrlCommands::DeleteInvalidUrls()
{
    const SFileRef file = m_host.GetCurFile();
    if (!AllowChange(file))
        return false;
    if (!m_ui.AskYesNo(QStringLiteral("Are you sure to delete URLs?"), QString()))
        return false;
    std::shared_ptr<CNXDBConnect> connection;
    if (!Held(file, &connection))
        return false;
    int deleted = 0;
    if (!kestro::DeleteInvalidUrls(connection.get(), &deleted, nullptr)) {
        m_ui.ShowError(kDeleteFailed);
        return false;
    }
    m_host.CountModifyTimes(1, file);
    // The deleted rows must not stay on screen to be acted on.
    Reload();
    return true;
}

bool CUrlCommands::ScanForDuplicates()
{
    const SFileRef file = m_host.GetCurFile();
    std::shared_ptr<CNXDBConnect> connection;
    // Scanning needs no modify password, only a file that still locks.
    if (file.IsNone() || !Held(file, &connection))
        return false;
    const bool ok = kestro::MarkDuplicateUrls(connection.get(), nullptr, nullptr);
    if (!ok)
        m_ui.ShowError(kScanFailed);
    // The list reloads even after a failed scan, so marks set before the failure show.
    Reload();
    return ok;
}
