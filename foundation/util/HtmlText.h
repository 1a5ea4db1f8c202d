#pragma once
// Title, keywords and description of a fetched page. Each leaves out unchanged when the page
// has none, so callers empty it first. The last argument is not used. Returns 1 when out was
// set, else 0.

#include <QString>

int GetHtmlTitle(const QString& page, QString& out, int unused = 0);
int GetHtmlKeywords(const QString& page, QString& out, int unused = 0);
int GetHtmlDescription(const QString& page, QString& out, int unused = 0);
