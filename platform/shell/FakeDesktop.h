/*
 * Stands in for IDesktop in tests and answers from public fields that the test fills in; it reads
 * no files and runs no tools.
 */
#pragma once
// A desktop for tests: fixed answers, autostart entries kept in memory.

#include "platform/shell/Desktop.h"

#include <QMap>

class CFakeDesktop final : public IDesktop
{
public:
    // A name the test did not set answers empty, as the real desktop does for an unknown name.
    QString UserDirectory(const QString& name) const override { return m_userDirectories.value(name); }
    QString ApplicationsDirectory() const override { return m_strApplications; }
    QString BrowserOpenCommand() const override { return m_strBrowser; }
    bool WriteAutostartEntry(const QString& name, const QString& commandLine, QString* error) override;
    bool RemoveAutostartEntry(const QString& name, QString* error) override;

    QMap<QString, QString> m_userDirectories;
    QString m_strApplications;
    QString m_strBrowser;
    bool m_bAutostartFails = false;
    QMap<QString, QString> m_autostart;
};
