#pragma once
// The program's launcher on the desktop and in the applications menu, in the folder that the
// Shell Folders value names (the desktop's own folders while the registry holds none). On the
// desktop it is Kestro.desktop; the menu lists the program by the entry its document type
// registers, kestro.desktop, so that is the one written there.

#include <QByteArray>
#include <QString>

class CRegistry;
class IDesktop;

class CBMShortcut
{
public:
    CBMShortcut() = default;
    // On a registry and a desktop owned by the caller, which outlive this object.
    CBMShortcut(CRegistry& registry, IDesktop& desktop);
    virtual ~CBMShortcut() = default;

    // False when there is no folder or the file can't be written; nothing is shown.
    bool CreateDesktopShortcut();
    // registeredEntry: the text of the program's registered menu entry.
    bool CreateStartMenuShortcut(const QByteArray& registeredEntry);
    static constexpr const char* kMenuEntryName = "kestro.desktop";
    // The quick-launch bar has no counterpart on this desktop: nothing is written.
    bool CreateQuickLaunchShortcut();

private:
    // The folder the value names; empty when there is none or it can not be made.
    QString Folder(const char* folderValue, bool createFolder) const;

    CRegistry* m_pRegistry = nullptr;
    IDesktop* m_pDesktop = nullptr;
};
