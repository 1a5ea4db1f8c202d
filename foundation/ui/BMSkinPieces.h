#pragma once
// The bitmap pieces of a skinned window or bar, painted in the order they were added (later
// pieces lie over earlier ones). Pieces are addressed by control id; the ids repeat where the
// pieces are meant to move and show together.

#include <QList>
#include <QPoint>
#include <QRect>

class QPainter;

// A rectangle from its edges, right and bottom excluded.
inline QRect RectFromEdges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

struct CBMSkinPiece
{
    int controlId = 0;
    int bitmapId = 0;
    QPoint pos;
    bool visible = true;
    // The area the piece must cover from pos; a bitmap shorter than that has its last column or row
    // drawn on to the end, so a large window shows no gap after it.
    QSize span;
};

class CBMSkinPieces final
{
public:
    void Add(int controlId, int bitmapId, bool visible = true);
    bool Has(int controlId) const;
    void Move(int controlId, const QPoint& pos);
    void Show(int controlId, bool visible);
    void Span(int controlId, const QSize& span);
    bool IsVisible(int controlId) const;
    // Of the first piece with that id, its bitmap's size; empty when there is none.
    QRect Rect(int controlId) const;
    QSize Size(int controlId) const { return Rect(controlId).size(); }
    const QList<CBMSkinPiece>& Pieces() const { return m_pieces; }

    void Paint(QPainter& painter) const;

private:
    const CBMSkinPiece* Find(int controlId) const;

    QList<CBMSkinPiece> m_pieces;
};
