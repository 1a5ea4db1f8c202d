#pragma once
// One hive in memory: keys and values whose names compare without regard to case and keep the
// spelling they were first written with. Subkeys enumerate in name order, values in the order
// they were first written. Not thread-safe: its owner serialises access.

#include "platform/registry/RegistryTypes.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

class CRegistryTree final
{
public:
    CRegistryTree();
    ~CRegistryTree();
    CRegistryTree(CRegistryTree&&) noexcept;
    CRegistryTree& operator=(CRegistryTree&&) noexcept;

    // Paths are key names joined by backslashes; empty parts are ignored, so "A\B\" is "A\B".
    bool HasKey(const QString& path) const;
    ERegResult CreateKey(const QString& path);
    // Creates the key when it is missing; the hive's root itself holds no values.
    ERegResult SetValue(const QString& path, const QString& name, const SRegValue& value);
    ERegResult GetValue(const QString& path, const QString& name, SRegValue* value) const;
    ERegResult DeleteValue(const QString& path, const QString& name);
    // Refused with HasSubKeys while the key has children of its own.
    ERegResult DeleteKey(const QString& path);
    ERegResult DeleteTree(const QString& path);
    QList<SRegValueInfo> EnumValues(const QString& path) const;
    QStringList EnumSubKeys(const QString& path) const;
    void Clear();

    QByteArray Serialize() const;
    // Replaces the content with the parsed text; on failure the tree is left empty.
    bool Parse(const QByteArray& text, QString* error);

    static QStringList SplitPath(const QString& path);

private:
    struct SNode;
    SNode* Find(const QString& path) const;
    SNode* FindOrCreate(const QStringList& parts, ERegResult* result);

    std::unique_ptr<SNode> m_root;
};
