#pragma once
// The two reads of the exports on a document connection, shared by every folder source that
// works on a document file: a folder's bookmarks, and the bookmark count of every folder.

#include "exchange/ExchangeInterfaces.h"

class CNXDBConnect;

namespace kestro {

// Every kt_url row of the folder whatever its edit_flag, in database order; visit returns false
// to stop. False with the database's reason when the rows can't be read.
bool ForEachFolderUrl(CNXDBConnect& db, int folderId, const std::function<bool(const SUrlRow&)>& visit,
                      QString* error);
// The number of kt_url rows by url_type_id, from one grouped query.
bool ReadFolderUrlCounts(CNXDBConnect& db, QHash<int, int>& counts, QString* error);

} // namespace kestro
