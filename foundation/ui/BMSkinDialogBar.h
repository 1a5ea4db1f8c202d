#pragma once
// One of the four skinned bands round the main frame: the caption bar (template 131) with the
// title and system pieces, and the left (132), right (133) and bottom (134) borders.

#include "foundation/ui/BMCaptionStatic.h"
#include "foundation/ui/BMSkinPieces.h"

#include <QWidget>

#include <optional>

class CBMSkinDialogBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCaptionBar = 131;
    static constexpr int kLeftBar = 132;
    static constexpr int kRightBar = 133;
    static constexpr int kBottomBar = 134;

    CBMSkinDialogBar(int templateId, QWidget* parent);

    int TemplateId() const { return m_nTemplateId; }
    // The thickness the band takes from the frame: its bitmaps' height or width.
    int Thickness() const;
    // Places the pieces for a bar of w x h; the captions' rectangles are in bar coordinates.
    void Layout(int w, int h, bool maximised);
    void ShowActiveParts(bool active);
    // The frame edges a press at p starts resizing; none while the frame is maximised.
    Qt::Edges ResizeEdges(const QPoint& p, bool maximised) const;

    const CBMSkinPieces& Pieces() const { return m_pieces; }
    const CBMCaptionStatic& ActiveCaption() const { return m_captionActive; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool FrameMaximised() const;

    int m_nTemplateId = 0;
    CBMSkinPieces m_pieces;
    CBMCaptionStatic m_captionActive;
    CBMCaptionStatic m_captionInactive;
    // Where a press in the drag rectangle was; the window moves once the mouse does.
    std::optional<QPoint> m_dragFrom;
};
