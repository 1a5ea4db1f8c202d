#pragma once
// The addresses a browser remembers as typed by the user, which the "IE History" import adds as
// bookmarks. They are read from the key the browser keeps them under in the registry; on this
// desktop no browser writes that key, so the import finds what other programs put there, if
// anything.

#include "exchange/ExchangeInterfaces.h"

#include <QStringList>

class CBMRegistry;

class ITypedUrlSource
{
public:
    virtual ~ITypedUrlSource() = default;
    // Every value in the source's order, empty ones included.
    virtual QStringList GetTypedUrls() const = 0;
};

class CRegistryTypedUrls final : public ITypedUrlSource
{
public:
    static constexpr const char* kKey = "Software\\Microsoft\\Internet Explorer\\TypedURLs\\";

    // registry: not owned; none reads the program's own registry files.
    explicit CRegistryTypedUrls(CBMRegistry* registry = nullptr) : m_pRegistry(registry) {}
    QStringList GetTypedUrls() const override;

private:
    CBMRegistry* m_pRegistry = nullptr;
};

namespace kestro {

// Adds one bookmark per value that is not empty, named and addressed by it, duplicates too, and
// makes them stay. Returns the number added; a failed add, and each add lost when they could
// not be made to stay, is counted in failed with the first reason.
int ImportTypedUrls(const ITypedUrlSource& source, IBookmarkSink& sink, int folderId, int* failed,
                    QString* firstError);

} // namespace kestro
