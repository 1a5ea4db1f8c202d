#pragma once
// The program's launcher on the desktop and in the applications menu: a .desktop file named
// Kestro.desktop in the folder that the Shell Folders value names (the desktop's own folders
// while the registry holds none).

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
    bool CreateStartMenuShortcut();
    // The quick-launch bar has no counterpart on this desktop: nothing is written.
    bool CreateQuickLaunchShortcut();

private:
    bool Create(const char* folderValue, bool createFolder);

    CRegistry* m_pRegistry = nullptr;
    IDesktop* m_pDesktop = nullptr;
};
