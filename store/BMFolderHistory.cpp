/*
 * Keeps at most ten selected folders, newest at index 0, with a position that Back and Forward
 * move along; Forget drops entries whose nodes are about to be deleted.
 */
#include "store/BMFolderHistory.h"

#include <algorithm>

void CBMFolderHistory::Add(CBMFolderNode* item, const QString& name)
{
    // At ten entries the list is cut to nine before the insert, so it holds ten again afterwards;
    // the position is not changed.
    if (m_entries.size() >= static_cast<size_t>(kMaxEntries))
        m_entries.resize(kMaxEntries - 1);
    m_entries.insert(m_entries.begin(), CBMFolderHistoryItem{name, item});
}

CBMFolderNode* CBMFolderHistory::Step(bool forward)
{
    if (m_entries.empty())
        return nullptr;
    const int last = GetCount() - 1;
    // At an end, the position is first set one step inside so the step lands on the end again. For
    // example, with last 4 and position 4, forward gives 3, then 4. With a single entry the clamp
    // brings the result back to 0.
    if (forward) {
        if (m_nPosition + 1 > last)
            m_nPosition = last - 1;
        ++m_nPosition;
    } else {
        if (m_nPosition - 1 < 0)
            m_nPosition = 1;
        --m_nPosition;
    }
    m_nPosition = std::clamp(m_nPosition, 0, last);
    return m_entries[static_cast<size_t>(m_nPosition)].item;
}

CBMFolderNode* CBMFolderHistory::GetTreeItem(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_entries[static_cast<size_t>(index)].item;
}

void CBMFolderHistory::RemoveAt(int index)
{
    if (index >= 0 && index < GetCount())
        m_entries.erase(m_entries.begin() + index);
    // Keeps the position on an existing entry after the list has shrunk.
    if (m_nPosition > 0 && m_nPosition >= GetCount())
        m_nPosition = std::max(0, GetCount() - 1);
}

void CBMFolderHistory::Forget(const std::vector<CBMFolderNode*>& items)
{
    // Walks backwards, so erasing an entry does not shift the ones still to be checked.
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (std::find(items.begin(), items.end(), m_entries[static_cast<size_t>(i)].item) != items.end())
            RemoveAt(i);
    }
}

QString CBMFolderHistory::GetMenuText(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return QStringLiteral("&%1 ").arg(index + 1) + m_entries[static_cast<size_t>(index)].name;
}

bool CBMFolderHistory::CanForward() const
{
    return !m_entries.empty() && m_nPosition != GetCount() - 1;
}

bool CBMFolderHistory::CanBack() const
{
    return !m_entries.empty() && m_nPosition != 0;
}
