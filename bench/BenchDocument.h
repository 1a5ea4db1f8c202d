#pragma once
// The benchmarks' document: folders 1..folders at the top, each holding perFolder bookmarks,
// interleaved by id as bookmarks added over time would be.

#include <QString>

#include <vector>

namespace benchdoc {

bool MakeDocument(const QString& path, int folders, int perFolder);

// The middle value of a benchmark's runs.
double Median(std::vector<double> values);

} // namespace benchdoc
