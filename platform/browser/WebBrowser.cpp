/*
 * Defines the preview's blank page and admits only http or https addresses with a host, or that
 * exact page.
 */
#include "platform/browser/WebBrowser.h"

namespace kestro::browser {

QUrl BlankPage()
{
    return QUrl(QStringLiteral("about:blank"));
}

bool MayNavigate(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return url == BlankPage();
}

} // namespace kestro::browser
