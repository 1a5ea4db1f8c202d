/*
 * Opens bookmarks in the browser chosen in the settings. Opening a bookmark reads its name and
 * address from the file; opening from history replays a stored entry. Both go through OpenUrl,
 * which records the entry in history, notifies the listener, stamps the access time in the entry's
 * file and then launches the browser. Options are reread on each open, so a change applies at
 * once.
 */
#include "store/UrlOpener.h"

#include "foundation/db/FieldByKey.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/SettingsStore.h"
#include "platform/shell/BrowserLauncher.h"
#include "store/FileGuards.h"
#include "store/UrlStore.h"

namespace {

const QString kSection = QStringLiteral("SystemOption");

} // namespace

SUrlOpenOptions SUrlOpenOptions::Load(const CSettingsStore& settings)
{
    SUrlOpenOptions options;
    options.browseProg = settings.GetProfileInt(kSection, QStringLiteral("BrowseProg"), 0);
    options.browserPath = settings.GetProfileString(kSection, QStringLiteral("BRWPath"));
    // Any nonzero value turns the option on; an absent key reads as 0, off.
    options.openOnDoubleClick = settings.GetProfileInt(kSection, QStringLiteral("LBOpenUrl"), 0) != 0;
    options.previewOnClick = settings.GetProfileInt(kSection, QStringLiteral("LBPreviewUrl"), 0) != 0;
    return options;
}

bool CUrlOpener::OpenUrl(const CBMUrlHistoryItem& item)
{
    m_history.Add(item);
    if (m_historyChanged)
        m_historyChanged();
    StampAccessTime(item.file, item.urlId);

    const SUrlOpenOptions options = SUrlOpenOptions::Load(m_settings);
    QString error;
    // A failed launch only shows its error; the result stays true, since the entry was already
    // added and stamped.
    if (!m_pLauncher->Launch(
            kestro::browser::ComposeLaunch(options.browseProg, options.browserPath, item.address), &error))
        ShowMessageBox(error);
    return true;
}

bool CUrlOpener::OpenBookmark(const SFileRef& file, long urlId)
{
    const std::shared_ptr<CNXDBConnect> connection = file.Lock();
    // A file no longer held or an id of 0 or less opens nothing and leaves the history untouched.
    if (!connection || urlId <= 0)
        return false;
    CBMUrlHistoryItem item;
    item.name = GetFieldByKey(connection.get(), QStringLiteral("kt_url"), QStringLiteral("url_id"),
                              QStringLiteral("url_name"), int(urlId));
    item.address = GetFieldByKey(connection.get(), QStringLiteral("kt_url"), QStringLiteral("url_id"),
                                 QStringLiteral("url_address"), int(urlId));
    item.file = file;
    item.urlId = urlId;
    return OpenUrl(item);
}

bool CUrlOpener::OpenHistoryUrl(int index)
{
    // Out-of-range indexes are rejected before GetItem is reached.
    if (index < 0 || index >= m_history.GetCount())
        return false;
    return OpenUrl(m_history.GetItem(index));
}

void CUrlOpener::StampAccessTime(const SFileRef& file, long urlId)
{
    // The bookmark opened, in its own file; an entry whose file has gone stamps nothing.
    const std::shared_ptr<CNXDBConnect> connection = file.Lock();
    if (!connection || !connection->IsOpen() || connection->IsReadOnly() || urlId <= 0 ||
        CFileGuards::ReadAccess(connection->GetPath()) != CFileGuards::EAccess::Writable)
        return;
    QString error;
    // A row deleted since is no reason to bother the user, who asked for a browser.
    if (!kestro::StampAccessTime(connection.get(), urlId, QDateTime::currentDateTime(), &error))
        qInfo("The access time of bookmark %ld was not written: %s", urlId, qPrintable(error));
}
