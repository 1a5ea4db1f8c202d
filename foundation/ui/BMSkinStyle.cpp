#include "foundation/ui/BMSkinStyle.h"

#include "foundation/ui/BMSkin.h"

#include <QStyleFactory>
#include <QStyleOption>

CBMSkinStyle::CBMSkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QPalette CBMSkinStyle::standardPalette() const
{
    return CBMSkin::Palette(QProxyStyle::standardPalette());
}

void CBMSkinStyle::polish(QPalette& palette)
{
    // The application palette comes from the platform theme; the skin's roles go over it.
    QProxyStyle::polish(palette);
    palette = CBMSkin::Palette(palette);
}

void CBMSkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element == PE_PanelLineEdit && (option->state & State_ReadOnly)) {
        // Windows that want white read-only fields say so through their Window colour.
        QStyleOptionFrame frame;
        if (const auto* given = qstyleoption_cast<const QStyleOptionFrame*>(option))
            frame = *given;
        else
            frame.QStyleOption::operator=(*option);
        frame.palette.setBrush(QPalette::Base, option->palette.window());
        QProxyStyle::drawPrimitive(element, &frame, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
