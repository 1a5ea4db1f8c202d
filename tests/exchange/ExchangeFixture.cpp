/*
 * Helpers for the exchange tests: create document files from the template database and SQL, run
 * statements or single-value queries on fresh connections opened with the document password, and
 * read bookmarks and folders back as paths relative to a chosen folder. Folder rows are loaded
 * into a map from id to name and parent, and RelativePath walks parent links upward to build a
 * slash-joined path. CTestSink forwards adds to a real store, refuses names listed in refuse, and
 * sets the task's cancel flag once a set number of adds has succeeded.
 */
#include "tests/exchange/ExchangeFixture.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "resources/TemplateDatabase.h"

#include <QHash>

namespace {

// Escapes single quotes through the recordset helper and wraps the result in quotes, making a SQL
// string literal.
QString Quoted(const QString& text)
{
    QString escaped = text;
    CNXDBRecordset::EscapeQuotes(escaped);
    return u'\'' + escaped + u'\'';
}

struct SFolderRow
{
    QString name;
    int parent = 0;
};

// Folder id -> row, and the path of a folder relative to below.
QHash<int, SFolderRow> ReadFolders(CNXDBConnect& db, QList<int>* order)
{
    // When order is given, it receives the ids in the ascending order the query returns them.
    QHash<int, SFolderRow> folders;
    CNXDBRecordset rs(&db);
    EXPECT_TRUE(
        rs.Open(QStringLiteral("select type_id, type_name, parent_id from kt_type order by type_id")));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        int id = 0, parent = 0;
        QString name;
        rs.GetFieldInt(QStringLiteral("type_id"), id);
        rs.GetFieldInt(QStringLiteral("parent_id"), parent);
        rs.GetFieldString(QStringLiteral("type_name"), name);
        folders.insert(id, {name, parent});
        if (order)
            *order << id;
    }
    return folders;
}

// Empty for below itself; null when the folder is not under below.
QString RelativePath(const QHash<int, SFolderRow>& folders, int id, int below)
{
    // Example: with Export 1000000 under 0 and Sub 1000001 under it, id 1000001 gives "Export/Sub"
    // below 0 and "Sub" below 1000000.
    QStringList parts;
    // The guard only ends a loop in the parent links; real trees may be as deep as there are folders.
    for (qsizetype guard = 0; id != below && guard <= folders.size(); ++guard) {
        // A parent id with no folder row ends the walk without reaching below, so the folder is
        // not under it.
        if (!folders.contains(id))
            return QString();
        parts.prepend(folders[id].name);
        id = folders[id].parent;
    }
    // Also reached when the guard ran out before below was found.
    if (id != below)
        return QString();
    const QString joined = parts.join(u'/');
    // Joining an empty list gives a null string, so it is turned into an empty non-null one to
    // tell "below itself" apart from "not under below".
    return joined.isNull() ? QStringLiteral("") : joined;
}

} // namespace

// Writes the template database at a path in the test directory, then runs the statements on it; a
// failed write is only reported, not fatal.
QString ExchangeTest::MakeDocument(const QString& name, const QStringList& sql)
{
    const QString path = m_dir.FilePath(name);
    QString error;
    EXPECT_TRUE(WriteTemplateDatabase(path, &error)) << qPrintable(error);
    ExecOn(path, sql);
    return path;
}

// Runs each statement on its own recordset; the ASSERT returns on the first failure, so later
// statements are skipped.
void ExchangeTest::ExecOn(const QString& path, const QStringList& sql)
{
    CNXDBConnect db;
    ASSERT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword())) << qPrintable(db.GetLastError());
    for (const QString& statement : sql) {
        CNXDBRecordset rs(&db);
        ASSERT_TRUE(rs.Open(statement)) << qPrintable(statement) << ": " << qPrintable(rs.GetLastError());
    }
}

// Returns the first column of the first row as text, or an empty string when the query gives no
// rows.
QString ExchangeTest::ScalarOn(const QString& path, const QString& sql)
{
    CNXDBConnect db;
    EXPECT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
    CNXDBRecordset rs(&db);
    QString value;
    EXPECT_TRUE(rs.Open(sql)) << qPrintable(rs.GetLastError());
    if (!rs.IsEOF())
        rs.GetFieldString(0, value);
    return value;
}

// Lists bookmarks under belowTypeId in url_id order as "folder path|name|address|note", with a
// NULL note shown as <null>.
QStringList ExchangeTest::BookmarkTable(const QString& path, int belowTypeId)
{
    CNXDBConnect db;
    EXPECT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
    const QHash<int, SFolderRow> folders = ReadFolders(db, nullptr);
    CNXDBRecordset rs(&db);
    EXPECT_TRUE(
        rs.Open(QStringLiteral("select url_name, url_address, url_notes, url_type_id, url_notes is null "
                               "as nonote from kt_url order by url_id")));
    QStringList rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString name, address, note;
        int folder = 0, noNote = 0;
        rs.GetFieldString(0, name);
        rs.GetFieldString(1, address);
        rs.GetFieldString(2, note);
        rs.GetFieldInt(QStringLiteral("url_type_id"), folder);
        rs.GetFieldInt(QStringLiteral("nonote"), noNote);
        const QString folderPath = RelativePath(folders, folder, belowTypeId);
        // Bookmarks in folders outside belowTypeId are left out.
        if (folderPath.isNull())
            continue;
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(folderPath, name, address, noNote ? QStringLiteral("<null>") : note);
    }
    return rows;
}

// Lists the paths of the folders under belowTypeId in type_id order.
QStringList ExchangeTest::FolderPaths(const QString& path, int belowTypeId)
{
    CNXDBConnect db;
    EXPECT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
    QList<int> order;
    const QHash<int, SFolderRow> folders = ReadFolders(db, &order);
    QStringList paths;
    for (int id : order) {
        const QString relative = RelativePath(folders, id, belowTypeId);
        // An empty path is either belowTypeId itself or a folder not under it; both are skipped.
        if (!relative.isEmpty())
            paths << relative;
    }
    return paths;
}

// Returns the lowest id among folders with that name, or 0 when none matches, because empty text
// converts to 0.
int ExchangeTest::FolderId(const QString& path, const QString& name)
{
    return ScalarOn(path, QStringLiteral("select type_id from kt_type where type_name = %1 order by type_id")
                              .arg(Quoted(name)))
        .toInt();
}

QString FolderSql(int id, const QString& name, int parent)
{
    return QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, %2, %3)")
        .arg(id)
        .arg(Quoted(name))
        .arg(parent);
}

// A null note pointer writes SQL NULL; any other note is inserted as a quoted literal.
QString UrlSql(int id, const QString& name, const QString& address, int folder, const char* note)
{
    return QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id, url_notes) "
                          "values (%1, %2, %3, %4, %5)")
        .arg(id)
        .arg(Quoted(name), Quoted(address))
        .arg(folder)
        .arg(note ? Quoted(QString::fromUtf8(note)) : QStringLiteral("NULL"));
}

// A refused name fails before the store is touched. Only successful adds are counted, and cancel
// is set once, when the count equals cancelAfter and a task is attached.
bool CTestSink::AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                       QString* error)
{
    if (refuse.contains(name)) {
        *error = QStringLiteral("refused by the test");
        return false;
    }
    if (!m_store.AddUrl(name, address, folderId, note, error))
        return false;
    if (++added == cancelAfter && task)
        task->SetCancel(true);
    return true;
}

// Same refusal and cancel rule as AddUrl, sharing the same added counter, so adds made through
// both calls count together.
bool CTestSink::AddUrlColumns(const SUrlRow& row, const QList<EUrlColumn>& columns, int folderId,
                              QString* error)
{
    if (refuse.contains(row.m_strName)) {
        *error = QStringLiteral("refused by the test");
        return false;
    }
    if (!m_store.AddUrlColumns(row, columns, folderId, error))
        return false;
    if (++added == cancelAfter && task)
        task->SetCancel(true);
    return true;
}
