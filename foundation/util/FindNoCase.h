#pragma once

#include <QString>

// Case-insensitive (ASCII letters) search of pattern in text from start on that skips extra
// blanks of the text: "meta name" matches "META  NAME", while a blank of the pattern must meet
// a blank. Returns the start of the match and sets end just past it; -1 and end 0 otherwise.
int FindNoCase(const QString& text, int start, const QString& pattern, int& end);
