#pragma once
// The explored-URL history: the bookmarks opened in a browser since the program started, newest
// first, at most ten, which the "Explore History" menu lists. It lives in memory only.

#include "store/DBTreeFile.h"

#include <QList>
#include <QString>

struct CBMUrlHistoryItem
{
    QString name;
    QString address;
    // The bookmark it came from, so that opening the entry stamps that row and no other; none
    // (id <= 0) when unknown.
    SFileRef file;
    long urlId = -1;
};

class CBMUrlHistory final
{
public:
    static constexpr int kMaxItems = 10;

    // A pair already held (same name and address, letter case counting) keeps its place; a new
    // one goes first and the oldest beyond ten goes.
    void Add(const CBMUrlHistoryItem& item);
    // A copy of entry index; an empty one out of range.
    CBMUrlHistoryItem GetItem(int index) const;
    int GetCount() const { return int(m_items.size()); }
    // The menu text of entry index: "&1 " and its name.
    QString MenuText(int index) const;

private:
    QList<CBMUrlHistoryItem> m_items;
};
