/*
 * Reads the typed addresses from the registry, one per value name under kKey, adds each one that
 * is not empty as a bookmark, then commits and subtracts what the commit lost.
 */
#include "exchange/TypedUrls.h"

#include "foundation/util/BMRegistry.h"

QStringList CRegistryTypedUrls::GetTypedUrls() const
{
    CBMRegistry own(HKEY_CURRENT_USER);
    const CBMRegistry& registry = m_pRegistry ? *m_pRegistry : own;
    const QString key = QLatin1String(kKey);
    QStringList names;
    registry.EnumValues(key, nullptr, &names);
    QStringList values;
    for (const QString& name : names) {
        QString value;
        registry.ReadString(key, name, value);
        values << value;
    }
    return values;
}

namespace kestro {

int ImportTypedUrls(const ITypedUrlSource& source, IBookmarkSink& sink, int folderId, int* failed,
                    QString* firstError)
{
    int added = 0;
    for (const QString& address : source.GetTypedUrls()) {
        if (address.isEmpty())
            continue;
        QString error;
        if (sink.AddUrl(address, address, folderId, nullptr, &error)) {
            ++added;
            continue;
        }
        // Every failure is counted, but the reason is kept only for the first one, and only when
        // failed was 0 on entry.
        if (failed && (*failed)++ == 0 && firstError)
            *firstError = error;
    }
    // What the file does not keep was not added either.
    QString error;
    const int lost = CommitCountingLost(sink, added, &error);
    if (lost > 0 && failed) {
        if (*failed == 0 && firstError)
            *firstError = error;
        *failed += lost;
    }
    // With 5 added and 2 lost, 3 is returned and failed grows by 2.
    return added - lost;
}

} // namespace kestro
