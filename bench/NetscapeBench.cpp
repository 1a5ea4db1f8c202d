// Netscape bookmark files through the real engines and a document-file sink: a file of 2,000
// folders and 50,000 bookmarks (2% duplicate addresses, some notes), the same with an embedded
// icon on every link (the size browsers' files reach), and one folder of 16,000 links, each
// imported into a new document, and the document holding the first copied into an empty one;
// then the export of the first result. Each figure is printed beside a floor measured in the same
// run: the same rows written by the same statements in one transaction, or read in one query and
// written as bytes. Then the same tree through the Opera, Mosaic and CSV engines, each export and
// import beside the Netscape engine's figure. The Opera and document imports run again the way
// the program runs them, through the folder view's adapter of a started program, beside its
// Netscape import; and the tree is written as Internet shortcut files and imported with the
// dialog's pre-count, beside plain loops that count the same names, list the same directories,
// read the same files and insert the same rows.

#include "exchange/ExportCsv.h"
#include "exchange/ExportMosaic.h"
#include "exchange/ExportNetscape.h"
#include "exchange/ExportOpera.h"
#include "exchange/ImportCsv.h"
#include "exchange/ImportDocFile.h"
#include "exchange/ImportMosaic.h"
#include "exchange/ImportNetscape.h"
#include "exchange/ImportOpera.h"
#include "exchange/ProgressDlg.h"
#include "exchange/ShortcutTree.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/util/MessageBox.h"
#include "foundation/util/Utility.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "resources/TemplateDatabase.h"
#include "shell/DocumentExchangeStore.h"
#include "shell/ExchangeAdapter.h"
#include "shell/KestroApp.h"
#include "shell/StorePanes.h"
#include "store/BMDBTree.h"
#include "store/TabClassView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// The floor's inserts: the columns a new bookmark is written with, the built-in bookmark defaults
// as literals; ?1 name, ?2 address, ?3 folder, ?4 key, ?5 note.
#define KESTRO_URL_COLUMNS                                                                                   \
    "url_id, edit_flag, url_name, url_address, url_level, url_keywords, url_needauth, url_authname, "        \
    "url_isvalid, url_isduplicated, url_ischecking, url_isupdated, url_lastacctime, url_lastchktime, "       \
    "url_lastmfytime, url_doctype, url_doclen, url_auto_check, url_chk_interval, url_interval_value, "       \
    "url_star_datetime, url_type_id, url_authpwd, url_updatettl, url_updateaddr, url_chk_method, "           \
    "url_chk_ignore, url_imp_title, url_imp_addr, url_imp_desc, url_imp_keywds, url_imp_others, "            \
    "url_do_update, url_do_failed, url_show_msgbox, url_play_wave, url_wave_path, url_send_mail, "           \
    "url_mailto, url_mail_whys, url_mail_visited, url_downld_file, url_downld_path, url_downld_visited"
#define KESTRO_URL_VALUES                                                                                    \
    "?4, 'A', ?1, ?2, 0, '', 'N', '', 'Y', 'N', 'N', 'N', '1971-01-01 00:00:00', '1971-01-01 00:00:00', "    \
    "'1971-01-01 00:00:00', '', 0, 'N', 1, 'D', '1971-01-01 00:00:00', ?3, '', 'N', 'N', 0, '', '', '', "    \
    "'', '', '', 'N', 'N', 'N', 'N', '', 'N', '', 'N', 'N', 'N', '', 'N'"
const char* const kRawInsertUrl =
    "insert into kt_url (" KESTRO_URL_COLUMNS ") values (" KESTRO_URL_VALUES ")";
const char* const kRawInsertUrlWithNote =
    "insert into kt_url (" KESTRO_URL_COLUMNS ", url_notes) values (" KESTRO_URL_VALUES ", ?5)";

constexpr int kFolders = 2000;
constexpr int kBookmarks = 50000;
constexpr int kSingleFolderLinks = 16000;

const char* const kWords[] = {"news",   "weather", "recipes", "travel",  "python",  "linux",
                              "garden", "music",   "photo",   "science", "history", "football",
                              "maps",   "forum",   "shop",    "review"};

// A dialog-less context that still pumps, as the progress dialog would.
class CPumpingContext : public ITaskContext
{
public:
    void SetTotal(int total) override { m_nTotal = total; }
    int GetTotal() const override { return m_nTotal; }
    void EnableCancel(bool) override {}
    void SetTexts(const QString&, const QString&, const QString&) override {}
    void SetPos(int) override {}
    void Pump() override { PumpOneMessage(); }

private:
    int m_nTotal = 1;
};

// Takes everything and stores nothing: what the engine costs without the database.
class CNullSink : public IBookmarkSink
{
public:
    int GetFolderId(TFolderItem item) const override { return int(item); }
    QString GetItemPath(TFolderItem) const override { return QString(); }
    TFolderItem AddFolder(const QString&, TFolderItem, QString*) override { return ++m_nNext; }
    bool AddUrl(const QString&, const QString&, int, const QString*, QString*) override
    {
        return ++m_nUrls > 0;
    }
    bool Commit(QString*) override { return true; }

    int m_nUrls = 0;

private:
    TFolderItem m_nNext = 1;
};

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

// Wall-clock and processor time; the machine may be shared, so both are shown.
struct STimes
{
    double wall = -1;
    double cpu = -1;
};

class CStopwatch
{
public:
    CStopwatch() : m_cpu(CpuSeconds()) { m_timer.start(); }
    STimes Stop() const { return {m_timer.nsecsElapsed() / 1e9, CpuSeconds() - m_cpu}; }

private:
    QElapsedTimer m_timer;
    double m_cpu = 0;
};

struct SGenerated
{
    QByteArray file;
    int links = 0;
};

QByteArray Link(int n, bool icon)
{
    const char* word = kWords[n % 16];
    // Every 50th address repeats an earlier one.
    const int site = n % 50 == 49 ? n - 17 : n;
    QByteArray line = "        <DT><A HREF=\"https://www." + QByteArray(word) +
                      QByteArray::number(site % 997) + ".example/" + word + "/article-" +
                      QByteArray::number(site) + ".html?ref=home&amp;lang=en\"" +
                      " ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000100\"";
    if (icon)
        line += " ICON=\"data:image/png;base64," + QByteArray(1400, 'Q') + "\"";
    line += ">" + QByteArray(word).toUpper() + " &amp; more: page " + QByteArray::number(n) +
            " – Ünïcode 中文</A>\r\n";
    if (n % 10 == 3)
        line += "        <DD>A note about page " + QByteArray::number(n) + " &lt;important&gt;\r\n";
    return line;
}

// Folder i > 0 hangs under (i - 1) / 10, so the tree is four levels deep; links are spread evenly.
SGenerated MakeTreeFile(bool icons)
{
    std::vector<std::vector<int>> children(kFolders);
    for (int i = 1; i < kFolders; ++i)
        children[size_t((i - 1) / 10)].push_back(i);
    SGenerated out;
    out.file =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
        "charset=UTF-8\">\r\n<TITLE>Bookmarks</TITLE>\r\n<H1>Bookmarks</H1>\r\n<DL><p>\r\n";
    const int perFolder = kBookmarks / kFolders;
    std::function<void(int)> folder = [&](int i) {
        out.file += "    <DT><H3 ADD_DATE=\"1700000000\">Folder " + QByteArray::number(i) + " " +
                    kWords[i % 16] + "</H3>\r\n    <DL><p>\r\n";
        for (int child : children[size_t(i)])
            folder(child);
        for (int k = 0; k < perFolder; ++k)
            out.file += Link(out.links++, icons);
        out.file += "    </DL><p>\r\n";
    };
    folder(0);
    out.file += "</DL><p>\r\n";
    return out;
}

SGenerated MakeSingleFolderFile()
{
    SGenerated out;
    out.file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<DL><p>\r\n";
    while (out.links < kSingleFolderLinks)
        out.file += Link(out.links++, false);
    out.file += "</DL><p>\r\n";
    return out;
}

QString NewDocument(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QString error;
    if (!WriteTemplateDatabase(path, &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    CNXDBConnect db;
    CNXDBRecordset rs(&db);
    if (!db.OpenJet(path, QString(), GetDocumentDatabasePassword()) ||
        !rs.Open(QStringLiteral(
            "insert into kt_type (type_id, type_name, parent_id) values (1000000, 'Target', 0)")))
        std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
    return path;
}

// Whether the document holds the links an import should have written; says so when not.
bool HoldsLinks(const QString& document, const QString& name, int expectedLinks)
{
    CNXDBConnect db;
    CNXDBRecordset rs(&db);
    int count = 0;
    if (!db.OpenJet(document, QString(), GetDocumentDatabasePassword()) ||
        !rs.Open(QStringLiteral("select count(*) as n from kt_url")) ||
        !rs.GetFieldInt(QStringLiteral("n"), count) || count != expectedLinks) {
        std::fprintf(stderr, "%s: %d rows, %d expected\n", qPrintable(name), count, expectedLinks);
        return false;
    }
    return true;
}

// The time a task takes to import the source into the document, checked for the number of
// bookmarks it holds afterwards; wall -1 on failure.
STimes TimedImport(const QString& document, const QString& name, int expectedLinks, const QString& source,
                   const std::function<std::unique_ptr<CImpExpTask>(CDocumentExchangeStore&)>& makeTask)
{
    const CStopwatch stopwatch;
    {
        CDocumentExchangeStore store;
        if (!store.Open(document, nullptr))
            return {};
        CPumpingContext context;
        const std::unique_ptr<CImpExpTask> task = makeTask(store);
        task->m_pProgressDlg = &context;
        task->m_strPath = source;
        if (task->Run() != 1 || !task->GetOutcomeMessage().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(task->GetOutcomeMessage()));
            return {};
        }
    }
    const STimes times = stopwatch.Stop();
    if (!HoldsLinks(document, name, expectedLinks))
        return {};
    return times;
}

// The time to import the file into a new document; wall -1 on failure.
STimes Import(const QTemporaryDir& dir, const QString& name, const QByteArray& file, int expectedLinks,
              QString* document)
{
    const QString htmlPath = dir.filePath(name + QStringLiteral(".html"));
    QFile html(htmlPath);
    if (!html.open(QIODevice::WriteOnly) || html.write(file) != file.size())
        return {};
    html.close();
    *document = NewDocument(dir, name + QStringLiteral(".kt"));

    return TimedImport(*document, name, expectedLinks, htmlPath, [](CDocumentExchangeStore& store) {
        auto task = std::make_unique<CImportNetscape>(&store);
        task->m_hStartItem = store.FindFolder(1000000);
        return task;
    });
}

// The floor: the rows an import wrote (folders and bookmarks, the same values), read back and
// written again into a new document through the same insert statements, bound and run in one
// transaction with nothing else around them.
STimes RawInsert(const QTemporaryDir& dir, const QString& imported)
{
    struct SRow
    {
        QByteArray name, address, note;
        int folder = 0, parent = 0;
        bool hasNote = false;
    };
    std::vector<SRow> folders, urls;
    {
        CNXDBConnect db;
        if (!db.OpenJet(imported, QString(), GetDocumentDatabasePassword()))
            return {};
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(db.GetHandle(),
                           "select type_name, type_id, parent_id from kt_type order by type_id", -1, &read,
                           nullptr);
        while (sqlite3_step(read) == SQLITE_ROW)
            folders.push_back({reinterpret_cast<const char*>(sqlite3_column_text(read, 0)),
                               {},
                               {},
                               sqlite3_column_int(read, 1),
                               sqlite3_column_int(read, 2),
                               false});
        sqlite3_finalize(read);
        sqlite3_prepare_v2(db.GetHandle(),
                           "select url_name, url_address, url_notes, url_type_id from kt_url order by url_id",
                           -1, &read, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW) {
            const auto* note = reinterpret_cast<const char*>(sqlite3_column_text(read, 2));
            urls.push_back({reinterpret_cast<const char*>(sqlite3_column_text(read, 0)),
                            reinterpret_cast<const char*>(sqlite3_column_text(read, 1)), note ? note : "",
                            sqlite3_column_int(read, 3), 0, note != nullptr});
        }
        sqlite3_finalize(read);
    }
    const QString path = NewDocument(dir, QStringLiteral("raw-%1.kt").arg(urls.size()));
    CNXDBConnect db;
    if (!db.OpenJet(path, QString(), GetDocumentDatabasePassword()))
        return {};
    // The sink's page cache, so both write the same way.
    sqlite3_exec(db.GetHandle(), "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    sqlite3_stmt* insertFolder = nullptr;
    sqlite3_stmt* insert[2] = {};
    sqlite3_prepare_v2(
        db.GetHandle(),
        "insert into kt_type (type_id, type_name, parent_id, edit_flag) values (?1, ?2, ?3, 'A')", -1,
        &insertFolder, nullptr);
    for (int withNote = 0; withNote < 2; ++withNote)
        sqlite3_prepare_v2(db.GetHandle(), withNote ? kRawInsertUrlWithNote : kRawInsertUrl, -1,
                           &insert[withNote], nullptr);
    const CStopwatch stopwatch;
    db.BeginTrans();
    for (const SRow& folder : folders) {
        if (folder.folder == 1000000)
            continue;
        sqlite3_bind_int(insertFolder, 1, folder.folder);
        sqlite3_bind_text(insertFolder, 2, folder.name.constData(), int(folder.name.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int(insertFolder, 3, folder.parent);
        sqlite3_step(insertFolder);
        sqlite3_reset(insertFolder);
    }
    int key = 1000000;
    for (const SRow& url : urls) {
        sqlite3_stmt* statement = insert[url.hasNote ? 1 : 0];
        sqlite3_bind_text(statement, 1, url.name.constData(), int(url.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, url.address.constData(), int(url.address.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 3, url.folder);
        sqlite3_bind_int(statement, 4, key++);
        if (url.hasNote)
            sqlite3_bind_text(statement, 5, url.note.constData(), int(url.note.size()), SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    db.CommitTrans();
    // Closing checkpoints the log into the file, as the import's timing includes too.
    sqlite3_finalize(insertFolder);
    sqlite3_finalize(insert[0]);
    sqlite3_finalize(insert[1]);
    db.Close();
    return stopwatch.Stop();
}

// The time to import a document file into the root of a new one; wall -1 on failure.
STimes ImportDocument(const QTemporaryDir& dir, const QString& source, const QString& name, int expectedLinks)
{
    const QString document = NewDocument(dir, name + QStringLiteral(".kt"));
    return TimedImport(document, name, expectedLinks, source, [](CDocumentExchangeStore& store) {
        auto task = std::make_unique<CImportDocFile>(&store);
        task->m_hStartItem = store.GetRootItem();
        return task;
    });
}

// The time the program's own import path takes: a program started on a new document, the task
// run through its folder view's adapter into the target folder (or the file root), the view not
// repainting, as the import command runs it, with a dialog-less context; wall -1 on failure.
STimes ProgramImport(const QTemporaryDir& dir, const QString& name, const QString& source, int expectedLinks,
                     bool intoRoot,
                     const std::function<std::unique_ptr<CImpExpTask>(CExchangeAdapter&)>& makeTask)
{
    const QString document = NewDocument(dir, name + QStringLiteral(".kt"));
    CMemoryRegistry registry;
    auto settings = std::make_unique<CSettingsStore>(registry);
    settings->WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("NoSplash"), 1);
    settings->WriteProfileInt(QStringLiteral("Tip"), QStringLiteral("StartUp"), 1);
    STimes times;
    {
        auto app = std::make_unique<CKestroApp>(std::move(settings));
        app->SetRegisterDocumentType(false);
        app->SetDefaultDocumentPath(document);
        if (!app->InitInstance({QStringLiteral("kestro"), document},
                               dir.filePath(QStringLiteral("run-") + name)) ||
            !app->StorePanes()) {
            std::fprintf(stderr, "%s: the program did not start\n", qPrintable(name));
            return {};
        }
        CTabClassView* view = app->StorePanes()->FolderView();
        CBMDBTree& tree = view->GetTree();
        CBMFolderNode* root = tree.FindFileRoot(0);
        CBMFolderNode* target = intoRoot ? root : tree.FindFolderItem(1000000, true, root);
        if (!target)
            return {};
        view->SelectItem(target);
        view->setUpdatesEnabled(false);
        const CStopwatch stopwatch;
        CExchangeAdapter adapter(*view, app->Settings());
        const std::unique_ptr<CImpExpTask> task = makeTask(adapter);
        CPumpingContext context;
        task->m_pProgressDlg = &context;
        task->m_strPath = source;
        task->m_hStartItem = adapter.ItemOf(target);
        task->m_nTargetFolderId = tree.GetSelectedFolderId();
        adapter.BeginImport();
        const int result = task->Run();
        QString error;
        if (!adapter.EndImport(&error) || result != 1 || !task->GetOutcomeMessage().isEmpty()) {
            std::fprintf(stderr, "%s: %s %s\n", qPrintable(name), qPrintable(task->GetOutcomeMessage()),
                         qPrintable(error));
            return {};
        }
        times = stopwatch.Stop();
        view->setUpdatesEnabled(true);
    }
    if (!HoldsLinks(document, name, expectedLinks))
        return {};
    return times;
}

// The faster of two runs, as the first of a process also warms the allocator and the file cache.
STimes Faster(const std::function<STimes()>& run)
{
    const STimes first = run();
    const STimes second = run();
    return first.wall >= 0 && (second.wall < 0 || first.wall < second.wall) ? first : second;
}

// The shortcut import as the program runs it: the progress dialog's pre-count over the tree,
// then the task, into the target folder of a new document; wall -1 on failure.
STimes ShortcutImport(const QTemporaryDir& dir, const QString& name, const QString& root, int expectedLinks,
                      QString* document)
{
    *document = NewDocument(dir, name + QStringLiteral(".kt"));
    const CStopwatch stopwatch;
    {
        CDocumentExchangeStore store;
        if (!store.Open(*document, nullptr))
            return {};
        CImportIE task(&store, root);
        task.m_nIncludeSubdir = 1;
        task.m_hStartItem = store.FindFolder(1000000);
        CProgressDlg dialog;
        dialog.m_pTask = &task;
        task.m_pProgressDlg = &dialog;
        dialog.OnCountUrlFiles();
        if (dialog.GetTotal() != expectedLinks || !task.GetOutcomeMessage().isEmpty()) {
            std::fprintf(stderr, "%s: %d counted; %s\n", qPrintable(name), dialog.GetTotal(),
                         qPrintable(task.GetOutcomeMessage()));
            return {};
        }
    }
    const STimes times = stopwatch.Stop();
    if (!HoldsLinks(*document, name, expectedLinks))
        return {};
    return times;
}

// Walks the tree below root, each directory listed once; onFile(directory, name) is called for
// every entry that is no directory and gives 1 to count it, 0 to pass over it, -1 to fail. The
// count, -1 on failure.
template <class TOnFile> int WalkTree(const QByteArray& root, TOnFile onFile)
{
    std::vector<QByteArray> directories{root};
    int files = 0;
    while (!directories.empty()) {
        const QByteArray directory = directories.back();
        directories.pop_back();
        DIR* listing = ::opendir(directory.constData());
        if (!listing)
            return -1;
        while (const dirent* entry = ::readdir(listing)) {
            if (entry->d_name[0] == '.')
                continue;
            if (entry->d_type == DT_DIR) {
                directories.push_back(directory + '/' + entry->d_name);
                continue;
            }
            const int counted = onFile(directory, entry->d_name);
            if (counted < 0) {
                ::closedir(listing);
                return -1;
            }
            files += counted;
        }
        ::closedir(listing);
    }
    return files;
}

// The floor's counting part, for the pre-count the import must make: each directory of the tree
// listed once and the shortcut names counted, nothing opened; the count, -1 on failure.
int PlainShortcutCount(const QByteArray& root)
{
    return WalkTree(root, [](const QByteArray&, const char* name) {
        return QByteArray(name).toLower().endsWith(".url") ? 1 : 0;
    });
}

// The floor's reading part: each directory of the tree listed once and each file in it opened and
// read whole, with nothing else; the number of files read, -1 on failure.
int PlainShortcutLoop(const QByteArray& root)
{
    char buffer[4096];
    return WalkTree(root, [&buffer](const QByteArray& directory, const char* name) {
        const QByteArray path = directory + '/' + name;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
        return 1;
    });
}

// Seconds the engine takes over the bytes alone.
double ParseOnly(const QByteArray& file, int expectedLinks)
{
    QElapsedTimer timer;
    timer.start();
    CNullSink sink;
    CPumpingContext context;
    CImportNetscape task(&sink);
    task.m_pProgressDlg = &context;
    task.m_hStartItem = 1;
    if (task.Import(file) != 1 || sink.m_nUrls != expectedLinks)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// goal in seconds; ratioGoal, when above 0, the most the figure may be beside its floor too.
void Report(const char* what, const STimes& times, const STimes& limit, const char* limitWhat, double goal,
            double ratioGoal = 0)
{
    const double ratio = times.wall / limit.wall;
    const bool met = (goal <= 0 || times.wall <= goal) && (ratioGoal <= 0 || ratio <= ratioGoal);
    if (goal <= 0 && ratioGoal <= 0) {
        std::printf("%-38s %6.3f s (cpu %6.3f)   %-28s %6.3f s (cpu %6.3f)   ratio %5.2f (cpu %5.2f)\n", what,
                    times.wall, times.cpu, limitWhat, limit.wall, limit.cpu, ratio, times.cpu / limit.cpu);
        return;
    }
    QByteArray goals = goal > 0 ? QByteArray::number(goal, 'f', 1) + " s" : QByteArray();
    if (ratioGoal > 0)
        goals += (goals.isEmpty() ? "" : ", ") + QByteArray::number(ratioGoal, 'f', 2) + "x";
    std::printf(
        "%-38s %6.3f s (cpu %6.3f)   %-28s %6.3f s (cpu %6.3f)   ratio %5.2f (cpu %5.2f)   goal %s %s\n",
        what, times.wall, times.cpu, limitWhat, limit.wall, limit.cpu, ratio, times.cpu / limit.cpu,
        goals.constData(), met ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KESTRO_SECRET_BACKEND", "file");
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    QApplication app(argc, argv);
    SetMessageBoxHandler(
        [](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
            return QMessageBox::Yes;
        });

    const SGenerated tree = MakeTreeFile(false);
    const SGenerated icons = MakeTreeFile(true);
    const SGenerated single = MakeSingleFolderFile();
    QString treeDoc, iconDoc, singleDoc;
    // Each import runs twice into a new document and the faster run counts: the first import of a
    // process also pays for warming the allocator and the file cache.
    const auto best = [&dir](const QString& name, const SGenerated& generated, QString* document) {
        const STimes first =
            Import(dir, name + QStringLiteral("-1"), generated.file, generated.links, document);
        const STimes second =
            Import(dir, name + QStringLiteral("-2"), generated.file, generated.links, document);
        return first.wall >= 0 && first.wall < second.wall ? first : second;
    };
    const STimes singleTimes = best(QStringLiteral("single"), single, &singleDoc);
    const STimes treeTimes = best(QStringLiteral("tree"), tree, &treeDoc);
    const STimes iconTimes = best(QStringLiteral("icons"), icons, &iconDoc);
    const STimes rawTree = RawInsert(dir, treeDoc);
    const STimes rawSingle = RawInsert(dir, singleDoc);
    if (treeTimes.wall < 0 || iconTimes.wall < 0 || singleTimes.wall < 0 || rawTree.wall < 0 ||
        rawSingle.wall < 0)
        return 1;

    std::printf(
        "files: %d folders + %d links = %.1f MB; with icons %.1f MB; one folder of %d links = %.1f MB\n",
        kFolders, tree.links, tree.file.size() / 1e6, icons.file.size() / 1e6, single.links,
        single.file.size() / 1e6);
    Report("import 2,000 folders / 50,000 links", treeTimes, rawTree, "raw insert of the same rows", 1.0);
    Report("import one folder of 16,000 links", singleTimes, rawSingle, "raw insert of the same rows",
           treeTimes.wall * single.links / tree.links * 1.25); // the tree's rate, within a margin for noise
    // The document holding that tree, copied into an empty document.
    const STimes docFirst = ImportDocument(dir, treeDoc, QStringLiteral("doc-1"), tree.links);
    const STimes docSecond = ImportDocument(dir, treeDoc, QStringLiteral("doc-2"), tree.links);
    const STimes docTimes = docFirst.wall >= 0 && docFirst.wall < docSecond.wall ? docFirst : docSecond;
    if (docTimes.wall < 0)
        return 1;
    Report("document import of the same tree", docTimes, treeTimes, "Netscape import of the tree", 1.0, 1.3);
    Report("document import of the same tree", docTimes, rawTree, "raw insert of the same rows", 1.0);
    const double treeRate = treeTimes.wall / tree.links, singleRate = singleTimes.wall / single.links;
    std::printf("per link: tree %.1f us, one folder %.1f us (one folder / tree %.2f)\n", treeRate * 1e6,
                singleRate * 1e6, singleRate / treeRate);
    std::printf("engine alone (no database): tree %.3f s, with icons %.3f s, one folder %.3f s\n",
                ParseOnly(tree.file, tree.links), ParseOnly(icons.file, icons.links),
                ParseOnly(single.file, single.links));
    std::printf(
        "per MB: plain file %.3f s/MB (%.1f MB in %.3f s), with icons %.3f s/MB (%.1f MB in %.3f s)\n",
        treeTimes.wall / (tree.file.size() / 1e6), tree.file.size() / 1e6, treeTimes.wall,
        iconTimes.wall / (icons.file.size() / 1e6), icons.file.size() / 1e6, iconTimes.wall);

    // Export the imported tree back out, against reading the same rows in one query and
    // writing that many bytes.
    CDocumentExchangeStore store;
    if (!store.Open(treeDoc, nullptr))
        return 1;
    const TFolderItem target = store.FindFolder(1000000);
    const QList<TFolderItem> imported = store.GetChildren(target);
    const QString exportPath = dir.filePath(QStringLiteral("export.html"));
    const CStopwatch exportWatch;
    CPumpingContext context;
    CExportNetscape exporter(&store);
    exporter.m_pProgressDlg = &context;
    exporter.m_hStartItem = imported.value(0);
    exporter.m_strPath = exportPath;
    if (exporter.Run() != 1 || exporter.GetCounter() != tree.links)
        return 1;
    const STimes exportTimes = exportWatch.Stop();
    const qint64 exportedBytes = QFile(exportPath).size();

    const CStopwatch rawWatch;
    {
        CNXDBRecordset rs(&store.GetConnection());
        QByteArray bytes;
        rs.Open(QStringLiteral("select url_name, url_address, url_notes from kt_url"));
        QString name, address, notes;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            rs.GetFieldString(0, name);
            rs.GetFieldString(1, address);
            rs.GetFieldString(2, notes);
            bytes += (name + address + notes).toUtf8();
        }
        bytes.resize(exportedBytes, ' ');
        QFile raw(dir.filePath(QStringLiteral("raw.html")));
        if (!raw.open(QIODevice::WriteOnly) || raw.write(bytes) != bytes.size())
            return 1;
    }
    const STimes rawExport = rawWatch.Stop();
    Report("export 2,000 folders / 50,000 links", exportTimes, rawExport, "one query + the same bytes", 0.5);

    // The other formats over the same tree: each export of the imported tree, then its file
    // imported into a new document, beside the Netscape engine's figures of this run.
    const QStringList csvColumns = {QStringLiteral("url_name"), QStringLiteral("url_address"),
                                    QStringLiteral("url_notes")};
    struct SFormat
    {
        const char* name;
        std::function<std::unique_ptr<CImpExpTask>(IFolderSource*)> makeExport;
        std::function<std::unique_ptr<CImpExpTask>(IBookmarkSink*)> makeImport;
    };
    const QList<SFormat> formats = {
        {"Opera", [](IFolderSource* source) { return std::make_unique<CExportOpera>(source); },
         [](IBookmarkSink* sink) { return std::make_unique<CImportOpera>(sink); }},
        {"Mosaic", [](IFolderSource* source) { return std::make_unique<CExportMosaic>(source); },
         [](IBookmarkSink* sink) { return std::make_unique<CImportMosaic>(sink); }},
        {"CSV",
         [&csvColumns](IFolderSource* source) {
             auto task = std::make_unique<CExportCsv>(source);
             task->m_columns = csvColumns;
             return task;
         },
         [&csvColumns](IBookmarkSink* sink) {
             auto task = std::make_unique<CImportCsv>(sink);
             task->m_columns = csvColumns;
             return task;
         }},
    };
    for (const SFormat& format : formats) {
        const QString file = dir.filePath(QStringLiteral("export.%1").arg(QLatin1String(format.name)));
        const CStopwatch formatExportWatch;
        {
            const std::unique_ptr<CImpExpTask> task = format.makeExport(&store);
            task->m_pProgressDlg = &context;
            task->m_hStartItem = imported.value(0);
            task->m_strPath = file;
            if (task->Run() != 1 || task->GetCounter() != tree.links) {
                std::fprintf(stderr, "%s export: %s\n", format.name, qPrintable(task->GetOutcomeMessage()));
                return 1;
            }
        }
        const STimes formatExport = formatExportWatch.Stop();

        const QString document = NewDocument(dir, QStringLiteral("%1.kt").arg(QLatin1String(format.name)));
        const CStopwatch formatImportWatch;
        {
            CDocumentExchangeStore target;
            if (!target.Open(document, nullptr))
                return 1;
            const std::unique_ptr<CImpExpTask> task = format.makeImport(&target);
            task->m_pProgressDlg = &context;
            task->m_hStartItem = target.FindFolder(1000000);
            task->m_nTargetFolderId = 1000000;
            task->m_strPath = file;
            if (task->Run() != 1 || !task->GetOutcomeMessage().isEmpty()) {
                std::fprintf(stderr, "%s import: %s\n", format.name, qPrintable(task->GetOutcomeMessage()));
                return 1;
            }
        }
        const STimes formatImport = formatImportWatch.Stop();
        CNXDBConnect db;
        CNXDBRecordset rs(&db);
        int count = 0;
        if (!db.OpenJet(document, QString(), GetDocumentDatabasePassword()) ||
            !rs.Open(QStringLiteral("select count(*) as n from kt_url")) ||
            !rs.GetFieldInt(QStringLiteral("n"), count) || count != tree.links) {
            std::fprintf(stderr, "%s import: %d rows, %d expected\n", format.name, count, tree.links);
            return 1;
        }
        Report(qPrintable(QStringLiteral("%1 export of the same tree").arg(QLatin1String(format.name))),
               formatExport, exportTimes, "Netscape export", 0.5);
        Report(qPrintable(QStringLiteral("%1 import of that file").arg(QLatin1String(format.name))),
               formatImport, treeTimes, "Netscape import", 1.0,
               std::strcmp(format.name, "Opera") == 0 ? 1.3 : 0);
    }

    // The program's own import path, each into a new document of a started program.
    const QString treeHtml = dir.filePath(QStringLiteral("tree-2.html"));
    const QString operaFile = dir.filePath(QStringLiteral("export.Opera"));
    int run = 0;
    const auto programRun = [&](const char* what, const QString& source, bool intoRoot,
                                const std::function<std::unique_ptr<CImpExpTask>(CExchangeAdapter&)>& make) {
        return Faster([&] {
            return ProgramImport(dir, QStringLiteral("program-%1-%2").arg(QLatin1String(what)).arg(++run),
                                 source, tree.links, intoRoot, make);
        });
    };
    const STimes programNetscape = programRun("netscape", treeHtml, false, [](CExchangeAdapter& adapter) {
        return std::make_unique<CImportNetscape>(&adapter);
    });
    const STimes programOpera = programRun("opera", operaFile, false, [](CExchangeAdapter& adapter) {
        return std::make_unique<CImportOpera>(&adapter);
    });
    const STimes programDoc = programRun("doc", treeDoc, true, [](CExchangeAdapter& adapter) {
        return std::make_unique<CImportDocFile>(&adapter);
    });
    if (programNetscape.wall < 0 || programOpera.wall < 0 || programDoc.wall < 0)
        return 1;
    Report("program: Netscape import of the tree", programNetscape, rawTree, "raw insert of the same rows",
           0);
    Report("program: Opera import of the tree", programOpera, programNetscape, "program: Netscape import",
           1.0, 1.3);
    Report("program: document import of the tree", programDoc, programNetscape, "program: Netscape import",
           1.0, 1.3);

    // The tree as Internet shortcut files, imported as the program imports them.
    const QString shortcuts = dir.filePath(QStringLiteral("shortcuts"));
    if (!QDir().mkpath(shortcuts))
        return 1;
    {
        CExportIE exporter(&store);
        exporter.m_pProgressDlg = &context;
        exporter.m_hStartItem = imported.value(0);
        exporter.m_strPath = shortcuts;
        if (exporter.Run() != 1 || !exporter.GetOutcomeMessage().isEmpty()) {
            std::fprintf(stderr, "shortcut export: %s\n", qPrintable(exporter.GetOutcomeMessage()));
            return 1;
        }
    }
    QString shortcutDoc;
    int shortcutRun = 0;
    const STimes shortcutTimes = Faster([&] {
        return ShortcutImport(dir, QStringLiteral("shortcuts-%1").arg(++shortcutRun), shortcuts, tree.links,
                              &shortcutDoc);
    });
    const STimes plainCount = Faster([&] {
        const CStopwatch watch;
        return PlainShortcutCount(QFile::encodeName(shortcuts)) == tree.links ? watch.Stop() : STimes{};
    });
    const STimes plainRead = Faster([&] {
        const CStopwatch watch;
        return PlainShortcutLoop(QFile::encodeName(shortcuts)) == tree.links ? watch.Stop() : STimes{};
    });
    const STimes plainInsert = RawInsert(dir, shortcutDoc);
    if (shortcutTimes.wall < 0 || plainCount.wall < 0 || plainRead.wall < 0 || plainInsert.wall < 0)
        return 1;
    const STimes plain{plainCount.wall + plainRead.wall + plainInsert.wall,
                       plainCount.cpu + plainRead.cpu + plainInsert.cpu};
    std::printf(
        "shortcut files: plain count %.3f s, plain listing and reads %.3f s (cpu %.3f), raw insert of "
        "the rows %.3f s\n",
        plainCount.wall, plainRead.wall, plainRead.cpu, plainInsert.wall);
    Report("shortcut-tree import (with pre-count)", shortcutTimes, plain, "plain count + reads + inserts", 0,
           1.2);
    return 0;
}
