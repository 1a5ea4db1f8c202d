// Opening a document of 2,000 folders: the folder tree model, the Qt view over it, and the folder
// chooser's tree control, each timed once over the same file, in two shapes: twenty top folders
// with chains below them, and all 2,000 side by side under the file root. Each figure stands
// beside its limit measured in the same run: the rows stepped through raw SQLite for the model,
// and a plain QStandardItemModel of the same rows in a QTreeView, opened and expanded, for the
// view and the chooser.

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/ui/BMDBTreeCtrl.h"
#include "resources/TemplateDatabase.h"
#include "store/BMDBTree.h"
#include "store/BMDBTreeView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int kFolders = 2000;

// topFolders folders at the top, each further one below the one topFolders before it.
bool MakeDocument(const QString& path, int topFolders)
{
    CNXDBConnect db;
    if (!WriteTemplateDatabase(path) || !db.OpenJet(path, QString(), GetDocumentDatabasePassword()) ||
        !db.BeginTrans())
        return false;
    CNXDBRecordset rs(&db);
    for (int i = 0; i < kFolders; ++i) {
        const int id = 1000000 + i;
        const int parent = i < topFolders ? 0 : id - topFolders;
        if (!rs.Open(QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (?, ?, ?)"),
                     {id, QStringLiteral("Folder %1").arg(i), parent}))
            return false;
    }
    return db.CommitTrans();
}

struct SRow
{
    int id = 0;
    int parent = 0;
    QString name;
};

// The limit of the model: the folder rows stepped through the C API.
std::vector<SRow> ReadRaw(const QString& path)
{
    std::vector<SRow> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, "select type_id, parent_id, type_name from kt_type", -1, &stmt, nullptr) ==
            SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1),
                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)))});
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// The limit of the views: the same rows in a plain item model under a QTreeView, expanded.
qint64 PlainView(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    const std::vector<SRow> rows = ReadRaw(path);
    QStandardItemModel model;
    QHash<int, QStandardItem*> items;
    items.insert(0, model.invisibleRootItem());
    for (const SRow& row : rows) { // parents come first in this file
        auto* item = new QStandardItem(row.name);
        items.value(row.parent, model.invisibleRootItem())->appendRow(item);
        items.insert(row.id, item);
    }
    QTreeView view;
    view.setModel(&model);
    view.expandRecursively(QModelIndex());
    view.show();
    QApplication::processEvents();
    return timer.nsecsElapsed();
}

void Report(const char* what, qint64 nanoseconds, const char* limitName, qint64 limit)
{
    std::printf("  %-32s %8.1f ms   %-26s %8.1f ms   ratio %5.1f\n", what, nanoseconds / 1e6, limitName,
                limit / 1e6, limit > 0 ? double(nanoseconds) / double(limit) : 0.0);
}

bool RunShape(const char* shape, int topFolders, const QString& path)
{
    if (!MakeDocument(path, topFolders)) {
        std::fprintf(stderr, "cannot make the document\n");
        return false;
    }
    std::printf("%s\n", shape);
    QElapsedTimer timer;
    timer.start();
    const size_t rawRows = ReadRaw(path).size();
    const qint64 raw = timer.nsecsElapsed();
    if (rawRows != size_t(kFolders))
        return false;
    const qint64 plain = PlainView(path);

    timer.restart();
    CBMDBTree model(nullptr, nullptr);
    if (!model.OpenFile(path))
        return false;
    Report("folder tree model:", timer.nsecsElapsed(), "raw SQLite read:", raw);

    timer.restart();
    CBMDBTreeView view;
    if (!view.OpenFile(path))
        return false;
    view.ExpandAll(view.GetTree().FindFileRoot(0));
    view.show();
    QApplication::processEvents();
    Report("folder tree view, expanded:", timer.nsecsElapsed(), "plain model in QTreeView:", plain);

    timer.restart();
    CNXDBConnect db;
    db.OpenJet(path, QString(), GetDocumentDatabasePassword());
    CBMDBTreeCtrl chooser(&db);
    if (!chooser.LoadTree(QStringLiteral("kt_type"), QStringLiteral("type_id"), QStringLiteral("parent_id"),
                          QStringLiteral("type_name"), 0, nullptr))
        return false;
    Report("chooser tree control:", timer.nsecsElapsed(), "plain model in QTreeView:", plain);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("2,000 folders, each figure beside its limit measured in this run\n");
    if (!RunShape("twenty top folders with chains of 100 below:", 20,
                  dir.filePath(QStringLiteral("chains.kt"))) ||
        !RunShape("2,000 folders side by side:", kFolders, dir.filePath(QStringLiteral("flat.kt"))))
        return 1;
    return 0;
}
