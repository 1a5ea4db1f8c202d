#pragma once
// A look at a document's write-ahead log as SQLite will read it. SQLite reads a log up to its
// first bad frame and drops the rest without a word; a transaction committed after that frame
// (or behind a bad header) is then lost once the log is checkpointed and removed.

#include <QString>

namespace nxdb {

// What of the log at walPath SQLite would not read although it was committed; empty when the
// log is whole as far as it was committed (frames never committed, a last commit cut short with
// nothing of its round after it, or frames left from an earlier round of the log, are no loss),
// or when there is none.
QString LostLogTransactions(const QString& walPath);

} // namespace nxdb
