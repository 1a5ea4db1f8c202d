#pragma once
// A menu's window keeps an image of the menu from its first showing on: a quarter of a megabyte
// for a long one, in memory shared with the display server, for as long as the program runs.
// Once the menu has closed, that image shrinks to a pixel; the next showing makes it whole again.

class QMenu;

namespace kestro::ui {

// For the menu's life; asking again for the same menu changes nothing.
void ShrinkSurfaceWhenClosed(QMenu* menu);

} // namespace kestro::ui
