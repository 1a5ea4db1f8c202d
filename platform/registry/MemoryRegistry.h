#pragma once
// A registry that lives only in memory: the stand-in for tests of code that uses the registry.

#include "platform/registry/Registry.h"

#include <QMutex>

class CMemoryRegistry final : public CRegistry
{
protected:
    void Read(ERegHive hive, const ReadFn& fn) const override;
    ERegResult Modify(ERegHive hive, const ModifyFn& fn) override;

private:
    mutable QMutex m_mutex;
    CRegistryTree m_currentUser;
    CRegistryTree m_localMachine;
};
