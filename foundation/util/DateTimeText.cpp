#include "foundation/util/DateTimeText.h"

namespace {

// Decimal field with leading blanks allowed; -1 when it holds anything else.
int ReadField(const QString& text, int start, int length)
{
    int value = 0;
    bool digits = false;
    for (int i = start; i < start + length; ++i) {
        const QChar c = text[i];
        if (c == u' ' && !digits)
            continue;
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
        digits = true;
    }
    return digits ? value : -1;
}

// The six fields by position; false when one is missing or out of its range.
bool ReadFields(const QString& text, std::tm* tm)
{
    if (text.size() < 19)
        return false;
    const int year = ReadField(text, 0, 4), month = ReadField(text, 5, 2), day = ReadField(text, 8, 2);
    const int hour = ReadField(text, 11, 2), minute = ReadField(text, 14, 2), second = ReadField(text, 17, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return false;
    *tm = std::tm{};
    tm->tm_year = year - 1900;
    tm->tm_mon = month - 1;
    tm->tm_mday = day;
    tm->tm_hour = hour;
    tm->tm_min = minute;
    tm->tm_sec = second;
    return true;
}

// The text as local time (mktime) or UTC (timegm); both move 31 April to 1 May, and such a text
// names no day.
std::time_t Join(const QString& text, std::time_t (*join)(std::tm*))
{
    std::tm tm{};
    if (!ReadFields(text, &tm))
        return kInvalidTime;
    const int day = tm.tm_mday, month = tm.tm_mon;
    tm.tm_isdst = -1;
    const std::time_t time = join(&tm);
    if (tm.tm_mday != day || tm.tm_mon != month)
        return kInvalidTime;
    return time;
}

// The time as local time (localtime_r) or UTC (gmtime_r).
QString Split(std::time_t time, std::tm* (*split)(const std::time_t*, std::tm*))
{
    std::tm tm{};
    if (time == kInvalidTime || !split(&time, &tm))
        return {};
    char buffer[64];
    const size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(length));
}

} // namespace

std::time_t StringToTime(const QString& text)
{
    return Join(text, std::mktime);
}

QString TimeToString(std::time_t time)
{
    return Split(time, localtime_r);
}

std::time_t UtcStringToTime(const QString& text)
{
    return Join(text, timegm);
}

QString UtcTimeToString(std::time_t time)
{
    return Split(time, gmtime_r);
}
