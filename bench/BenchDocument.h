#pragma once
// The benchmarks' document: folders 1..folders at the top, each holding perFolder bookmarks,
// interleaved by id as bookmarks added over time would be.

#include <QString>

namespace benchdoc {

bool MakeDocument(const QString& path, int folders, int perFolder);

} // namespace benchdoc
