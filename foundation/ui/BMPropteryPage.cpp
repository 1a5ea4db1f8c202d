/*
 * Builds a property page with the given window title and the skin's grey face.
 */
#include "foundation/ui/BMPropteryPage.h"

#include "foundation/ui/BMSkin.h"

CBMPropteryPage::CBMPropteryPage(const QString& title, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(title);
    CBMSkin::ApplyFace(this);
}
