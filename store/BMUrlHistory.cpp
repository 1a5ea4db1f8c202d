#include "store/BMUrlHistory.h"

void CBMUrlHistory::Add(const CBMUrlHistoryItem& item)
{
    for (const CBMUrlHistoryItem& held : m_items) {
        if (held.name == item.name && held.address == item.address)
            return;
    }
    // Trimmed after the test above: re-opening an entry must not cost the tenth one.
    m_items.prepend(item);
    while (m_items.size() > kMaxItems)
        m_items.removeLast();
}

CBMUrlHistoryItem CBMUrlHistory::GetItem(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : CBMUrlHistoryItem();
}

QString CBMUrlHistory::MenuText(int index) const
{
    return QStringLiteral("&%1 %2").arg(index + 1).arg(GetItem(index).name);
}
