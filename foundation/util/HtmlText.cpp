#include "foundation/util/HtmlText.h"

#include "foundation/util/FindNoCase.h"

namespace {

// The value of the first meta tag that matches one of the two forms, up to the next quote
// followed by ">".
int GetMetaContent(const QString& page, const QString& pattern, const QString& secondForm, QString& out)
{
    int end = 0;
    if (FindNoCase(page, 0, pattern, end) < 0 && FindNoCase(page, 0, secondForm, end) < 0)
        return 0;
    int closeEnd = 0;
    const int close = FindNoCase(page, end, QStringLiteral("\">"), closeEnd);
    out = close < 0 ? QString() : page.mid(end, close - end);
    return 1;
}

} // namespace

int GetHtmlTitle(const QString& page, QString& out, int)
{
    int startEnd = 0, closeEnd = 0;
    if (FindNoCase(page, 0, QStringLiteral("<title>"), startEnd) < 0)
        return 0;
    const int close = FindNoCase(page, 0, QStringLiteral("</title>"), closeEnd);
    out = close < startEnd ? QString() : page.mid(startEnd, close - startEnd);
    return 1;
}

int GetHtmlKeywords(const QString& page, QString& out, int)
{
    // The second form is the keywords one, never the description's.
    return GetMetaContent(page, QStringLiteral("meta name=\"keywords\"content=\""),
                          QStringLiteral("meta_name=\"keywords\"content=\""), out);
}

int GetHtmlDescription(const QString& page, QString& out, int)
{
    return GetMetaContent(page, QStringLiteral("meta name=\"description\"content=\""),
                          QStringLiteral("meta_name=\"description\"content=\""), out);
}
