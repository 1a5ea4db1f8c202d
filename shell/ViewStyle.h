#pragma once
// The view style of the "KTViewStyle" section: the colours of the folder tree and the URL list,
// hot-tracking and whole-subtree expanding in the tree, a bold list header, and the values of a
// third window and a background picture that nothing shows (kept as they are). Colours are
// kept as 0x00BBGGRR integers.

#include <QColor>
#include <QString>

class CSettingsStore;
class QPalette;

namespace kestro {

QColor FromColorRef(int value);
int ToColorRef(const QColor& colour);

} // namespace kestro

struct SViewStyle
{
    QString bitmapPath; // stored only
    int owAutoExpCol = 0;
    int owMouseTrack = 0;
    int twAutoExpCol = 0;
    int twMouseTrack = 0;
    int uwBackBmp = 0; // stored only
    int uwBoldText = 0;
    int uwMouseTrack = 0; // stored only
    QColor twText;
    QColor twBack;
    QColor owText; // stored only
    QColor owBack;
    QColor uwText;
    QColor uwBack;

    bool operator==(const SViewStyle&) const = default;

    // Every value, the colours defaulting to the palette's text and base colours.
    static SViewStyle Load(const CSettingsStore& settings, const QPalette& palette);
    bool Save(CSettingsStore& settings) const;
};
