// Entity decoding of one field of 1 MB: all "&" (none of them an entity) and all "&amp;". Each
// figure is printed beside a floor measured in the same run, a plain copy of the same text, with
// the ratio; decoding is meant to stay linear, so the ratio stays small whatever the size.

#include "foundation/util/HtmlEntities.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace {

constexpr qsizetype kFieldChars = 1024 * 1024;
constexpr int kRounds = 5;

// The fastest of a few rounds, in seconds; the machine may be shared.
template <typename F> double Best(F&& work)
{
    double best = -1;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (best < 0 || seconds < best)
            best = seconds;
    }
    return best;
}

// False when the decoded text is not what it should be, so a wrong fast result never counts.
bool Report(const char* what, const QString& field, const QString& expected)
{
    QString decoded;
    const double decode = Best([&] { decoded = kestro::DecodeHtmlEntities(field); });
    QString copy;
    const double floor = Best([&] { copy = QString(field.constData(), field.size()); });
    std::printf("%-28s %9.4f s   plain copy of the same text %9.4f s   ratio %7.1f\n", what, decode, floor,
                decode / floor);
    return decoded == expected && copy == field;
}

} // namespace

int main()
{
    const QString ampersands(kFieldChars, u'&');
    QString entities;
    entities.reserve(kFieldChars);
    while (entities.size() + 5 <= kFieldChars)
        entities += QStringLiteral("&amp;");
    const bool ok = Report("decode 1 MB of \"&\"", ampersands, ampersands) &
                    Report("decode 1 MB of \"&amp;\"", entities, QString(entities.size() / 5, u'&'));
    return ok ? 0 : 1;
}
