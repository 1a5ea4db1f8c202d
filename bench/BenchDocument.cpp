/*
 * Builds benchmark documents from the template database and summarizes timings. MakeDocument fills
 * a new document in one transaction with numbered top folders and bookmarks dealt round-robin
 * among them. Median gives the middle of a set of run times.
 */
#include "bench/BenchDocument.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "resources/TemplateDatabase.h"

#include <algorithm>

namespace benchdoc {

bool MakeDocument(const QString& path, int folders, int perFolder)
{
    CNXDBConnect db;
    if (!WriteTemplateDatabase(path) || !db.OpenJet(path, QString(), GetDocumentDatabasePassword()) ||
        !db.BeginTrans())
        return false;
    CNXDBRecordset rs(&db);
    for (int folder = 1; folder <= folders; ++folder) {
        if (!rs.Open(
                QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, 'F%1', 0)")
                    .arg(folder)))
            return false;
    }
    // Bookmark i goes to folder i % folders + 1. For i = 1 with 5 folders this gives id 1000001,
    // name number 7919, topic 1, folder 2 and level 1.
    for (int i = 0; i < folders * perFolder; ++i) {
        const int id = 1000000 + i;
        if (!rs.Open(QStringLiteral(
                         "insert into kt_url (url_id, url_name, url_address, url_type_id, url_level, "
                         "url_notes, url_keywords, url_authname) values (%1, 'Bookmark %2 about topic %3', "
                         "'http://www.example%3.test/page/%2.html', %4, %5, 'A note on page %2', "
                         "'news,tech,%3', 'user%5')")
                         .arg(id)
                         .arg((i * 7919) % 100000)
                         .arg(i % 97)
                         .arg(i % folders + 1)
                         .arg(i % 6)))
            return false;
    }
    return db.CommitTrans();
}

double Median(std::vector<double> values)
{
    // Sorts its own copy and expects at least one value. With an even count it returns the upper
    // middle, so {3,1,2,4} gives 3.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace benchdoc
