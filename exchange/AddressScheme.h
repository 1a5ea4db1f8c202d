#pragma once
// How foreign files tell an address from a name where the format doesn't say which is which. A
// colon alone tells nothing ("Re:Zero - Wiki", "Note: read later"): an address begins with a scheme
// followed by "//", or with one of the schemes that are written without it (mailto:, news:,
// javascript: and the like).

#include <QStringView>

namespace kestro {

// Whether the text begins as an address does (see above).
bool BeginsWithAddressScheme(QStringView text);

// Whether the text begins as a web address does: "http://" or "https://", in any case.
bool IsWebAddress(QStringView text);

// Whether the text is a host name with no scheme before it ("www.example.com",
// "example.org/page?q=1"): dotted labels of letters, digits and hyphens up to the first "/",
// "?", "#" or ":", the last label holding a letter, and no white space anywhere.
bool IsBareHostAddress(QStringView text);

} // namespace kestro
