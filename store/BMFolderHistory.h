#pragma once
// The folders the user selected, most recent first, for the "Go to" menu and Back / Forward.

#include <QString>

#include <vector>

struct CBMFolderNode;

struct CBMFolderHistoryItem
{
    QString name; // the folder's text when it was selected
    CBMFolderNode* item = nullptr;
};

class CBMFolderHistory final
{
public:
    static constexpr int kMaxEntries = 10;
    // Menu ids of the entries: 35000 for the newest, one more for each older entry.
    static constexpr int kFirstMenuId = 35000;

    void Add(CBMFolderNode* item, const QString& name);
    // Moves the position one step and gives that entry's item (nullptr when empty).
    CBMFolderNode* Step(bool forward);
    CBMFolderNode* GetTreeItem(int index) const;
    void RemoveAt(int index);
    // Drops every entry that names one of these items (they are about to be deleted).
    void Forget(const std::vector<CBMFolderNode*>& items);

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    int GetPosition() const { return m_nPosition; }
    const CBMFolderHistoryItem& GetEntry(int index) const { return m_entries[static_cast<size_t>(index)]; }
    // "&1 News" for the newest entry named News.
    QString GetMenuText(int index) const;
    bool CanForward() const;
    bool CanBack() const;

private:
    std::vector<CBMFolderHistoryItem> m_entries; // index 0 is the most recent selection
    int m_nPosition = 0;
};
