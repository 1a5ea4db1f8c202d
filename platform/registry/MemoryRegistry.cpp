/*
 * Serves both hives from two in-memory trees, and holds one mutex for the whole of each call so
 * that reads and changes never overlap.
 */
#include "platform/registry/MemoryRegistry.h"

void CMemoryRegistry::Read(ERegHive hive, const ReadFn& fn) const
{
    QMutexLocker lock(&m_mutex);
    fn(hive == ERegHive::LocalMachine ? m_localMachine : m_currentUser);
}

ERegResult CMemoryRegistry::Modify(ERegHive hive, const ModifyFn& fn)
{
    QMutexLocker lock(&m_mutex);
    return fn(hive == ERegHive::LocalMachine ? m_localMachine : m_currentUser);
}
