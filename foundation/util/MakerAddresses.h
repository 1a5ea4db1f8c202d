#pragma once
// The maker's web site and suggestion mail address: one place for the frame's commands, the about
// window and the exported pages.

#include <QString>

namespace kestro {

inline QString MakerWebAddress()
{
    return QStringLiteral("https://www.belmoro.example/kestro/");
}

inline QString MakerMailAddress()
{
    return QStringLiteral("kestro@belmoro.example");
}

} // namespace kestro
