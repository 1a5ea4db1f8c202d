// Peak memory of the program with a 50,000-bookmark document: the real main window (offscreen)
// opens it, every folder is expanded, the largest folder (10,000 bookmarks) is listed, a search of
// the whole file lists every bookmark, and a Check All runs against a local server. Beside it the
// same steps on an empty document, each in a process of its own (this program started again with
// "empty" or "full" and the server's page address), so each peak is its own; the server stays in
// this first process.
//
// Then, where Xvfb, openbox and xdotool are installed, the real program in a real X11 window (a
// display under openbox and a HOME of its own), driven with xdotool as a user would: its resident
// size with its child processes after the start on the 50,000-bookmark document, after listing the
// 10,000 folder, after a whole-file search listing all 50,000, after Check All against the local
// server, and after the first page previewed; beside the floor, a minimal Qt Widgets program
// (kestro_minimal_window, nothing of Kestro's) showing a main window of the same size on the same
// display in the same run. KESTRO_BENCH_DISPLAY (":92") names the display to start; without it
// the X server picks a free one.

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/FileRegistry.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "resources/TemplateDatabase.h"
#include "shell/CheckWiring.h"
#include "shell/CommandIds.h"
#include "shell/KestroApp.h"
#include "shell/MainFrame.h"
#include "shell/StorePanes.h"
#include "store/BMDBTree.h"
#include "store/KestroView.h"
#include "store/TabClassView.h"
#include "store/UrlSearch.h"
#include "tests/support/LocalHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMultiHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kTopFolders = 50;
constexpr int kSubFolders = 4; // below each top folder
constexpr int kBookmarks = 50000;
constexpr int kLargest = 10000; // in the first top folder
constexpr double kGoalMb = 80.0;
constexpr double kWindowGoalRatio = 2.0; // the real window beside a minimal one, until a preview

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool Exec(CNXDBRecordset& rs, const QString& sql)
{
    if (rs.Open(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(rs.GetLastError()));
    return false;
}

// Folders two levels deep; the largest folder first, the rest spread over every folder.
bool MakeDocument(const QString& path, int bookmarks, const QByteArray& server)
{
    CNXDBConnect db;
    if (!WriteTemplateDatabase(path) || !db.OpenJet(path, QString(), GetDocumentDatabasePassword()) ||
        !db.BeginTrans())
        return false;
    CNXDBRecordset rs(&db);
    if (bookmarks > 0 &&
        !Exec(rs, QStringLiteral(
                      "insert into kt_type (type_id, type_name, parent_id) with recursive "
                      "n(i) as (select 0 union all select i + 1 from n where i < %1) select 1000000 + i, "
                      "'Folder ' || i, case when i < %2 then 0 else 1000000 + (i - %2) / %3 end from n")
                      .arg(kTopFolders * (1 + kSubFolders) - 1)
                      .arg(kTopFolders)
                      .arg(kSubFolders)))
        return false;
    if (bookmarks > 0 &&
        !Exec(rs, QStringLiteral(
                      "insert into kt_url (url_id, url_name, url_address, url_type_id, url_notes, "
                      "url_keywords) with recursive n(i) as (select 0 union all select i + 1 from n "
                      "where i < %1) select 1000000 + i, 'Bookmark ' || i || ' about topic ' || (i % 97), "
                      "'%2' || i, case when i < %3 then 1000000 else 1000001 + i % %4 end, "
                      "'A note on page ' || i, 'news,tech,' || (i % 97) from n")
                      .arg(bookmarks - 1)
                      .arg(QString::fromUtf8(server))
                      .arg(kLargest)
                      .arg(kTopFolders * (1 + kSubFolders) - 1)))
        return false;
    return db.CommitTrans();
}

// The resident size now, for the step-by-step lines.
long CurrentKb()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void Step(const char* what)
{
    const struct mallinfo2 heap = mallinfo2();
    std::fprintf(stderr, "  %-28s resident %6.1f MB, peak %6.1f MB, heap in use %6.1f MB\n", what,
                 CurrentKb() / 1024.0, PeakKb() / 1024.0,
                 double(heap.uordblks + heap.hblkhd) / (1024 * 1024));
}

void ExpandAll(CTabClassView& view)
{
    view.expandAll();
    QApplication::processEvents();
}

// A search of the whole file for a text every bookmark's name holds, its hits shown in the list
// as the Search tab shows them; the rows listed.
int SearchWholeFile(CBMDBTree& tree, CKestroView& list)
{
    CBMFolderNode* root = tree.FindFileRoot(int(tree.GetFiles().size()) - 1);
    if (!root)
        return -1;
    UrlSearchCriteria criteria;
    criteria.text = QStringLiteral("about topic");
    criteria.inName = criteria.inUrl = criteria.inNotes = criteria.inKeywords = true;
    criteria.scope = UrlSearchCriteria::kEntireFile;
    const SFileRef file = tree.FileRefOf(root);
    const std::shared_ptr<CNXDBConnect> connection =
        tree.EnsureConnection(file.handle) ? file.Lock() : nullptr;
    CUrlSearch search;
    search.SetCriteria(criteria);
    search.SetFolderIds(kestro::SearchFolderIds(root, true), true);
    list.SetSearchOutput(search);
    SUrlSearchResult result = search.Run(connection.get());
    if (!result.ok) {
        std::fprintf(stderr, "the search failed: %s\n", qPrintable(result.error));
        return -1;
    }
    std::reverse(result.hits.begin(), result.hits.end());
    list.ShowRows(file, std::move(result.hits));
    QApplication::processEvents();
    return list.GetModel().rowCount();
}

// One run of the steps; prints "<peak KB> <seconds of the check>".
int RunSteps(bool full, const QByteArray& pageUrl)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.kt"));
    if (!MakeDocument(path, full ? kBookmarks : 0, pageUrl))
        return 2;
    std::fprintf(stderr, "%s document:\n", full ? "50,000-bookmark" : "empty");
    Step("document made");

    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    settings.WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("NoSplash"), 1);
    // The tip of the day would wait for a click at start.
    settings.WriteProfileInt(QStringLiteral("Tip"), QStringLiteral("StartUp"), 1);
    CKestroApp app(std::make_unique<CSettingsStore>(registry));
    app.SetRegisterDocumentType(false);
    app.SetDefaultDocumentPath(dir.filePath(QStringLiteral("first/Bookmarks.kt")));
    CCheckWiring* wiring = nullptr;
    app.SetFrameReadyHook([&wiring](CMainFrame& frame) { wiring = CCheckWiring::Install(frame); });
    if (!app.InitInstance({QStringLiteral("kestro"), path}, dir.filePath(QStringLiteral("run"))) || !wiring)
        return 3;
    app.MainFrame()->show();
    Step("opened");
    auto* view = qobject_cast<CTabClassView*>(app.MainFrame()->FolderView());
    if (!view)
        return 3;
    ExpandAll(*view);
    Step("every folder expanded");
    CBMDBTree& tree = view->GetTree();
    const int file = int(tree.GetFiles().size()) - 1;
    if (CBMFolderNode* largest = tree.FindFolderItem(1000000, true, tree.FindFileRoot(file)))
        view->SelectItem(largest);
    QApplication::processEvents();
    const int listed = app.StorePanes() ? app.StorePanes()->UrlList()->GetModel().rowCount() : -1;
    if (full && listed != kLargest) {
        std::fprintf(stderr, "the largest folder lists %d rows\n", listed);
        return 4;
    }

    Step("largest folder listed");
    const int hits = SearchWholeFile(tree, *app.StorePanes()->UrlList());
    if (hits != (full ? kBookmarks : 0)) {
        std::fprintf(stderr, "the search lists %d rows\n", hits);
        return 4;
    }
    Step("searched");
    QElapsedTimer timer;
    timer.start();
    if (!app.MainFrame()->Commands().Run(kestro::cmd::kCheckAll))
        return 5;
    (void)QTest::qWaitFor(
        [wiring, &timer] {
            static qint64 shown = 0;
            if (timer.elapsed() - shown > 10000) {
                shown = timer.elapsed();
                Step("Check All running");
            }
            return !wiring->Commands().IsChecking();
        },
        30 * 60 * 1000);
    const double checkSeconds = timer.elapsed() / 1000.0;
    Step("Check All ended");
    std::printf("%ld %.1f\n", PeakKb(), checkSeconds);
    std::fflush(stdout);
    app.MainFrame()->close();
    return 0;
}

// ---- The real program in a real window ----

// An X server of the bench's own, on the display named (or one it picks itself), with openbox
// managing its windows as a desktop's window manager does.
class CBenchDisplay final
{
public:
    CBenchDisplay() = default;
    CBenchDisplay(const CBenchDisplay&) = delete;
    CBenchDisplay& operator=(const CBenchDisplay&) = delete;
    ~CBenchDisplay()
    {
        for (QProcess* process : {&m_manager, &m_server}) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }
    // Empty once the display is up; else why not.
    QString Start(const QString& display)
    {
        QStringList args{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"};
        if (!display.isEmpty())
            args.prepend(display);
        m_server.start(QStringLiteral("Xvfb"), args);
        if (!m_server.waitForStarted())
            return QStringLiteral("Xvfb does not start");
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(30000))
            number += m_server.readAllStandardOutput();
        if (!number.contains('\n'))
            return display.isEmpty()
                       ? QStringLiteral("Xvfb gave no display number")
                       : QStringLiteral("Xvfb gave no display number (is %1 taken?)").arg(display);
        m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        m_manager.setProcessEnvironment(env);
        m_manager.setStandardOutputFile(QProcess::nullDevice());
        m_manager.setStandardErrorFile(QProcess::nullDevice());
        m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_manager.waitForStarted())
            return QStringLiteral("openbox does not start");
        // The manager is ready once it names itself on the root window.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            QProcess prop;
            prop.setProcessEnvironment(env);
            prop.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
            prop.waitForFinished(5000);
            if (prop.readAllStandardOutput().contains("window id"))
                return {};
            QTest::qWait(200);
        }
        return QStringLiteral("openbox did not take the display");
    }
    const QString& Name() const { return m_name; }

private:
    QProcess m_server;
    QProcess m_manager;
    QString m_name;
};

long StatusKb(const QString& pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The resident size of a process and of every process below it, and how many there are.
long TreeRssKb(qint64 root, int* processes)
{
    QMultiHash<QString, QString> children;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString pid = it.next().section(u'/', -1);
        if (pid.toLongLong() > 0)
            children.insert(QString::number(StatusKb(pid, "PPid:")), pid);
    }
    long kb = 0;
    *processes = 0;
    QStringList todo{QString::number(root)};
    while (!todo.isEmpty()) {
        const QString pid = todo.takeLast();
        kb += StatusKb(pid, "VmRSS:");
        ++*processes;
        todo += children.values(pid);
    }
    return kb;
}

bool MapsHold(qint64 pid, const char* library)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// xdotool on the bench's display; its output.
QString Xdo(const QString& display, const QStringList& args)
{
    QProcess xdo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    xdo.setProcessEnvironment(env);
    xdo.start(QStringLiteral("xdotool"), args);
    xdo.waitForFinished(20000);
    return QString::fromLocal8Bit(xdo.readAllStandardOutput()).trimmed();
}

// The window is brought forward through the window manager before each key.
void Keys(const QString& display, const QString& window, const QStringList& keys, int pauseMs = 700)
{
    for (const QString& key : keys) {
        Xdo(display, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        Xdo(display, {QStringLiteral("key"), key});
        QTest::qWait(pauseMs);
    }
}

QSize WindowSize(const QString& display, const QString& window)
{
    QSize size;
    for (const QString& line : Xdo(display, {"getwindowgeometry", "--shell", window}).split(u'\n')) {
        if (line.startsWith(QLatin1String("WIDTH=")))
            size.setWidth(line.mid(6).toInt());
        if (line.startsWith(QLatin1String("HEIGHT=")))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

// The largest shown window titled title of process pid (a box of the program's may carry its
// title too); empty when none comes within 60 s.
QString WaitForWindow(const QString& display, qint64 pid, const QString& title)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        QString largest;
        int area = 0;
        for (const QString& id : Xdo(display, {"search", "--onlyvisible", "--pid", QString::number(pid),
                                               "--name", "^" + title + "$"})
                                     .split(u'\n', Qt::SkipEmptyParts)) {
            const QSize size = WindowSize(display, id);
            if (size.width() * size.height() > area) {
                area = size.width() * size.height();
                largest = id;
            }
        }
        if (!largest.isEmpty())
            return largest;
        QTest::qWait(200);
    }
    return {};
}

// CPU time used so far by a process (all its threads), in clock ticks.
long CpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the name, which is in parentheses and may hold blanks.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLong() + fields[12].toLong() : 0;
}

// What stays once the work is done: waits until the process has been idle for a second (under a
// tenth of a second of CPU time) and the resident size of the tree stops growing (under 1 MB
// more), at most 60 s; the size then.
long SettledKb(qint64 pid, int* processes)
{
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    long last = TreeRssKb(pid, processes);
    long ticks = CpuTicks(pid);
    for (int i = 0; i < 60; ++i) {
        QTest::qWait(1000);
        const long now = TreeRssKb(pid, processes);
        const long nowTicks = CpuTicks(pid);
        const bool idle = (nowTicks - ticks) * 10 < ticksPerSecond;
        if (idle && now < last + 1024)
            return now;
        last = now;
        ticks = nowTicks;
    }
    return last;
}

// A process started on the display with a HOME of its own, ended with the object.
class CWindowProcess final
{
public:
    CWindowProcess(const QString& display, const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        QDir().mkpath(home + QStringLiteral("/runtime"));
        QFile::setPermissions(home + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        // The engine may start here as it does for any user but root.
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
    }
    CWindowProcess(const CWindowProcess&) = delete;
    CWindowProcess& operator=(const CWindowProcess&) = delete;
    ~CWindowProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool Start(const QString& program, const QStringList& arguments)
    {
        m_process.start(program, arguments);
        return m_process.waitForStarted();
    }
    qint64 Pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

struct SWindowFigure
{
    const char* step;
    long kb = 0;
    int processes = 0;
};

void PrintWindowFigure(const SWindowFigure& figure, long minimalKb, bool goal)
{
    const double ratio = double(figure.kb) / double(minimalKb);
    std::printf("real window, %s: %.1f MB in %d process%s; %.2fx the minimal window%s\n", figure.step,
                figure.kb / 1024.0, figure.processes, figure.processes == 1 ? "" : "es", ratio,
                !goal                       ? ""
                : ratio <= kWindowGoalRatio ? " (goal <= 2.0x: met)"
                                            : " (goal <= 2.0x: MISSED)");
}

// Returns false only when the run could not be made; a step that could not be driven says so.
bool MeasureRealWindow(const QByteArray& pageUrl, const std::atomic<int>& checked,
                       const std::atomic<int>& previewed, const QByteArray& previewUrl)
{
    for (const char* tool : {"Xvfb", "openbox", "xprop", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::printf("real window: skipped, %s is not installed\n", tool);
            return true;
        }
    }
    CBenchDisplay display;
    if (const QString why = display.Start(qEnvironmentVariable("KESTRO_BENCH_DISPLAY")); !why.isEmpty()) {
        std::printf("real window: skipped, %s\n", qPrintable(why));
        return true;
    }
    const QString x = display.Name();
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("bench.kt"));
    const QString home = dir.filePath(QStringLiteral("home"));
    if (!MakeDocument(document, kBookmarks, pageUrl))
        return false;
    {
        // Its settings as a returning user has them: no splash, no tip at start.
        CFileRegistry registry(home + QStringLiteral("/.config/kestro"));
        CSettingsStore settings(registry);
        settings.WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("NoSplash"), 1);
        settings.WriteProfileInt(QStringLiteral("Tip"), QStringLiteral("StartUp"), 1);
    }

    CWindowProcess program(x, home);
    if (!program.Start(QStringLiteral(KESTRO_PROGRAM), {document}))
        return false;
    // The program's main window, looked for again before each step: its native window may be made
    // anew meanwhile.
    auto frame = [&x, &program] { return WaitForWindow(x, program.Pid(), QStringLiteral("Kestro")); };
    if (frame().isEmpty()) {
        std::printf("real window: the program's window did not appear\n");
        return false;
    }

    std::vector<SWindowFigure> figures;
    figures.push_back({"after the start with the 50,000-bookmark document"});
    figures.back().kb = SettledKb(program.Pid(), &figures.back().processes);

    // The tree has the focus with the file selected: open it and list its first folder (the
    // 10,000); then go back to the file and search all of it for a text every name holds.
    Keys(x, frame(), {"Right", "Down"}, 1500);
    figures.push_back({"after listing the 10,000 folder"});
    figures.back().kb = SettledKb(program.Pid(), &figures.back().processes);
    Keys(x, frame(), {"Up", "ctrl+f", "alt+w"});
    Xdo(x, {"type", "--delay", "20", "about topic"});
    Keys(x, frame(), {"alt+f", "space", "alt+e", "space", "alt+s"});
    figures.push_back({"after a whole-file search listing all 50,000"});
    figures.back().kb = SettledKb(program.Pid(), &figures.back().processes);

    Keys(x, frame(), {"alt+b", "c"});
    // Until every page has been asked for, or nothing more has been for 30 s.
    QElapsedTimer timer;
    timer.start();
    for (int seen = -1; checked.load() < kBookmarks && timer.elapsed() < 30000;) {
        if (checked.load() != seen) {
            seen = checked.load();
            timer.restart();
        }
        QTest::qWait(500);
    }
    const bool checkDone = checked.load() >= kBookmarks;
    figures.push_back({"after Check All against the local server"});
    figures.back().kb = SettledKb(program.Pid(), &figures.back().processes);
    if (!checkDone)
        std::printf("real window: Check All was not seen through (%d of %d pages asked for)\n",
                    checked.load(), kBookmarks);

    // The first preview: the preview pane's address box (under the list, right of the pane's
    // own buttons), an address typed and Enter.
    const bool engineBefore = MapsHold(program.Pid(), "libQt6WebEngineCore");
    Keys(x, frame(), {"Escape", "Escape"});
    const QString window = frame();
    const QSize size = WindowSize(x, window);
    Xdo(x, {"mousemove", "--window", window, QString::number(size.width() * 634 / 1000),
            QString::number(size.height() * 678 / 1000), "click", "1"});
    QTest::qWait(500);
    Xdo(x, {"type", "--delay", "10", QString::fromUtf8(previewUrl)});
    Keys(x, frame(), {"Return"});
    timer.restart();
    while (previewed.load() == 0 && timer.elapsed() < 60000)
        QTest::qWait(200);
    figures.push_back({"after the first page previewed"});
    figures.back().kb = SettledKb(program.Pid(), &figures.back().processes);
    const bool engineAfter = MapsHold(program.Pid(), "libQt6WebEngineCore");

    // The floor's window takes the size the program's has now (its native window may have been
    // made anew meanwhile).
    const QSize last = WindowSize(x, frame());
    CWindowProcess minimal(x, home + QStringLiteral("-minimal"));
    if (!minimal.Start(QStringLiteral(KESTRO_MINIMAL_WINDOW),
                       {QString::number(last.width()), QString::number(last.height())}) ||
        WaitForWindow(x, minimal.Pid(), QStringLiteral("minimal")).isEmpty()) {
        std::printf("real window: the minimal program's window did not appear\n");
        return false;
    }
    int minimalProcesses = 0;
    const long minimalKb = SettledKb(minimal.Pid(), &minimalProcesses);

    std::printf("real window %dx%d, minimal Qt Widgets program with a main window of that size: %.1f MB\n",
                last.width(), last.height(), minimalKb / 1024.0);
    for (size_t i = 0; i < figures.size(); ++i)
        PrintWindowFigure(figures[i], minimalKb, i + 1 < figures.size());
    std::printf("real window: the web engine %s loaded before the first preview, %s after it%s\n",
                engineBefore ? "was" : "was not", engineAfter ? "loaded" : "NOT loaded",
                previewed.load() > 0 ? ""
                                     : " (the preview's page was never asked for: that step was not driven)");
    return true;
}

// Runs this program again for one kind of document; its peak in KB and check time.
bool Measure(const char* kind, const QByteArray& pageUrl, long* peakKb, double* checkSeconds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kind), QString::fromUtf8(pageUrl)});
    if (!child.waitForFinished(60 * 60 * 1000) || child.exitCode() != 0) {
        std::fprintf(stderr, "the %s run failed (%d)\n", kind, child.exitCode());
        return false;
    }
    return std::sscanf(child.readAllStandardOutput().constData(), "%ld %lf", peakKb, checkSeconds) == 2;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("KESTRO_SECRET_BACKEND", "file");
    QApplication qt(argc, argv);
    // A box would wait for a click nobody gives; what it says goes to the log.
    SetMessageBoxHandler(
        [](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
            return QMessageBox::Ok;
        });
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 3 && args[1] == QLatin1String("document"))
        return MakeDocument(args[2], kBookmarks, args[3].toUtf8()) ? 0 : 1;
    if (args.size() > 2)
        return RunSteps(args[1] == QLatin1String("full"), args[2].toUtf8());

    // The server runs here, so that what it keeps of the requests is not counted.
    testsupport::CLocalHttpServer server;
    server.SetRecording(false);
    std::atomic<int> checked{0}, previewed{0};
    server.Routes().Get("/preview", [&previewed](const httplib::Request&, httplib::Response& response) {
        ++previewed;
        response.set_content(
            "<html><head><title>Preview</title></head><body>A page to preview.</body></html>\n", "text/html");
    });
    server.Routes().Get(
        R"(/page/(\d+))", [&checked](const httplib::Request& request, httplib::Response& response) {
            ++checked;
            response.set_content("<html><head><title>Page " + request.matches[1].str() +
                                     "</title></head><body>Some text of the page.</body></html>\n",
                                 "text/html");
        });
    if (!server.Start())
        return 1;

    // "window": the real window alone.
    if (args.value(1) != QLatin1String("window")) {
        long emptyKb = 0, fullKb = 0;
        double emptyCheck = 0, fullCheck = 0;
        if (!Measure("empty", server.Url("/page/"), &emptyKb, &emptyCheck) ||
            !Measure("full", server.Url("/page/"), &fullKb, &fullCheck))
            return 1;
        const double emptyMb = emptyKb / 1024.0, fullMb = fullKb / 1024.0;
        std::printf("peak RSS, 50,000 bookmarks (open, expand all, list 10,000, search listing 50,000, Check "
                    "All in %.1f s): %.1f MB\n",
                    fullCheck, fullMb);
        std::printf("peak RSS, empty document (the same steps): %.1f MB; ratio %.2f; the document's own "
                    "share %.1f MB\n",
                    emptyMb, fullMb / emptyMb, fullMb - emptyMb);
        std::printf("goal: <= %.0f MB with the 50,000 file: %s\n", kGoalMb,
                    fullMb <= kGoalMb ? "met" : "MISSED");
        std::fflush(stdout);
    }

    checked = 0;
    if (!MeasureRealWindow(server.Url("/page/"), checked, previewed, server.Url("/preview")))
        return 1;
    return 0;
}
