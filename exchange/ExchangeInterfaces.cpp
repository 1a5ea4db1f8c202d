#include "exchange/ExchangeInterfaces.h"

bool IBookmarkSink::AddUrlColumns(const SUrlRow&, const QList<EUrlColumn>&, int, QString* error)
{
    if (error)
        *error = QStringLiteral("this store takes no bookmark columns");
    return false;
}

namespace kestro {

int CountFolderUrls(const IFolderSource& source, TFolderItem item, const QHash<int, int>& counts)
{
    // An explicit stack: folder trees from foreign files can nest deeper than the call stack likes.
    int total = 0;
    QList<TFolderItem> pending{item};
    while (!pending.isEmpty()) {
        const TFolderItem current = pending.takeLast();
        total += counts.value(source.GetFolderId(current), 0);
        pending += source.GetChildren(current);
    }
    return total;
}

int CommitCountingLost(IBookmarkSink& sink, int pending, QString* error)
{
    return pending > 0 && !sink.Commit(error) ? pending : 0;
}

} // namespace kestro
