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

bool IsOpen(const CNXDBConnect* connection)
{
    return connection && connection->IsOpen();
}

// The columns whose value the sheet changed; the rest of the row stays as it is in the file,
// whatever was written there while the sheet was open.
void WriteChangedColumns(const UrlPropData& before, const UrlPropData& after, CNXDBRecord& row)
{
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

// A connection on the file at path: the document connection while it is on that file, else one
// of its own (in own). None when the file cannot be opened.
CNXDBConnect* ConnectionOn(IUrlListHost& host, const QString& path, std::unique_ptr<CNXDBConnect>& own)
{
    CNXDBConnect* current = host.GetConnection();
    if (IsOpen(current) && current->GetPath() == path)
        return current;
    own = std::make_unique<CNXDBConnect>();
    if (path.isEmpty() || !own->OpenJet(path, QString(), GetDocumentDatabasePassword()))
        return nullptr;
    return own.get();
}

} // namespace

struct CUrlCommands::SBatch
{
    explicit SBatch(CNXDBConnect* db) : connection(db), inserter(db) {}

    CNXDBConnect* connection = nullptr; // the host's
    QString path;
    CUrlDefaults defaults;
    CUrlInserter inserter;
    int added = 0;
    bool failed = false;
    bool ownTransaction = false;
};

CUrlCommands::CUrlCommands(IUrlListHost& host, IUrlListUi& ui, CSettingsStore& settings)
    : m_host(host), m_ui(ui), m_settings(settings)
{
}

CUrlCommands::~CUrlCommands()
{
    if (m_pBatch)
        EndAddBatch();
}

CNXDBConnect* CUrlCommands::OpenConnection() const
{
    CNXDBConnect* connection = m_host.GetConnection();
    return IsOpen(connection) ? connection : nullptr;
}

bool CUrlCommands::Reload()
{
    return m_refresh ? m_refresh() : true;
}

bool CUrlCommands::AddUrl(const QString& name, const QString& address, long folderId, const QString* note)
{
    CNXDBConnect* connection = m_pBatch ? m_pBatch->connection : OpenConnection();
    const UrlPropData data = kestro::NewUrlData(
        m_pBatch ? m_pBatch->defaults : CUrlDefaults::Load(m_settings), name, address, int(folderId), note);

    QString error;
    std::unique_ptr<CUrlInserter> single;
    CUrlInserter* inserter = &m_pBatch->inserter;
    if (!m_pBatch)
        inserter = (single = std::make_unique<CUrlInserter>(connection)).get();
    if (!IsOpen(connection) || inserter->Insert(data, note != nullptr, &error) < 0) {
        if (!m_pBatch || !m_pBatch->failed)
            m_ui.ShowError(kAddFailed);
        if (m_pBatch)
            m_pBatch->failed = true;
        return false;
    }
    if (m_pBatch)
        ++m_pBatch->added;
    else
        m_host.IncrementModifyTimes(1, connection->GetPath());
    return true;
}

void CUrlCommands::BeginAddBatch()
{
    if (m_pBatch)
        return;
    CNXDBConnect* connection = OpenConnection();
    m_pBatch = std::make_unique<SBatch>(connection);
    m_pBatch->defaults = CUrlDefaults::Load(m_settings);
    if (connection) {
        m_pBatch->path = connection->GetPath();
        if (!connection->InTransaction())
            m_pBatch->ownTransaction = connection->BeginTrans();
    }
}

bool CUrlCommands::EndAddBatch()
{
    if (!m_pBatch)
        return false;
    std::unique_ptr<SBatch> batch = std::move(m_pBatch);
    bool ok = true;
    if (batch->ownTransaction && IsOpen(batch->connection) && !batch->connection->CommitTrans()) {
        batch->connection->RollbackTrans();
        batch->added = 0;
        ok = false;
        m_ui.ShowError(kAddFailed);
    }
    if (batch->added > 0)
        m_host.IncrementModifyTimes(batch->added, batch->path);
    return ok;
}

void CUrlCommands::NewBookmark()
{
    if (!m_host.CheckModifyPassword())
        return;
    const QString path = m_host.GetCurFilePath();
    UrlPropData data;
    data.folderPath = m_host.GetCurItemPath();
    data.typeId = m_host.GetCurFolderId();
    if (!m_ui.RunUrlSheet(data, false))
        return;
    // The file the sheet was opened for, even when the tree's connection moved meanwhile.
    std::unique_ptr<CNXDBConnect> own;
    CNXDBConnect* connection = ConnectionOn(m_host, path, own);
    CUrlInserter inserter(connection);
    if (!connection || inserter.Insert(data, true, nullptr) < 0) {
        m_ui.ShowError(kAddFailed);
        return;
    }
    m_host.IncrementModifyTimes(1, path);
    Reload();
}

void CUrlCommands::EditUrlProperties(long urlId)
{
    if (!m_host.CheckModifyPassword())
        return;
    const QString path = m_host.GetCurFilePath();
    UrlPropData data;
    data.folderPath = m_host.GetCurItemPath();
    data.typeId = m_host.GetCurFolderId();
    {
        CNXDBRecord row;
        if (!OpenConnection() ||
            !row.Open(QStringLiteral("kt_url"), QStringLiteral("url_id"), int(urlId), OpenConnection())) {
            m_ui.ShowError(kAddFailed);
            return;
        }
        kestro::ReadUrlRow(row, data);
    }
    const UrlPropData before = data;
    if (!m_ui.RunUrlSheet(data, true))
        return;

    // A record of its own on the bookmark's own file and key: anything that used the view's
    // record or moved the tree's connection while the sheet was open cannot redirect the save.
    std::unique_ptr<CNXDBConnect> own;
    CNXDBConnect* connection = ConnectionOn(m_host, path, own);
    CNXDBRecord row;
    if (!connection ||
        !row.Open(QStringLiteral("kt_url"), QStringLiteral("url_id"), int(urlId), connection)) {
        m_ui.ShowError(kAddFailed);
        return;
    }
    WriteChangedColumns(before, data, row);
    if (!row.Save()) {
        m_ui.ShowError(kAddFailed);
        return;
    }
    m_host.IncrementModifyTimes(1, path);
    Reload();
}

bool CUrlCommands::DeleteUrls(const QList<qint64>& ids)
{
    if (!m_ui.AskYesNo(QStringLiteral("Are you sure to delete the selected URL?"), QStringLiteral("warning")))
        return false;
    CNXDBConnect* connection = OpenConnection();
    int failed = 0;
    if (!ids.isEmpty() && !kestro::DeleteUrls(connection, ids, &failed, nullptr))
        m_ui.ShowError(kDeleteFailed);
    m_host.IncrementModifyTimes(1, connection ? connection->GetPath() : m_host.GetCurFilePath());
    return Reload();
}

bool CUrlCommands::DeleteFolderUrls(long folderId)
{
    return kestro::DeleteFolderUrls(OpenConnection(), folderId, nullptr);
}

bool CUrlCommands::MoveOrCopySelected(const QList<qint64>& ids, long listFolder, bool move)
{
    if (!m_host.CheckModifyPassword())
        return false;
    SFolderChoice choice;
    choice.current = int(listFolder);
    choice.excluded = int(listFolder);
    choice.rootForbidden = true;
    if (m_ui.ChooseFolder(choice) && choice.chosen != m_host.GetCurFolderId()) {
        MoveOrCopyUrls(ids, choice.chosen, move);
        if (move)
            Reload();
        return true;
    }
    m_host.IncrementModifyTimes(1, m_host.GetCurFilePath());
    if (move)
        Reload();
    return false;
}

bool CUrlCommands::MoveOrCopyUrls(const QList<qint64>& ids, long folderId, bool move)
{
    if (ids.isEmpty())
        return true;
    CNXDBConnect* connection = OpenConnection();
    int done = 0;
    const bool ok = move ? kestro::MoveUrls(connection, ids, folderId, &done, nullptr)
                         : kestro::CopyUrls(connection, ids, folderId, &done, nullptr);
    // One step of the counter for each bookmark moved or copied, raised in one go.
    if (done > 0)
        m_host.IncrementModifyTimes(done, connection->GetPath());
    if (!ok)
        m_ui.ShowError(kMoveFailed);
    return ok;
}

bool CUrlCommands::MoveOrCopyUrl(long urlId, long folderId, bool move)
{
    return MoveOrCopyUrls({urlId}, folderId, move);
}

void CUrlCommands::CopyUrlsAsText(const QList<qint64>& ids)
{
    const QStringList addresses = kestro::UrlAddresses(OpenConnection(), ids, nullptr);
    m_ui.PutOnClipboard(kestro::UrlsAsClipboardText(addresses), CF_TEXT);
}

void CUrlCommands::CopyUrlsAsHtml(const QList<qint64>& ids)
{
    const QStringList addresses = kestro::UrlAddresses(OpenConnection(), ids, nullptr);
    // Readers of text/html here take the document itself, not the offset header.
    const QByteArray html = ids.isEmpty() ? QByteArray() : kestro::UrlsAsClipboardHtml(addresses).Document();
    m_ui.PutOnClipboard(html, CBMClipboard::RegisterFormat(QStringLiteral("HTML Format")));
}
