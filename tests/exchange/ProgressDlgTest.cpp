/*
 * Tests of CProgressDlg as it drives a task: DoModal runs the task once, shows its failure through
 * the message-box handler and closes with 2. CSampleTask loops through ItemDone and Pump until
 * cancelled, so a test can press Cancel mid-run. Other tests drive real imports and exports, a
 * pre-count of .url files, label eliding and an external program run by CRunProgramTask. The
 * fixture swaps the message-box handler for one that records each text and answers Ok, so no box
 * blocks a run, and puts the previous handler back afterwards.
 */
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/ExportNetscape.h"
#include "exchange/ImportNetscape.h"
#include "exchange/ProgressDlg.h"
#include "exchange/RunProgramTask.h"
#include "exchange/ShortcutTree.h"
#include "foundation/ui/BMProgressCtrl.h"
#include "foundation/util/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <csignal>

#include <sys/stat.h>

namespace {

// Runs through the dialog's context the way the engines do; optionally until cancelled.
class CSampleTask : public CImpExpTask
{
public:
    int Run() override
    {
        // runs proves DoModal started the task exactly once; totalSeen is -1 when no dialog is
        // attached.
        ++runs;
        totalSeen = m_pProgressDlg ? m_pProgressDlg->GetTotal() : -1;
        QElapsedTimer timer;
        timer.start();
        // The ten-second cap ends the loop if a cancel never arrives, so a broken Cancel fails the
        // test instead of hanging it.
        while (loopUntilCancel && !IsCancelled() && timer.elapsed() < 10000) {
            // The folder text comes from a lambda, so it is built only when asked for; Pump lets
            // the dialog handle a Cancel click between items.
            ItemDone([] { return QStringLiteral("File\\Folder\\"); }, QStringLiteral("item"));
            Pump();
        }
        endedByCancel = IsCancelled();
        // The failure is set after the loop, so it is reported after a cancel too.
        if (!failure.isEmpty())
            SetFailure(failure);
        return 1;
    }

    bool loopUntilCancel = false;
    QString failure;
    int runs = 0;
    int totalSeen = 0;
    bool endedByCancel = false;
};

class ProgressDlgTest : public ExchangeTest
{
protected:
    void SetUp() override
    {
        // SetMessageBoxHandler returns the handler it replaces; it is kept so TearDown can restore
        // it.
        m_previous = SetMessageBoxHandler(
            [this](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
                m_boxes << text;
                return QMessageBox::Ok;
            });
    }
    void TearDown() override { SetMessageBoxHandler(m_previous); }

    MessageBoxHandler m_previous;
    QStringList m_boxes;
};

TEST_F(ProgressDlgTest, RunsTheTaskOnceAndClosesWithCancelWhateverHappened)
{
    CSampleTask task;
    CProgressDlg dialog;
    dialog.m_pTask = &task;
    task.m_pProgressDlg = &dialog;
    dialog.m_strLabel2 = QStringLiteral("Filename:");
    // DoModal returns 2 although nobody pressed Cancel, and the task reads as cancelled
    // afterwards. With no total set, GetTotal gives 1.
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_EQ(task.runs, 1);
    EXPECT_EQ(task.totalSeen, 1);
    EXPECT_TRUE(task.IsCancelled());
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(dialog.windowTitle(), QString());
    EXPECT_EQ(dialog.GetCaptionText(), QStringLiteral("please wait..."));
    EXPECT_EQ(dialog.Label(CProgressDlg::IDC_LABEL1)->text(), QStringLiteral("Directory:"));
    EXPECT_EQ(dialog.Label(CProgressDlg::IDC_LABEL2)->text(), QStringLiteral("Filename:"));
    EXPECT_EQ(dialog.Label(CProgressDlg::IDC_LABEL3)->text(), QStringLiteral("Progress:"));
    // Only Cancel is offered; the bar stays at 0 because the task reported no items.
    EXPECT_FALSE(dialog.OkButton()->isVisible());
    EXPECT_EQ(dialog.ProgressBar()->GetPos(), 0);
}

TEST_F(ProgressDlgTest, CancelStopsARunningTaskAndAFailureIsShownOnce)
{
    CSampleTask task;
    task.loopUntilCancel = true;
    task.failure = QStringLiteral("Cannot write the file");
    CProgressDlg dialog;
    dialog.m_pTask = &task;
    task.m_pProgressDlg = &dialog;
    // A total of a million keeps the bar from completing before the timer clicks Cancel at 700 ms.
    dialog.SetTotal(1000000);
    QTimer::singleShot(700, &dialog, [this, &dialog] {
        // A picture of the running dialog, for a look at its layout.
        dialog.grab().save(m_dir.FilePath(QStringLiteral("progress-dialog.png")));
        dialog.CancelButton()->click();
    });
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_EQ(task.runs, 1);
    EXPECT_TRUE(task.endedByCancel);
    // The failure reaches the handler exactly once, even after a cancel, and the folder label
    // shows the last text ItemDone gave.
    EXPECT_EQ(m_boxes, QStringList{QStringLiteral("Cannot write the file")});
    EXPECT_EQ(dialog.Label(CProgressDlg::IDC_VALUE2)->text(), QStringLiteral("File\\Folder\\"));
    EXPECT_GT(task.GetCounter(), 0);
}

TEST_F(ProgressDlgTest, PreCountTakesTheUrlFilesOfTheWholeTree)
{
    QDir root(m_dir.Path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("a/b")));
    // Extensions match in any case and the search descends into subfolders. not.txt and
    // four.url.bak are not counted, giving 3.
    for (const char* name : {"one.url", "a/two.URL", "a/b/three.url", "a/b/not.txt", "a/b/four.url.bak"})
        ASSERT_TRUE(testsupport::WriteFile(root.filePath(QString::fromLatin1(name)), "[InternetShortcut]\n"));
    CSampleTask task;
    task.m_strPath = m_dir.Path();
    CProgressDlg dialog;
    dialog.m_pTask = &task;
    dialog.m_bPreCount = true;
    task.m_pProgressDlg = &dialog;
    dialog.DoModal();
    EXPECT_EQ(task.totalSeen, 3);
    EXPECT_TRUE(dialog.CancelButton()->isEnabled());
}

TEST_F(ProgressDlgTest, CancelDuringThePreCountEndsTheCount)
{
    for (const char* name : {"a.url", "b.url", "c.url", "d.url"})
        ASSERT_TRUE(testsupport::WriteFile(m_dir.FilePath(QString::fromLatin1(name)),
                                           "[InternetShortcut]\nURL=http://x.test/\n"));
    const QString path =
        MakeDocument(QStringLiteral("doc.kt"), {FolderSql(1000000, QStringLiteral("Target"), 0)});
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(path, nullptr));
    CImportIE task(&store, m_dir.Path());
    task.m_hStartItem = store.FindFolder(1000000);
    CProgressDlg dialog;
    dialog.m_pTask = &task;
    dialog.m_bPreCount = true;
    task.m_pProgressDlg = &dialog;
    // Pressed as soon as the count shows itself.
    QTimer poll;
    // A zero-interval timer fires on each pass of the event loop, so Cancel is pressed at the
    // first moment the count label has text and the button is enabled.
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (!dialog.Label(CProgressDlg::IDC_VALUE3)->text().isEmpty() && dialog.CancelButton()->isEnabled()) {
            poll.stop();
            dialog.CancelButton()->click();
        }
    });
    poll.start(0);
    dialog.DoModal();
    // The count stops short of the four files, and no bookmark is added.
    EXPECT_LT(dialog.GetTotal(), 4);
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("0"));
}

} // namespace

namespace {

TEST_F(ProgressDlgTest, RunsARealImportToTheEnd)
{
    const QString bookmarks = m_dir.FilePath(QStringLiteral("bookmarks.html"));
    ASSERT_TRUE(testsupport::WriteFile(bookmarks,
                                       "<DL><p><DT><H3>F</H3><DL><p><DT><A HREF=\"http://a.test/\">A</A>"
                                       "<DT><A HREF=\"http://b.test/\">B</A></DL><p></DL><p>"));
    const QString path =
        MakeDocument(QStringLiteral("doc.kt"), {FolderSql(1000000, QStringLiteral("Target"), 0)});
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(path, nullptr));
    CImportNetscape task(&store);
    task.m_hStartItem = store.FindFolder(1000000);
    task.m_strPath = bookmarks;
    CProgressDlg dialog;
    dialog.m_pTask = &task;
    task.m_pProgressDlg = &dialog;
    EXPECT_EQ(dialog.DoModal(), 2);
    // One folder and two bookmarks make a total of 3, and the bar reaches 100.
    EXPECT_EQ(dialog.GetTotal(), 3);
    EXPECT_EQ(dialog.ProgressBar()->GetPos(), 100);
    // The file's path as far as its label shows it, which depends on where the temporary folder is.
    const QLabel* file = dialog.Label(CProgressDlg::IDC_VALUE1);
    const QString shown = file->text();
    // A path that fits is shown whole. One that does not is cut in the middle with an ellipsis
    // (U+2026), keeping a prefix and a suffix of the real path within the label's width.
    if (file->fontMetrics().horizontalAdvance(bookmarks) <= file->width()) {
        EXPECT_EQ(shown, bookmarks);
    } else {
        const qsizetype cut = shown.indexOf(QChar(0x2026));
        ASSERT_GT(cut, 0) << qPrintable(shown);
        EXPECT_LE(file->fontMetrics().horizontalAdvance(shown), file->width());
        EXPECT_TRUE(bookmarks.startsWith(shown.left(cut))) << qPrintable(shown);
        EXPECT_TRUE(bookmarks.endsWith(shown.mid(cut + 1))) << qPrintable(shown);
    }
    // The folder label joins the document name and the folders with backslashes and ends with one;
    // the item label holds the last bookmark added.
    EXPECT_EQ(dialog.Label(CProgressDlg::IDC_VALUE2)->text(), QStringLiteral("尚未命名文件\\Target\\F\\"));
    EXPECT_EQ(dialog.Label(CProgressDlg::IDC_VALUE3)->text(), QStringLiteral("B"));
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(BookmarkTable(path, 1000000), (QStringList{QStringLiteral("F|A|http://a.test/|<null>"),
                                                         QStringLiteral("F|B|http://b.test/|<null>")}));
}

} // namespace

namespace {

TEST_F(ProgressDlgTest, TextsAreElidedToWhatTheirLabelsShow)
{
    CProgressDlg dialog;
    const QString emoji = QStringLiteral("\U0001F600");
    // A name of over a million characters that ends in an emoji, a surrogate pair, checks that
    // eliding keeps both halves of it at the end.
    const QString name = QStringLiteral("start ") + QString(1 << 20, u'x') + QStringLiteral(" end") + emoji;
    const QString path = QStringLiteral("/a/b.html");
    dialog.SetTexts(path, name, emoji + name);
    // The short path fits and is left alone; both long texts are cut in the middle and keep their
    // start and their end.
    EXPECT_EQ(dialog.Label(CProgressDlg::IDC_VALUE1)->text(), path);
    for (int id : {CProgressDlg::IDC_VALUE2, CProgressDlg::IDC_VALUE3}) {
        const QLabel* label = dialog.Label(id);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << id;
        EXPECT_TRUE(label->text().contains(QChar(0x2026))) << id;
        EXPECT_TRUE(label->text().endsWith(QStringLiteral(" end") + emoji)) << id;
    }
    EXPECT_TRUE(dialog.Label(CProgressDlg::IDC_VALUE2)->text().startsWith(QStringLiteral("start")));
    EXPECT_TRUE(dialog.Label(CProgressDlg::IDC_VALUE3)->text().startsWith(emoji + QStringLiteral("start")));
}

} // namespace

namespace {

TEST_F(ProgressDlgTest, TheDialogsCancelEndsARunningProgramAndAFailedOneIsSaidOnce)
{
    const QString pidFile = m_dir.FilePath(QStringLiteral("pid"));
    // The shell writes its own pid and exec then replaces it with sleep, so the pid in the file is
    // the sleeping program's.
    CRunProgramTask task({QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("echo $$ > pid; exec sleep 60")},
                          m_dir.Path()});
    CProgressDlg dialog;
    dialog.m_pTask = &task;
    task.m_pProgressDlg = &dialog;
    // Pressed once the program runs: the dialog must be taking clicks meanwhile.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        // Polls every 20 ms; the file is non-empty only once the program is running.
        if (QFileInfo(pidFile).size() > 0)
            dialog.CancelButton()->click();
    });
    poll.start(20);
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_TRUE(task.GetResult().cancelled);
    const pid_t pid = testsupport::ReadFile(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    // kill with signal 0 sends nothing and only checks for the process; -1 here means it is gone
    // after the cancel.
    EXPECT_EQ(::kill(pid, 0), -1) << "the program still runs";
    EXPECT_TRUE(m_boxes.isEmpty()) << qPrintable(m_boxes.join(u'\n'));

    CRunProgramTask failing({QStringLiteral("/bin/sh"),
                             {QStringLiteral("-c"), QStringLiteral("echo bad input; exit 2")},
                             QString()});
    CProgressDlg second;
    second.m_pTask = &failing;
    failing.m_pProgressDlg = &second;
    second.DoModal();
    // A failing program is reported once, with its path, its exit code and what it printed.
    EXPECT_EQ(m_boxes, QStringList{QStringLiteral("/bin/sh failed with exit code 2.\nbad input")});
}

} // namespace

namespace {

// The progress dialogs on screen.
int VisibleProgressDialogs()
{
    int visible = 0;
    // Counts only top-level CProgressDlg widgets that are currently shown.
    for (QWidget* widget : QApplication::topLevelWidgets())
        visible += qobject_cast<CProgressDlg*>(widget) && widget->isVisible() ? 1 : 0;
    return visible;
}

TEST_F(ProgressDlgTest, AnExportRefusedAtOnceShowsItsSentenceWithNoDialogBehindIt)
{
    const QString path =
        MakeDocument(QStringLiteral("doc.kt"),
                     {FolderSql(1000000, QStringLiteral("Links"), 0),
                      UrlSql(1, QStringLiteral("A"), QStringLiteral("http://a.test/"), 1000000)});
    const QString fifo = m_dir.FilePath(QStringLiteral("bookmarks.htm"));
    // A FIFO at the export path is not a regular file, so the export is refused before anything is
    // written.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(path, nullptr));
    CExportNetscape task(&store);
    task.m_hStartItem = store.FindFolder(1000000);
    task.m_strPath = fifo;
    CProgressDlg dialog;
    dialog.m_pTask = &task;
    task.m_pProgressDlg = &dialog;
    int behindTheBox = -1;
    SetMessageBoxHandler(
        [&](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
            m_boxes << text;
            // Counting dialogs inside the handler shows what is on screen while the message is up;
            // 0 means no progress dialog sits behind the box.
            behindTheBox = VisibleProgressDialogs();
            return QMessageBox::Ok;
        });
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_EQ(
        m_boxes,
        QStringList{QStringLiteral("Cannot create the file \"%1\": it is not a regular file.").arg(fifo)});
    EXPECT_EQ(behindTheBox, 0);
    EXPECT_EQ(VisibleProgressDialogs(), 0);
}

} // namespace
