#pragma once
// The document type on the desktop: a shared-mime-info type for "*.kt" and a desktop entry that
// opens such files with this program. Written only when missing or different, and never made
// the default handler: the user's own choice of program stays.

#include <QString>

namespace kestro::shellreg {

inline constexpr const char* kMimeType = "application/x-kestro-document";

// The files' contents for a program at execPath.
QByteArray MimePackage();
QByteArray DesktopEntry(const QString& execPath);

struct SRegistration
{
    bool mimeWritten = false;
    bool desktopWritten = false;
    QString error; // empty on success
};

// dataHome: the XDG data directory (~/.local/share). Refreshes the desktop's caches (in the
// background) only when something was written.
// iconPng, when given, becomes the entry's icon "kestro" (48 x 48) in the hicolor theme.
SRegistration RegisterDocumentType(const QString& dataHome, const QString& execPath,
                                   bool refreshCaches = true, const QByteArray& iconPng = {});

} // namespace kestro::shellreg
