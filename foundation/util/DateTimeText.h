#pragma once
// The date-time text of the document tables: "%Y-%m-%d %H:%M:%S", 19 characters, local time
// (or UTC where a column says so).

#include <QString>

#include <cstdint>
#include <ctime>
#include <limits>

static_assert(sizeof(std::time_t) >= 8, "dates past 2038 need a 64-bit time_t");

// What StringToTime gives for a text that is not of the full form.
inline constexpr std::time_t kInvalidTime = std::numeric_limits<std::time_t>::min();

// Reads the six fields by position; a blank may stand in for a leading zero ("2003- 3- 6 23:59:59").
// The system decides daylight saving.
std::time_t StringToTime(const QString& text);

// The local time as "%Y-%m-%d %H:%M:%S"; "" for kInvalidTime.
QString TimeToString(std::time_t time);

// The same layout in UTC, for instants that must compare exactly: local time names two
// instants in the hour a clock falls back.
std::time_t UtcStringToTime(const QString& text);
QString UtcTimeToString(std::time_t time);
