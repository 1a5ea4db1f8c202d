/*
 * Load and Save walk the same tables of stored names and pointers to members, so a value listed
 * once is both read and written in the same order. Colours are stored as 0x00BBGGRR integers, and
 * a missing colour falls back to the palette.
 */
#include "shell/ViewStyle.h"

#include "platform/registry/SettingsStore.h"

#include <QPalette>

namespace {

const QString kSection = QStringLiteral("KTViewStyle");

struct SFlag
{
    const char* name;
    // A pointer to an int member of SViewStyle, applied to an object with .* or ->*.
    int SViewStyle::*member;
};
// In their saving order; the spelling of "OWAtuoExpCol" is the stored one.
constexpr SFlag kFlags[] = {
    {"OWAtuoExpCol", &SViewStyle::owAutoExpCol}, {"OWMouseTrack", &SViewStyle::owMouseTrack},
    {"TWAutoExpCol", &SViewStyle::twAutoExpCol}, {"TWMouseTrack", &SViewStyle::twMouseTrack},
    {"UWBackBmp", &SViewStyle::uwBackBmp},       {"UWBoldText", &SViewStyle::uwBoldText},
    {"UWMouseTrack", &SViewStyle::uwMouseTrack},
};

struct SColour
{
    const char* name;
    QColor SViewStyle::*member;
    // Picks the fallback: true uses the palette's base colour, false its text colour.
    bool back;
};
constexpr SColour kColours[] = {
    {"clrTWText", &SViewStyle::twText, false}, {"clrTWBack", &SViewStyle::twBack, true},
    {"clrOWText", &SViewStyle::owText, false}, {"clrOWBack", &SViewStyle::owBack, true},
    {"clrUWText", &SViewStyle::uwText, false}, {"clrUWBack", &SViewStyle::uwBack, true},
};

} // namespace

namespace kestro {

QColor FromColorRef(int value)
{
    // Red is the low byte: 0x00332211 gives red 0x11, green 0x22 and blue 0x33. Bits above the
    // third byte are ignored.
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

int ToColorRef(const QColor& colour)
{
    // The inverse of FromColorRef; the alpha channel is not stored.
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

} // namespace kestro

SViewStyle SViewStyle::Load(const CSettingsStore& settings, const QPalette& palette)
{
    SViewStyle style;
    style.bitmapPath = settings.GetProfileString(kSection, QStringLiteral("KTBBmpPath"));
    for (const SFlag& flag : kFlags)
        style.*flag.member = settings.GetProfileInt(kSection, QLatin1String(flag.name), 0);
    for (const SColour& colour : kColours) {
        const QColor fallback = palette.color(colour.back ? QPalette::Base : QPalette::Text);
        // The fallback goes through ToColorRef as the default integer, so a missing value comes
        // back as the palette colour without its alpha.
        style.*colour.member = kestro::FromColorRef(
            settings.GetProfileInt(kSection, QLatin1String(colour.name), kestro::ToColorRef(fallback)));
    }
    return style;
}

bool SViewStyle::Save(CSettingsStore& settings) const
{
    bool ok = settings.WriteProfileString(kSection, QStringLiteral("KTBBmpPath"), bitmapPath);
    for (const SFlag& flag : kFlags)
        ok = settings.WriteProfileInt(kSection, QLatin1String(flag.name), this->*flag.member) && ok;
    for (const SColour& colour : kColours)
        ok = settings.WriteProfileInt(kSection, QLatin1String(colour.name),
                                      kestro::ToColorRef(this->*colour.member)) &&
             ok;
    return ok;
}
