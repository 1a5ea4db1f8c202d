#pragma once
// 16.16 fixed-point helpers for the window animations. A transform acts on row vectors,
// [x y 1] x M: the 2 x 2 linear part is fixed point, the last row (translation) is in pixels.

#include <QPoint>

namespace fixedpoint {

constexpr int kOne = 0x10000;

// a * b / c in 64 bits, rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);
// n / d as a fixed-point number; 0 when n or d is 0.
int Fraction(int n, int d);
// Degrees (an integer) as a fixed-point angle.
constexpr int Degrees(int degrees)
{
    return degrees * kOne;
}

struct CBMMatrix
{
    int m00 = kOne;
    int m01 = 0;
    int m10 = 0;
    int m11 = kOne;
    int m20 = 0; // translation x, pixels
    int m21 = 0; // translation y, pixels

    bool operator==(const CBMMatrix&) const = default;
};

CBMMatrix Identity();
CBMMatrix Translation(int tx, int ty);
// Rotation by a fixed-point angle in degrees about (cx, cy).
CBMMatrix Rotation(int angle, int cx, int cy);
// Scale by fixed-point factors about (cx, cy).
CBMMatrix Scale(int sx, int sy, int cx, int cy);
// A applied first, then B.
CBMMatrix Product(const CBMMatrix& a, const CBMMatrix& b);
// a * t + b * (1 - t), element by element.
CBMMatrix Interpolate(const CBMMatrix& a, const CBMMatrix& b, int t);
QPoint Transform(const QPoint& p, const CBMMatrix& m);

} // namespace fixedpoint
