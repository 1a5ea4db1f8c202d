#pragma once
// Direct access to registry keys outside the program's settings: string values, deletes,
// enumeration. Keys with a meaning on this desktop are mirrored: the Run value under
// HKEY_LOCAL_MACHINE is also an autostart entry, and the Shell Folders values and the http open
// command come from the desktop while the registry holds none.

#include "platform/registry/RegistryTypes.h"

#include <QMap>
#include <QStringList>

#include <memory>

class CRegistry;
class IDesktop;

class CBMRegistry
{
public:
    // On the registry files in the config directory and the user's desktop.
    explicit CBMRegistry(ERegHive root);
    // On a registry and a desktop owned by the caller, which outlive this object.
    CBMRegistry(ERegHive root, CRegistry& registry, IDesktop& desktop);
    virtual ~CBMRegistry();
    CBMRegistry(const CBMRegistry&) = delete;
    CBMRegistry& operator=(const CBMRegistry&) = delete;

    // True when the value is not there afterwards.
    bool DeleteValue(const QString& subKey, const QString& valueName);
    // Refused (false) while the child has subkeys of its own.
    bool DeleteKey(const QString& subKey, const QString& childKey);
    // Creates the subkey when it is missing.
    bool WriteString(const QString& subKey, const QString& valueName, const QString& text);
    // Leaves out unchanged, and returns false, when there is no string value to read.
    bool ReadString(const QString& subKey, const QString& valueName, QString& out) const;
    ERegResult DeleteTree(const QString& subKey);
    // Sets types[name] and appends to names (either may be null); returns the number of values.
    int EnumValues(const QString& subKey, QMap<QString, ERegType>* types, QStringList* names) const;
    // Appends the subkeys' names; returns their number.
    int EnumSubKeys(const QString& subKey, QStringList& names) const;

private:
    bool Is(ERegHive hive, const QString& subKey, const char* path) const;
    QString DesktopValue(const QString& subKey, const QString& valueName) const;

    ERegHive m_root = HKEY_CURRENT_USER;
    std::unique_ptr<CRegistry> m_ownRegistry;
    std::unique_ptr<IDesktop> m_ownDesktop;
    CRegistry* m_pRegistry = nullptr;
    IDesktop* m_pDesktop = nullptr;
};
