#include "foundation/ui/BMSkinPieces.h"

#include "foundation/ui/BMSkin.h"

#include <QPainter>

void CBMSkinPieces::Add(int controlId, int bitmapId, bool visible)
{
    m_pieces.append(CBMSkinPiece{controlId, bitmapId, QPoint(0, 0), visible});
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
    return QRect(piece->pos, CBMSkinBitmaps::Get(piece->bitmapId).size());
}

void CBMSkinPieces::Paint(QPainter& painter) const
{
    for (const CBMSkinPiece& piece : m_pieces) {
        if (piece.visible)
            painter.drawPixmap(piece.pos, CBMSkinBitmaps::Get(piece.bitmapId));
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
