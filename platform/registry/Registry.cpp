/*
 * Turns each public registry operation into one call of the backend's Read or Modify, with a
 * lambda that does the work on the hive's tree. Queries capture a local by reference and fill it
 * inside Read. Changes return the tree's result through Modify, so a backend that can not keep the
 * change can report WriteFailed instead. Each operation is its own backend call, so several calls
 * in a row are not grouped into one change.
 */
#include "platform/registry/Registry.h"

bool CRegistry::KeyExists(ERegHive hive, const QString& path) const
{
    bool exists = false;
    Read(hive, [&](const CRegistryTree& tree) { exists = tree.HasKey(path); });
    return exists;
}

ERegResult CRegistry::CreateKey(ERegHive hive, const QString& path)
{
    return Modify(hive, [&](CRegistryTree& tree) { return tree.CreateKey(path); });
}

ERegResult CRegistry::SetValue(ERegHive hive, const QString& path, const QString& name,
                               const SRegValue& value)
{
    return Modify(hive, [&](CRegistryTree& tree) { return tree.SetValue(path, name, value); });
}

ERegResult CRegistry::GetValue(ERegHive hive, const QString& path, const QString& name,
                               SRegValue* value) const
{
    // The caller gets this starting value if Read returns without running the lambda.
    ERegResult result = ERegResult::NotFound;
    Read(hive, [&](const CRegistryTree& tree) { result = tree.GetValue(path, name, value); });
    return result;
}

ERegResult CRegistry::DeleteValue(ERegHive hive, const QString& path, const QString& name)
{
    return Modify(hive, [&](CRegistryTree& tree) { return tree.DeleteValue(path, name); });
}

ERegResult CRegistry::DeleteKey(ERegHive hive, const QString& path)
{
    return Modify(hive, [&](CRegistryTree& tree) { return tree.DeleteKey(path); });
}

ERegResult CRegistry::DeleteTree(ERegHive hive, const QString& path)
{
    return Modify(hive, [&](CRegistryTree& tree) { return tree.DeleteTree(path); });
}

QList<SRegValueInfo> CRegistry::EnumValues(ERegHive hive, const QString& path) const
{
    QList<SRegValueInfo> values;
    Read(hive, [&](const CRegistryTree& tree) { values = tree.EnumValues(path); });
    return values;
}

QStringList CRegistry::EnumSubKeys(ERegHive hive, const QString& path) const
{
    QStringList names;
    Read(hive, [&](const CRegistryTree& tree) { names = tree.EnumSubKeys(path); });
    return names;
}
