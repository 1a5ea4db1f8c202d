#pragma once
// The registry: two hives of keys and values. The operations are the same for every backend;
// a backend only says how a hive is reached. CFileRegistry keeps the hives in files,
// CMemoryRegistry (for tests) keeps them in memory.

#include "platform/registry/RegistryTree.h"

#include <functional>

class CRegistry
{
public:
    virtual ~CRegistry() = default;

    bool KeyExists(ERegHive hive, const QString& path) const;
    ERegResult CreateKey(ERegHive hive, const QString& path);
    // Creates the key when it is missing.
    ERegResult SetValue(ERegHive hive, const QString& path, const QString& name, const SRegValue& value);
    ERegResult GetValue(ERegHive hive, const QString& path, const QString& name, SRegValue* value) const;
    ERegResult DeleteValue(ERegHive hive, const QString& path, const QString& name);
    ERegResult DeleteKey(ERegHive hive, const QString& path);
    ERegResult DeleteTree(ERegHive hive, const QString& path);
    QList<SRegValueInfo> EnumValues(ERegHive hive, const QString& path) const;
    QStringList EnumSubKeys(ERegHive hive, const QString& path) const;

protected:
    using ReadFn = std::function<void(const CRegistryTree&)>;
    using ModifyFn = std::function<ERegResult(CRegistryTree&)>;
    // Runs fn on the hive's current content.
    virtual void Read(ERegHive hive, const ReadFn& fn) const = 0;
    // Runs fn on the hive and keeps its changes when it succeeds; a store that can not keep
    // them returns WriteFailed and leaves the hive as it was.
    virtual ERegResult Modify(ERegHive hive, const ModifyFn& fn) = 0;
};
