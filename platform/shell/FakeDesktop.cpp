/*
 * Keeps autostart entries in a map keyed by name. m_bAutostartFails makes both writing and
 * removing fail with a fixed text, and the map is left untouched.
 */
#include "platform/shell/FakeDesktop.h"

bool CFakeDesktop::WriteAutostartEntry(const QString& name, const QString& commandLine, QString* error)
{
    if (m_bAutostartFails) {
        if (error)
            *error = QStringLiteral("autostart refused");
        return false;
    }
    // Writing a name again replaces its command.
    m_autostart.insert(name, commandLine);
    return true;
}

bool CFakeDesktop::RemoveAutostartEntry(const QString& name, QString* error)
{
    if (m_bAutostartFails) {
        if (error)
            *error = QStringLiteral("autostart refused");
        return false;
    }
    m_autostart.remove(name);
    return true;
}
