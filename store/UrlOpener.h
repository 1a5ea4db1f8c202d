#pragma once
// Opening bookmarks in a browser: the launch the options ask for, the explored-URL history and
// the access-time stamp of the bookmark opened.

#include "store/BMUrlHistory.h"

#include <functional>

class CSettingsStore;
class IBrowserLauncher;

// The "SystemOption" values that opening and the list's mouse read.
struct SUrlOpenOptions
{
    int browseProg = 0;             // 1 to 3: browserPath; else the desktop's default browser
    QString browserPath;            // "BRWPath"
    bool openOnDoubleClick = false; // "LBOpenUrl"
    bool previewOnClick = false;    // "LBPreviewUrl"

    static SUrlOpenOptions Load(const CSettingsStore& settings);
};

class CUrlOpener final
{
public:
    // Neither is owned; both must outlive the opener.
    CUrlOpener(const CSettingsStore& settings, IBrowserLauncher& launcher)
        : m_settings(settings), m_pLauncher(&launcher)
    {
    }
    void SetLauncher(IBrowserLauncher& launcher) { m_pLauncher = &launcher; }
    // Told after every change of the history (its menu shows the entries).
    void SetHistoryChanged(std::function<void()> changed) { m_historyChanged = std::move(changed); }

    // Adds the bookmark to the history, stamps its access time (not in a read-only file, nor
    // without a known row) and starts the browser; a start failure is shown in a message box.
    bool OpenUrl(const CBMUrlHistoryItem& item);
    // The bookmark urlId of file, by its name and address.
    bool OpenBookmark(const SFileRef& file, long urlId);
    // Entry index of the history; false when there is none.
    bool OpenHistoryUrl(int index);
    const CBMUrlHistory& GetHistory() const { return m_history; }

private:
    void StampAccessTime(const SFileRef& file, long urlId);

    const CSettingsStore& m_settings;
    IBrowserLauncher* m_pLauncher; // not owned
    CBMUrlHistory m_history;
    std::function<void()> m_historyChanged;
};
