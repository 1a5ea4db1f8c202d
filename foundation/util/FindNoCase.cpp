/*
 * Finds pattern in text by comparing ASCII letters without case and skipping extra blanks inside
 * the text, trying each start position in turn.
 */
#include "foundation/util/FindNoCase.h"

namespace {

char16_t AsciiUpper(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? char16_t(u - (u'a' - u'A')) : u;
}

} // namespace

int FindNoCase(const QString& text, int start, const QString& pattern, int& end)
{
    end = 0;
    const qsizetype textLength = text.size(), patternLength = pattern.size();
    if (start < 0 || patternLength == 0 || textLength - start < patternLength)
        return -1;
    const char16_t first = AsciiUpper(pattern[0]);
    for (qsizetype p = start; p <= textLength - patternLength; ++p) {
        if (AsciiUpper(text[p]) != first)
            continue;
        qsizetype i = 1, j = p + 1;
        // Example: pattern "ab" in "a  b" matches 'a' at 0, skips the two blanks and matches 'b',
        // so 0 is returned with end 4.
        while (i < patternLength && j < textLength) {
            if (AsciiUpper(text[j]) == AsciiUpper(pattern[i])) {
                ++i;
                ++j;
            } else if (text[j] == u' ') {
                ++j;
            } else {
                break;
            }
        }
        if (i == patternLength) {
            end = static_cast<int>(j);
            return static_cast<int>(p);
        }
    }
    return -1;
}
