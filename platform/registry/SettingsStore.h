#pragma once
// The program's settings: HKEY_CURRENT_USER "Software\Belmoro Software\Kestro", one subkey a
// section. Integers are DWORD values, texts string values, window placement and bar state
// binary values. A read of a missing or wrongly typed value gives the default.
// Passwords do not belong here: they go to the secret store.

#include "platform/registry/Registry.h"

#include <memory>

class CSettingsStore final
{
public:
    // On the registry files in Kestro's config directory.
    CSettingsStore();
    // On a registry owned by the caller, which outlives the store.
    explicit CSettingsStore(CRegistry& registry);
    ~CSettingsStore();
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    int GetProfileInt(const QString& section, const QString& entry, int nDefault) const;
    bool WriteProfileInt(const QString& section, const QString& entry, int nValue);
    QString GetProfileString(const QString& section, const QString& entry,
                             const QString& strDefault = {}) const;
    bool WriteProfileString(const QString& section, const QString& entry, const QString& strValue);
    // False, with out untouched, when the value is missing or not binary.
    bool GetProfileBinary(const QString& section, const QString& entry, QByteArray* out) const;
    bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& bytes);
    // True when the value is there, of any type.
    bool HasProfileValue(const QString& section, const QString& entry) const;
    // True when a value of any type was there and is gone.
    bool DeleteProfileValue(const QString& section, const QString& entry);

    // Every value of the section, and the section.
    bool DeleteSection(const QString& section);
    // Every setting of the program.
    bool DeleteAll();

    static QString RootKey();
    static QString SectionKey(const QString& section);

private:
    bool Get(const QString& section, const QString& entry, ERegType type, SRegValue* value) const;
    bool Write(const QString& section, const QString& entry, const SRegValue& value);

    std::unique_ptr<CRegistry> m_ownRegistry;
    CRegistry* m_pRegistry = nullptr;
};
