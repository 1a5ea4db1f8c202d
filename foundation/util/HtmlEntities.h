#pragma once
// Character entities of HTML text: the writers escape the four characters that change markup,
// the readers decode named entities (the HTML 4 set and &apos;) and numeric ones.

#include <QString>

namespace kestro {

// & < > " become &amp; &lt; &gt; &quot;, so the text is safe both between tags and inside a
// double-quoted attribute.
QString EscapeHtml(const QString& text);

// &name; &#ddd; and &#xhh; become their characters; an unknown name or a form without its ";"
// stays as it stands. Code points that are not characters become U+FFFD.
QString DecodeHtmlEntities(const QString& text);

} // namespace kestro
