#pragma once
// A caption of a skinned window: its hot rectangles and title. The window that shows the caption
// piece paints the title and passes mouse presses on, so that moves go through the window system.

#include <QList>
#include <QRect>
#include <QString>

class CBMSkinPieces;
class QPainter;
class QWidget;

enum class CBMCaptionAction
{
    None,
    Close,
    Maximise,
    Restore,
    Minimise,
    Drag
};

class CBMCaptionStatic final
{
public:
    // Frame mode: the caption acts on the main window and shows its title when it has no text.
    static constexpr int kFrameMode = 2;
    static constexpr int kDialogMode = 1;

    QRect m_rcClose;
    QRect m_rcMaximise;
    QRect m_rcMinimise;
    QRect m_rcDrag;
    QString m_strText;
    int m_nMode = kFrameMode;

    QString TitleToDraw(const QString& mainTitle) const;
    // What a left press at p (caption coordinates) does, in order.
    QList<CBMCaptionAction> PressActions(const QPoint& p, bool maximised) const;
    CBMCaptionAction DoubleClickAction(const QPoint& p, bool maximised, bool resizable) const;

    // White bold title with its top-left corner at (80, 14) of the caption.
    static void DrawTitle(QPainter& painter, const QPoint& captionOrigin, const QString& text);
    // The pieces, then the titles of the captions whose pieces (1002 active, 1013 inactive) show.
    static void PaintSkin(QPainter& painter, const CBMSkinPieces& pieces, const CBMCaptionStatic& active,
                          const CBMCaptionStatic& inactive, const QString& mainTitle);
    // Carries the action out on the target window. Call it from the mouse press that caused it.
    static void Apply(CBMCaptionAction action, QWidget* target);
};
