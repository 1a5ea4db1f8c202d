/*
 * Status bar that takes the skin's face look when constructed.
 */
#include "foundation/ui/BMStatusBar.h"

#include "foundation/ui/BMSkin.h"

CBMStatusBar::CBMStatusBar(QWidget* parent) : QStatusBar(parent)
{
    CBMSkin::ApplyFace(this);
}
