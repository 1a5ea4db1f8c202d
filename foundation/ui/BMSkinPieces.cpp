/*
 * Keeps an ordered list of skin pieces keyed by control id and paints them in that order. Move,
 * Show and Span change every piece with the id, while Has, IsVisible and Rect read only the first.
 * Rect and Paint size each piece from whatever bitmap CBMSkinBitmaps::Get returns at the time of
 * the call.
 */
#include "foundation/ui/BMSkinPieces.h"

#include "foundation/ui/BMSkin.h"

#include <QPainter>

void CBMSkinPieces::Add(int controlId, int bitmapId, bool visible)
{
    // New pieces start at the origin with an empty span, so they paint only their bitmap until
    // Span is called.
    m_pieces.append(CBMSkinPiece{controlId, bitmapId, QPoint(0, 0), visible, QSize()});
}

bool CBMSkinPieces::Has(int controlId) const
{
    return Find(controlId) != nullptr;
}

void CBMSkinPieces::Move(int controlId, const QPoint& pos)
{
    for (CBMSkinPiece& piece : m_pieces) {
        if (piece.controlId == controlId)
            piece.pos = pos;
    }
}

void CBMSkinPieces::Show(int controlId, bool visible)
{
    for (CBMSkinPiece& piece : m_pieces) {
        if (piece.controlId == controlId)
            piece.visible = visible;
    }
}

void CBMSkinPieces::Span(int controlId, const QSize& span)
{
    for (CBMSkinPiece& piece : m_pieces) {
        if (piece.controlId == controlId)
            piece.span = span;
    }
}

bool CBMSkinPieces::IsVisible(int controlId) const
{
    const CBMSkinPiece* piece = Find(controlId);
    return piece && piece->visible;
}

QRect CBMSkinPieces::Rect(int controlId) const
{
    const CBMSkinPiece* piece = Find(controlId);
    if (!piece)
        return {};
    // An unknown bitmap gives a null pixmap, so the rectangle is empty.
    return QRect(piece->pos, CBMSkinBitmaps::Get(piece->bitmapId).size());
}

void CBMSkinPieces::Paint(QPainter& painter) const
{
    for (const CBMSkinPiece& piece : m_pieces) {
        if (!piece.visible)
            continue;
        const QPixmap pixmap = CBMSkinBitmaps::Get(piece.bitmapId);
        painter.drawPixmap(piece.pos, pixmap);
        const int w = pixmap.width();
        const int h = pixmap.height();
        // The last column is stretched to fill the rest of the span. A 1024-wide bitmap spanned to
        // 1500 fills x 1024 to 1499 at its own height.
        if (w > 0 && piece.span.width() > w)
            painter.drawPixmap(QRect(piece.pos + QPoint(w, 0), QSize(piece.span.width() - w, h)), pixmap,
                               QRect(w - 1, 0, 1, h));
        // The last row is stretched downward at the bitmap's width. Both stretches start from pos,
        // so the corner beyond both stays unpainted.
        if (h > 0 && piece.span.height() > h)
            painter.drawPixmap(QRect(piece.pos + QPoint(0, h), QSize(w, piece.span.height() - h)), pixmap,
                               QRect(0, h - 1, w, 1));
    }
}

const CBMSkinPiece* CBMSkinPieces::Find(int controlId) const
{
    for (const CBMSkinPiece& piece : m_pieces) {
        if (piece.controlId == controlId)
            return &piece;
    }
    return nullptr;
}
