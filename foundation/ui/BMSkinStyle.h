#pragma once
// The application's style: Fusion with the skin's palette, and the flat look of the controls of
// dialogs, painted by each control's flat-look object. Read-only edits, single- and multi-line,
// show the face colour of their window instead of the white of editable fields. The hot row of
// a hot-tracking item view is tinted with the selection colour.

#include <QProxyStyle>

class CBMFlatScrollCtrl;

class CBMSkinStyle : public QProxyStyle
{
    Q_OBJECT
public:
    CBMSkinStyle();

    QPalette standardPalette() const override;
    void polish(QPalette& palette) override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    // Fusion's icon with its pictures up to the largest size the program shows icons at.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Paints the part through the control's flat-look object; false when it has none for it.
    bool DrawFlat(int part, const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    QRect ScrollBarRect(const QStyleOptionComplex* option, SubControl sub,
                        const CBMFlatScrollCtrl& ctrl) const;
};
