// Opening a document of 2,000 folders: the folder tree model, the Qt view over it, and the folder
// chooser's tree control, each timed once over the same file.

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/ui/BMDBTreeCtrl.h"
#include "resources/TemplateDatabase.h"
#include "store/BMDBTree.h"
#include "store/BMDBTreeView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kFolders = 2000;

bool MakeDocument(const QString& path)
{
    CNXDBConnect db;
    if (!WriteTemplateDatabase(path) || !db.OpenJet(path, QString(), GetDocumentDatabasePassword()) ||
        !db.BeginTrans())
        return false;
    CNXDBRecordset rs(&db);
    for (int i = 0; i < kFolders; ++i) {
        // Twenty top folders, each with a chain of subfolders below it.
        const int id = 1000000 + i;
        const int parent = i < 20 ? 0 : id - 20;
        if (!rs.Open(QStringLiteral(
                         "insert into kt_type (type_id, type_name, parent_id) values (%1, 'Folder %2', %3)")
                         .arg(id)
                         .arg(i)
                         .arg(parent)))
            return false;
    }
    return db.CommitTrans();
}

void Report(const char* what, qint64 nanoseconds)
{
    std::printf("%-40s %8.1f ms\n", what, nanoseconds / 1e6);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("folders.kt"));
    if (!MakeDocument(path)) {
        std::fprintf(stderr, "cannot make the document\n");
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    CBMDBTree model(nullptr, nullptr);
    if (!model.OpenFile(path))
        return 1;
    Report("folder tree model, 2,000 folders:", timer.nsecsElapsed());

    timer.restart();
    CBMDBTreeView view;
    if (!view.OpenFile(path))
        return 1;
    view.ExpandAll(view.GetTree().FindFileRoot(0));
    Report("folder tree view, opened and expanded:", timer.nsecsElapsed());

    timer.restart();
    CNXDBConnect db;
    db.OpenJet(path, QString(), GetDocumentDatabasePassword());
    CBMDBTreeCtrl chooser(&db);
    if (!chooser.LoadTree(QStringLiteral("kt_type"), QStringLiteral("type_id"), QStringLiteral("parent_id"),
                          QStringLiteral("type_name"), 0, nullptr))
        return 1;
    Report("chooser tree control:", timer.nsecsElapsed());
    return 0;
}
