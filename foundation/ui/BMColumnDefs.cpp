#include "foundation/ui/BMColumnDefs.h"

#include "platform/registry/SettingsStore.h"

#include <QHeaderView>

// Value names of a layout section: "NumDef" and "DefColId %d" (note the blank) hold the shown
// ids; "DefNum" and "ColDef_id_%d", "ColDef_align_%d", "ColDef_width_%d", "ColDef_dwdata_%d",
// "ColDef_text_%d" hold the definitions.

namespace {

QString Entry(const char* format, int index)
{
    return QString::fromLatin1(format).arg(index);
}

} // namespace

int CBMColumnDefs::AddDefinition(int id, const QString& text, int format, int width, quint32 userData)
{
    m_defs.push_back(CBMColumnDef{id, format, width, userData, text});
    return int(m_defs.size()) - 1;
}

bool CBMColumnDefs::SetShownIds(const QList<int>& ids)
{
    m_shownIds = ids;
    return !ids.isEmpty();
}

bool CBMColumnDefs::SetRequiredIds(const QList<int>& ids)
{
    m_requiredIds = ids;
    return !ids.isEmpty();
}

int CBMColumnDefs::FindDefinition(int id) const
{
    for (size_t i = 0; i < m_defs.size(); ++i) {
        if (m_defs[i].id == id)
            return int(i);
    }
    return -1;
}

const CBMColumnDef* CBMColumnDefs::GetDefinition(int id) const
{
    const int index = FindDefinition(id);
    return index < 0 ? nullptr : &m_defs[size_t(index)];
}

std::vector<CBMColumnDef> CBMColumnDefs::GetShownDefinitions() const
{
    std::vector<CBMColumnDef> shown;
    for (int id : m_shownIds) {
        if (const CBMColumnDef* def = GetDefinition(id))
            shown.push_back(*def);
    }
    return shown;
}

bool CBMColumnDefs::Apply(QHeaderView* header) const
{
    if (!header)
        return false;
    const std::vector<CBMColumnDef> shown = GetShownDefinitions();
    for (int i = 0; i < int(shown.size()) && i < header->count(); ++i) {
        header->resizeSection(i, shown[size_t(i)].width);
    }
    header->viewport()->update();
    return true;
}

bool CBMColumnDefs::ReadBack(const QHeaderView* header)
{
    if (!header)
        return false;
    // The header's sections are the shown definitions in the order they were applied.
    const std::vector<CBMColumnDef> applied = GetShownDefinitions();
    QList<int> ids;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= int(applied.size()))
            continue;
        const int id = applied[size_t(logical)].id;
        ids << id;
        m_defs[size_t(FindDefinition(id))].width = header->sectionSize(logical);
    }
    if (!ids.isEmpty())
        m_shownIds = ids;
    return true;
}

void CBMColumnDefs::Load(const CSettingsStore& settings, const QString& section)
{
    // No layout holds more entries than there are definitions; a damaged count must not make
    // the list read millions of values.
    const int defined = int(m_defs.size());
    const int shownCount = qMin(settings.GetProfileInt(section, QStringLiteral("NumDef"), 0), defined);
    if (shownCount <= 0)
        return;
    // Only ids that have a definition are kept: any other would put every later cell under the
    // wrong title. A repeated id would show one column twice.
    m_shownIds.clear();
    for (int i = 0; i < shownCount; ++i) {
        const int id = settings.GetProfileInt(section, Entry("DefColId %1", i), -1);
        if (id >= 0 && FindDefinition(id) >= 0 && !m_shownIds.contains(id))
            m_shownIds << id;
    }
    for (int id : m_requiredIds) {
        if (!m_shownIds.contains(id))
            m_shownIds << id;
    }

    const int defCount = qMin(settings.GetProfileInt(section, QStringLiteral("DefNum"), -1), defined);
    for (int j = 0; j < defCount; ++j) {
        const int id = settings.GetProfileInt(section, Entry("ColDef_id_%1", j), -1);
        const int index = id < 0 ? -1 : FindDefinition(id);
        if (index < 0)
            continue;
        CBMColumnDef& def = m_defs[size_t(index)];
        def.format = settings.GetProfileInt(section, Entry("ColDef_align_%1", j), def.format);
        def.width = settings.GetProfileInt(section, Entry("ColDef_width_%1", j), def.width);
        def.userData =
            quint32(settings.GetProfileInt(section, Entry("ColDef_dwdata_%1", j), int(def.userData)));
        // A missing title keeps the built-in one: a blank title would also hide the column from the
        // chooser, and the user could never show it again.
        def.text = settings.GetProfileString(section, Entry("ColDef_text_%1", j), def.text);
    }
}

bool CBMColumnDefs::Save(CSettingsStore& settings, const QString& section) const
{
    bool ok = settings.WriteProfileInt(section, QStringLiteral("NumDef"), int(m_shownIds.size()));
    for (int i = 0; i < m_shownIds.size(); ++i)
        ok = settings.WriteProfileInt(section, Entry("DefColId %1", i), m_shownIds[i]) && ok;
    ok = settings.WriteProfileInt(section, QStringLiteral("DefNum"), int(m_defs.size())) && ok;
    for (size_t j = 0; j < m_defs.size(); ++j) {
        const CBMColumnDef& def = m_defs[j];
        const int n = int(j);
        ok = settings.WriteProfileInt(section, Entry("ColDef_id_%1", n), def.id) && ok;
        ok = settings.WriteProfileInt(section, Entry("ColDef_align_%1", n), def.format) && ok;
        ok = settings.WriteProfileInt(section, Entry("ColDef_width_%1", n), def.width) && ok;
        ok = settings.WriteProfileInt(section, Entry("ColDef_dwdata_%1", n), int(def.userData)) && ok;
        ok = settings.WriteProfileString(section, Entry("ColDef_text_%1", n), def.text) && ok;
    }
    return ok;
}
