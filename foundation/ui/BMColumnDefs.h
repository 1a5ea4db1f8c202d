#pragma once
// The columns a list can show: one definition per column (id, alignment, width, user data,
// title), the ids shown in column order, and the ids that may never be hidden. The layout is kept
// in a settings section under fixed value names.

#include <QList>
#include <QString>

#include <vector>

class CSettingsStore;
class QHeaderView;

struct CBMColumnDef
{
    int id = 0;
    int format = 0; // kFormatLeft or kFormatRight
    int width = 0;  // pixels
    quint32 userData = 0;
    QString text; // the title; empty when none
};

class CBMColumnDefs
{
public:
    static constexpr int kFormatLeft = 0;
    static constexpr int kFormatRight = 1;

    virtual ~CBMColumnDefs() = default;

    // Returns the index of the new definition.
    int AddDefinition(int id, const QString& text, int format, int width, quint32 userData);
    // An empty list empties it and returns false.
    bool SetShownIds(const QList<int>& ids);
    bool SetRequiredIds(const QList<int>& ids);

    int FindDefinition(int id) const;
    int GetShownIndex(int id) const { return int(m_shownIds.indexOf(id)); }
    bool IsShown(int id) const { return m_shownIds.contains(id); }
    bool IsRequired(int id) const { return m_requiredIds.contains(id); }

    const std::vector<CBMColumnDef>& GetDefinitions() const { return m_defs; }
    const CBMColumnDef* GetDefinition(int id) const;
    const QList<int>& GetShownIds() const { return m_shownIds; }
    const QList<int>& GetRequiredIds() const { return m_requiredIds; }
    // The list's columns: the definitions of the shown ids, in shown order.
    std::vector<CBMColumnDef> GetShownDefinitions() const;

    // Gives the header's sections (one per shown definition, in order) their widths. False
    // without a header.
    bool Apply(QHeaderView* header) const;
    // Takes the order and widths the user gave the header back into the set.
    bool ReadBack(const QHeaderView* header);

    // A missing layout leaves the built-in one; see the .cpp for the value names.
    void Load(const CSettingsStore& settings, const QString& section);
    bool Save(CSettingsStore& settings, const QString& section) const;

private:
    std::vector<CBMColumnDef> m_defs;
    QList<int> m_shownIds;
    QList<int> m_requiredIds;
};
