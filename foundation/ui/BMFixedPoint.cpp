/*
 * Provides 16.16 fixed-point arithmetic, with every product going through MulDiv in 64 bits and
 * rounded. Product chains transforms. Rotation and Scale place their linear part between a move to
 * the centre and a move back, so the centre stays where it is. Transform applies a matrix to a
 * point as a row vector.
 */
#include "foundation/ui/BMFixedPoint.h"

#include <cmath>
#include <cstdint>

namespace fixedpoint {

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t divisor = c < 0 ? -static_cast<std::int64_t>(c) : c;
    // Rounding is done on the magnitude, which makes halves round away from zero. Example:
    // MulDiv(3, 1, 2) = (3 + 1) / 2 = 2, and MulDiv(-3, 1, 2) is -2.
    const std::int64_t magnitude = ((product < 0 ? -product : product) + divisor / 2) / divisor;
    const bool negative = (product < 0) != (c < 0);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int Fraction(int n, int d)
{
    if (n == 0 || d == 0)
        return 0;
    // Example: Fraction(1, 2) = MulDiv(65536, 1, 2) = 32768, which is 0.5.
    return MulDiv(kOne, n, d);
}

CBMMatrix Identity()
{
    return {};
}

CBMMatrix Translation(int tx, int ty)
{
    CBMMatrix m;
    m.m20 = tx;
    m.m21 = ty;
    return m;
}

CBMMatrix Rotation(int angle, int cx, int cy)
{
    // Dividing the fixed-point angle by 65536 gives degrees, and the factor turns degrees into
    // radians.
    const double radians = angle * (1.0 / 65536.0) * 0.017453292522222223;
    CBMMatrix r;
    // The cast truncates toward zero, so cos 0 gives exactly kOne.
    r.m00 = static_cast<int>(std::cos(radians) * 65536.0);
    r.m01 = static_cast<int>(std::sin(radians) * 65536.0);
    // With row vectors, the rotation's sine appears as +m01 and -m10.
    r.m10 = -r.m01;
    r.m11 = r.m00;
    return Product(Product(Translation(-cx, -cy), r), Translation(cx, cy));
}

CBMMatrix Scale(int sx, int sy, int cx, int cy)
{
    CBMMatrix s;
    s.m00 = sx;
    s.m11 = sy;
    return Product(Product(Translation(-cx, -cy), s), Translation(cx, cy));
}

CBMMatrix Product(const CBMMatrix& a, const CBMMatrix& b)
{
    CBMMatrix c;
    c.m00 = MulDiv(a.m00, b.m00, kOne) + MulDiv(a.m01, b.m10, kOne);
    c.m01 = MulDiv(a.m00, b.m01, kOne) + MulDiv(a.m01, b.m11, kOne);
    c.m10 = MulDiv(a.m10, b.m00, kOne) + MulDiv(a.m11, b.m10, kOne);
    c.m11 = MulDiv(a.m10, b.m01, kOne) + MulDiv(a.m11, b.m11, kOne);
    // The translation row carries pixels: a's translation goes through b's linear part, and then
    // b's own translation is added.
    c.m20 = MulDiv(a.m20, b.m00, kOne) + MulDiv(a.m21, b.m10, kOne) + b.m20;
    c.m21 = MulDiv(a.m20, b.m01, kOne) + MulDiv(a.m21, b.m11, kOne) + b.m21;
    return c;
}

CBMMatrix Interpolate(const CBMMatrix& a, const CBMMatrix& b, int t)
{
    // t = kOne gives a, t = 0 gives b, and t = kOne / 2 gives the element-wise mean.
    const auto mix = [t](int x, int y) { return MulDiv(x, t, kOne) + MulDiv(y, kOne - t, kOne); };
    CBMMatrix c;
    c.m00 = mix(a.m00, b.m00);
    c.m01 = mix(a.m01, b.m01);
    c.m10 = mix(a.m10, b.m10);
    c.m11 = mix(a.m11, b.m11);
    c.m20 = mix(a.m20, b.m20);
    c.m21 = mix(a.m21, b.m21);
    return c;
}

QPoint Transform(const QPoint& p, const CBMMatrix& m)
{
    // Computes [x y 1] × m: each linear term is rounded by MulDiv, and the translation is added in
    // pixels.
    return {MulDiv(p.x(), m.m00, kOne) + MulDiv(p.y(), m.m10, kOne) + m.m20,
            MulDiv(p.x(), m.m01, kOne) + MulDiv(p.y(), m.m11, kOne) + m.m21};
}

} // namespace fixedpoint
