/*
 * Maps profile-style settings calls onto the current-user hive, with one subkey under RootKey for
 * each section. Reads go through Get, which succeeds only when the value exists with the requested
 * type; otherwise callers return their default. Writes go through Write, and SetValue creates the
 * section key when it is missing. The store reaches either the file registry it owns or the
 * caller's registry, and always through m_pRegistry.
 */
#include "platform/registry/SettingsStore.h"

#include "platform/registry/FileRegistry.h"

// m_ownRegistry is declared before m_pRegistry, so it is built first and its pointer is ready to
// copy.
CSettingsStore::CSettingsStore()
    : m_ownRegistry(std::make_unique<CFileRegistry>()), m_pRegistry(m_ownRegistry.get())
{
}

CSettingsStore::CSettingsStore(CRegistry& registry) : m_pRegistry(&registry) {}

CSettingsStore::~CSettingsStore() = default;

QString CSettingsStore::RootKey()
{
    return QStringLiteral("Software\\Belmoro Software\\Kestro");
}

QString CSettingsStore::SectionKey(const QString& section)
{
    return RootKey() + u'\\' + section;
}

// Checking the type as well turns a DWORD read as a string into a miss, so the caller falls back
// to its default; value may already be overwritten when this returns false.
bool CSettingsStore::Get(const QString& section, const QString& entry, ERegType type, SRegValue* value) const
{
    return m_pRegistry->GetValue(HKEY_CURRENT_USER, SectionKey(section), entry, value) ==
               ERegResult::Success &&
           value->type == type;
}

bool CSettingsStore::Write(const QString& section, const QString& entry, const SRegValue& value)
{
    return m_pRegistry->SetValue(HKEY_CURRENT_USER, SectionKey(section), entry, value) == ERegResult::Success;
}

int CSettingsStore::GetProfileInt(const QString& section, const QString& entry, int nDefault) const
{
    SRegValue value;
    // The cast wraps, so a stored 0xFFFFFFFF reads as -1, the same value WriteProfileInt stored.
    return Get(section, entry, ERegType::Dword, &value) ? int(value.dword) : nDefault;
}

bool CSettingsStore::WriteProfileInt(const QString& section, const QString& entry, int nValue)
{
    return Write(section, entry, SRegValue::Dword(quint32(nValue)));
}

QString CSettingsStore::GetProfileString(const QString& section, const QString& entry,
                                         const QString& strDefault) const
{
    SRegValue value;
    return Get(section, entry, ERegType::String, &value) ? value.text : strDefault;
}

bool CSettingsStore::WriteProfileString(const QString& section, const QString& entry, const QString& strValue)
{
    return Write(section, entry, SRegValue::String(strValue));
}

bool CSettingsStore::GetProfileBinary(const QString& section, const QString& entry, QByteArray* out) const
{
    SRegValue value;
    if (!Get(section, entry, ERegType::Binary, &value))
        return false;
    *out = value.binary;
    return true;
}

bool CSettingsStore::WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& bytes)
{
    return Write(section, entry, SRegValue::Binary(bytes));
}

// Unlike Get, this ignores the type.
bool CSettingsStore::HasProfileValue(const QString& section, const QString& entry) const
{
    SRegValue value;
    return m_pRegistry->GetValue(HKEY_CURRENT_USER, SectionKey(section), entry, &value) ==
           ERegResult::Success;
}

bool CSettingsStore::DeleteProfileValue(const QString& section, const QString& entry)
{
    return m_pRegistry->DeleteValue(HKEY_CURRENT_USER, SectionKey(section), entry) == ERegResult::Success;
}

// A section that is already gone counts as deleted.
bool CSettingsStore::DeleteSection(const QString& section)
{
    const ERegResult result = m_pRegistry->DeleteTree(HKEY_CURRENT_USER, SectionKey(section));
    return result == ERegResult::Success || result == ERegResult::NotFound;
}

bool CSettingsStore::DeleteAll()
{
    const ERegResult result = m_pRegistry->DeleteTree(HKEY_CURRENT_USER, RootKey());
    return result == ERegResult::Success || result == ERegResult::NotFound;
}
