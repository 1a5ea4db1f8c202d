#pragma once
// The application's style: Fusion with the skin's palette. Read-only line edits show the face
// colour of their window instead of the white of editable fields.

#include <QProxyStyle>

class CBMSkinStyle : public QProxyStyle
{
    Q_OBJECT
public:
    CBMSkinStyle();

    QPalette standardPalette() const override;
    void polish(QPalette& palette) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
