#pragma once
// The registry kept in files: one text file per hive in the config directory. Any number of
// objects, on any threads, may share the files: writes take a lock file and re-read the hive
// first, reads pick up what others wrote since.

#include "platform/registry/Registry.h"

#include <QMutex>

class CFileRegistry final : public CRegistry
{
public:
    // directory: where the hive files live; empty means Kestro's config directory.
    explicit CFileRegistry(const QString& directory = {});

    QString HivePath(ERegHive hive) const;

protected:
    void Read(ERegHive hive, const ReadFn& fn) const override;
    ERegResult Modify(ERegHive hive, const ModifyFn& fn) override;

private:
    struct SHive
    {
        CRegistryTree tree;
        QByteArray stamp;
        QByteArray bytes; // the content the tree was read from
        bool loaded = false;
        bool writeBlocked = false; // a damaged file could not be kept aside
    };
    SHive& HiveOf(ERegHive hive) const;
    // compareContent: re-read the file even when its stamp looks unchanged.
    void Refresh(ERegHive hive, bool compareContent = false) const;

    QString m_strDirectory;
    mutable QMutex m_mutex;
    mutable SHive m_currentUser;
    mutable SHive m_localMachine;
};
