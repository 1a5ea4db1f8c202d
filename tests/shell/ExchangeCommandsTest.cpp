/*
 * Tests the shell's bookmark exchange commands: imports and exports in each format, run through
 * the main frame's command table or by driving a task and the adapter directly. Each test builds a
 * document through the fixture, seeds rows with SQL, starts the program, and swaps the file dialog
 * for a lambda that records the request and returns m_path. The checks read the document file over
 * a separate query. They compare the rows that landed, the kt_file modify_times counter, the
 * folder tree's nodes and the messages the fixture collected. A direct import always runs
 * BeginImport, then the task's Run or Import, then EndImport, and several tests bound the file's
 * growth to stand in for a full disk.
 */
#include "tests/shell/ShellFixture.h"
#include "tests/support/DocumentChecks.h"
#include "tests/support/ScopedEnv.h"

#include "exchange/CsvFieldDlg.h"
#include "exchange/ExportNetscape.h"
#include "exchange/ImportCsv.h"
#include "exchange/ImportDocFile.h"
#include "exchange/ImportMosaic.h"
#include "exchange/ImportNetscape.h"
#include "exchange/ImportOpera.h"
#include "exchange/LinkListDlg.h"
#include "exchange/ProgressDlg.h"
#include "exchange/SelDirDlg.h"
#include "exchange/ShortcutTree.h"
#include "exchange/TypedUrls.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/util/BMRegistry.h"
#include "platform/registry/FileRegistry.h"
#include "platform/registry/RegistryTree.h"
#include "shell/CommandIds.h"
#include "shell/DocumentExchangeStore.h"
#include "shell/ExchangeAdapter.h"
#include "shell/ExchangeCommands.h"
#include "store/BMFolderTree.h"
#include "store/FileGuards.h"
#include "store/FolderCommands.h"
#include "store/KestroView.h"
#include "store/PasswordDlg.h"
#include "store/TabClassView.h"
#include "store/UrlPropData.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace kestro::cmd;

namespace {

// Type ids of the two top-level folders StartOn inserts. kLandedSql leaves Archive out by the
// literal 5001, so a change to kArchive must be made there too.
constexpr int kInbox = 5000;
constexpr int kArchive = 5001;

using testsupport::Query;

// Reads the change counter over its own query, so it sees only what has been committed. It gives
// -1 when kt_file has no row, a value no expected count can match.
int ModifyTimes(const QString& path)
{
    const QStringList rows = Query(path, QStringLiteral("select modify_times from kt_file"));
    return rows.isEmpty() ? -1 : rows.first().toInt();
}

// Passes everything to the folder view's real adapter; tests override what they watch.
class CAdapterSink : public IBookmarkSink
{
public:
    // Keeps a reference, so the adapter must outlive the sink.
    explicit CAdapterSink(CExchangeAdapter& adapter) : m_adapter(adapter) {}

    int GetFolderId(TFolderItem item) const override { return m_adapter.GetFolderId(item); }
    QString GetItemPath(TFolderItem item) const override { return m_adapter.GetItemPath(item); }
    TFolderItem AddFolder(const QString& name, TFolderItem parent, QString* error) override
    {
        return m_adapter.AddFolder(name, parent, error);
    }
    bool AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                QString* error) override
    {
        return m_adapter.AddUrl(name, address, folderId, note, error);
    }
    // Commit is forwarded as well, so a subclass such as CFillingSink can act right after a real
    // commit.
    bool Commit(QString* error) override { return m_adapter.Commit(error); }

private:
    CExchangeAdapter& m_adapter;
};

// Where each bookmark outside Archive landed, with the columns the saved defaults and the login fill.
const QString kLandedSql = QStringLiteral(
    "select t.type_name, u.url_name, u.url_address, ifnull(u.url_notes, '<null>'), u.url_level, "
    "u.url_keywords, "
    "u.url_auto_check, u.url_needauth, u.url_authname, u.edit_flag from kt_url u "
    "join kt_type t on t.type_id = u.url_type_id where u.url_type_id <> 5001 order by u.url_id");

// Six links and three folders: Tools, Deep inside Tools, and Refused inside Tools. The two links
// named "Bad" and the folder "Refused" are what the first test's triggers refuse. Its "Lost" link
// can then have no folder, which makes three bookmarks not added. The DD line is the note of the
// link before it, and each "&amp;" must come back as "&".
const QByteArray kBrowserFile =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
    "<TITLE>Bookmarks</TITLE>\r\n<H1>Bookmarks</H1>\r\n"
    "<DL><p>\r\n"
    "    <DT><H3 ADD_DATE=\"1\">Tools</H3>\r\n"
    "    <DL><p>\r\n"
    "        <DT><A HREF=\"https://a.example/?x=1&amp;y=2\">Alpha &amp; Co</A>\r\n"
    "        <DD>first note\r\n"
    "        <DT><A HREF=\"https://bad.example/\">Bad</A>\r\n"
    "        <DT><H3>Deep</H3>\r\n"
    "        <DL><p>\r\n"
    "            <DT><A HREF=\"https://b.example/\">Béta</A>\r\n"
    "        </DL><p>\r\n"
    "        <DT><H3>Refused</H3>\r\n"
    "        <DL><p>\r\n"
    "            <DT><A HREF=\"https://lost.example/\">Lost</A>\r\n"
    "        </DL><p>\r\n"
    "    </DL><p>\r\n"
    "    <DT><A HREF=\"https://c.example/\">Gamma</A>\r\n"
    "    <DT><A HREF=\"https://bad.example/2\">Bad</A>\r\n"
    "</DL><p>\r\n";

// Answers the password dialog whenever it shows: refused while answer is empty.
class CPasswordAnswerer final
{
public:
    // Polls every 5 ms for a modal CPasswordDlg. The dialog runs a nested event loop, so the timer
    // still fires while it is open. Each showing is closed at once by accept or reject, so asked
    // rises by one for each showing. With no modal password dialog, a tick does nothing.
    CPasswordAnswerer()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<CPasswordDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++asked;
            if (answer.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->Edit(CPasswordDlg::IDC_ENTERED)->setText(answer);
            dialog->accept();
        });
        m_timer.start();
    }

    // Empty means the next dialog is rejected; a set answer is typed into the entry field and
    // accepted.
    QString answer;
    int asked = 0;

private:
    QTimer m_timer;
};

class ExchangeCommandsTest : public ShellTest
{
protected:
    // A document with Inbox (empty) and Archive (two bookmarks) at the top, open in a started
    // program with Inbox selected; the Netscape commands' dialog gives m_path.
    void StartOn(const QStringList& extraSql = {})
    {
        m_document = MakeDocument(QStringLiteral("doc.kt"));
        // Archive's two seed rows serve the export and hotlist tests. Row 7000 has a name that
        // needs HTML escaping, an address with "&" and a note. Row 7001 has an empty address.
        QStringList sql{
            QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, 'Inbox', 0)")
                .arg(kInbox),
            QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, 'Archive', 0)")
                .arg(kArchive),
            QStringLiteral(
                "insert into kt_url (url_id, url_name, url_address, url_type_id, url_notes) values "
                "(7000, 'Old <one> & \"quoted\"', 'https://old.example/?a=1&b=2', %1, 'a note')")
                .arg(kArchive),
            QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id) values "
                           "(7001, 'Vide', '', %1)")
                .arg(kArchive),
        };
        // extraSql runs after the seed rows and before the program starts. Triggers created there
        // therefore never fire on the seeds, but they see every row the program writes.
        for (const QString& statement : sql + extraSql)
            Query(m_document, statement);
        m_app = Start({m_document});
        m_frame = m_app->MainFrame();
        m_view = qobject_cast<CTabClassView*>(m_frame->FolderView());
        ASSERT_NE(m_view, nullptr);
        m_commands = m_frame->findChild<CExchangeCommands*>();
        ASSERT_NE(m_commands, nullptr);
        // Records each request as "save|caption|filter" or "open|caption|filter" and returns
        // m_path. An empty m_path stands for a cancelled dialog, as the password test shows.
        m_commands->SetPathDialog([this](bool save, const QString& caption, const QString& filter) {
            m_asked << QStringLiteral("%1|%2|%3").arg(save ? "save" : "open", caption, filter);
            return m_path;
        });
        // Inbox is selected last, so imports started through the commands land in Inbox unless a
        // test selects another folder.
        Select(kInbox);
    }

    // Finds the tree node of a type id under the root of file 0. Select asserts that the node
    // exists.
    CBMFolderNode* Folder(int typeId)
    {
        CBMDBTree& tree = m_view->GetTree();
        return tree.FindFolderItem(typeId, true, tree.FindFileRoot(0));
    }
    // UpdateAll after the selection changes, so IsEnabled and Run see command states that match
    // the selected folder.
    void Select(int typeId)
    {
        CBMFolderNode* folder = Folder(typeId);
        ASSERT_NE(folder, nullptr);
        m_view->SelectItem(folder);
        m_frame->Commands().UpdateAll();
    }
    // The names of the node's direct children, in tree order; grandchildren are not included.
    static QStringList Names(const CBMFolderNode* node)
    {
        QStringList names;
        for (const auto& child : node->children)
            names << child->name;
        return names;
    }

    // The document's path, also the path that ModifyTimes and Query read.
    QString m_document;
    // What the replaced file dialog returns; tests set it before each command that asks for a
    // file.
    QString m_path;
    // Every file-dialog request in order, so a test can count them and check caption and filter.
    QStringList m_asked;
    std::unique_ptr<CKestroApp> m_app;
    CMainFrame* m_frame = nullptr;
    CTabClassView* m_view = nullptr;
    CExchangeCommands* m_commands = nullptr;
};

// Trace: Alpha (with its note), Béta and Gamma land in three folders. Tools and Deep are new;
// Gamma sits at the top of the file, so it lands in Inbox. Both Bad links fail in the trigger, and
// Refused fails, so Lost never gets a folder. That gives 2 folders and 3 bookmarks stored, and 1
// folder and 3 bookmarks reported missing.
TEST_F(ExchangeCommandsTest, AnImportLandsWithTheSavedDefaultsWithoutTheLoginAndCountsOnce)
{
    // The saved defaults, and a login an older version saved beside them.
    UrlPropData defaults;
    // The expected rows carry level 3, keywords "imported" and auto-check Y from these defaults.
    defaults.level = 3;
    defaults.keywords = QStringLiteral("imported");
    defaults.autoCheck = u'Y';
    defaults.needAuth = u'Y';
    defaults.authName = QStringLiteral("bob");
    ASSERT_TRUE(CUrlDefaults::Save(defaults, Settings()));
    // A login written straight into the defaults section. The expected rows show needauth N and an
    // empty authname, so an import takes neither.
    Settings().WriteProfileInt(CUrlDefaults::kSection, QStringLiteral("Needauth"), 'Y');
    Settings().WriteProfileString(CUrlDefaults::kSection, QStringLiteral("Authname"),
                                  QStringLiteral("admin"));
    // Rows the database refuses: their reasons come back once, at the end, in one message.
    StartOn({QStringLiteral("create trigger refuse_url before insert on kt_url when new.url_name = 'Bad' "
                            "begin select raise(abort, 'no bad names'); end"),
             QStringLiteral("create trigger refuse_folder before insert on kt_type when new.type_name = "
                            "'Refused' begin select raise(abort, 'no such folder'); end")});
    m_path = m_dir.FilePath(QStringLiteral("bookmarks.html"));
    ASSERT_TRUE(testsupport::WriteFile(m_path, kBrowserFile));

    // The URL list shows the folder that receives the import.
    auto* list = new CKestroView(nullptr, &Settings());
    // The URL list shows Inbox before the import, so its row count can show Gamma arriving
    // afterwards.
    m_frame->SetUrlListPane(list);
    CBMDBTree& tree = m_view->GetTree();
    ASSERT_TRUE(list->OnFolderSelected(tree.GetCurFileRef(), kInbox, tree.GetItemPath()));
    ASSERT_EQ(list->GetModel().rowCount(), 0);
    // Taken before the import; the expected rise adds one per row stored and one for the import.
    const int before = ModifyTimes(m_document);

    ASSERT_TRUE(m_frame->Commands().IsEnabled(kImportNetscape));
    EXPECT_TRUE(m_frame->Commands().Run(kImportNetscape));

    // Exactly one file request, in open mode, with the Netscape caption and filter.
    EXPECT_EQ(m_asked, QStringList{QStringLiteral(
                           "open|Import Netscape bookmarks|Netscape bookmarks (*.htm *.html)")});
    // The notes column shows "<null>" where no DD line followed the link. The last column holds
    // each row's edit_flag, A for every imported row.
    EXPECT_EQ(Query(m_document, kLandedSql),
              (QStringList{
                  "Tools|Alpha & Co|https://a.example/?x=1&y=2|first note|3|imported|Y|N||A",
                  "Deep|Béta|https://b.example/|<null>|3|imported|Y|N||A",
                  "Inbox|Gamma|https://c.example/|<null>|3|imported|Y|N||A",
              }))
        << qPrintable(Query(m_document, kLandedSql).join(u'\n'));
    // The self-join drops top-level folders, since parent_id 0 matches no row. What is left are
    // the imported folders with their parents, and Refused is absent.
    EXPECT_EQ(
        Query(m_document, QStringLiteral("select t.type_name, p.type_name, t.edit_flag from kt_type t join "
                                         "kt_type p on p.type_id = t.parent_id order by t.type_id")),
        (QStringList{"Tools|Inbox|A", "Deep|Tools|A"}));
    // Two folders and three bookmarks stayed, and the import itself counts one.
    EXPECT_EQ(ModifyTimes(m_document), before + 6);

    // The tree shows the new folders, the list the folder's new bookmark.
    ASSERT_EQ(Names(Folder(kInbox)), QStringList{QStringLiteral("Tools")});
    // Deep hangs under Tools in the tree, just as its parent_id does in the file.
    EXPECT_EQ(Names(Folder(kInbox)->children.front().get()), QStringList{QStringLiteral("Deep")});
    EXPECT_EQ(list->GetModel().rowCount(), 1);
    // An import must re-enable painting on both views once it ends.
    EXPECT_TRUE(m_view->updatesEnabled());
    EXPECT_TRUE(list->updatesEnabled());

    // One message for the whole import, with the first reasons.
    ASSERT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join(u'\n'));
    // The counts and the trigger texts both appear in that one message.
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("1 folder was not added: ")));
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("no such folder")));
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("3 bookmarks were not added: ")));
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("no bad names")));
}

TEST_F(ExchangeCommandsTest, ANewDocumentTakesAnImportAtItsRoot)
{
    // The very first start: a new document, no folder in it, its root selected.
    m_app = Start();
    // Start with no document opens a new default document, and its file root is selected.
    m_frame = m_app->MainFrame();
    m_view = qobject_cast<CTabClassView*>(m_frame->FolderView());
    ASSERT_NE(m_view, nullptr);
    m_commands = m_frame->findChild<CExchangeCommands*>();
    ASSERT_NE(m_commands, nullptr);
    // Ignores the request and only returns m_path.
    m_commands->SetPathDialog([this](bool, const QString&, const QString&) { return m_path; });
    const QString document = DefaultDocument();
    // The new document has no folder, so the import target is the file root.
    ASSERT_EQ(Query(document, QStringLiteral("select count(*) from kt_type")), QStringList{"0"});
    CBMDBTree& tree = m_view->GetTree();
    ASSERT_TRUE(tree.IsFileRootSelected());

    // The file's base name, "Saved links", names the folder that receives the top-level links.
    m_path = m_dir.FilePath(QStringLiteral("Saved links.html"));
    ASSERT_TRUE(testsupport::WriteFile(m_path, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                                               "<DL><p>\n"
                                               "    <DT><A HREF=\"https://one.example/\">One</A>\n"
                                               "    <DT><H3>Tools</H3>\n"
                                               "    <DL><p>\n"
                                               "        <DT><A HREF=\"https://inner.example/\">Inner</A>\n"
                                               "    </DL><p>\n"
                                               "    <DT><A HREF=\"https://two.example/\">Two</A>\n"
                                               "</DL><p>\n"));
    const int before = ModifyTimes(document);
    // States are refreshed first, so the import command is judged with the file root selected.
    m_frame->Commands().UpdateAll();
    ASSERT_TRUE(m_frame->Commands().IsEnabled(kImportNetscape));
    EXPECT_TRUE(m_frame->Commands().Run(kImportNetscape));

    // The folders stand at the top of the file; the top-level links go into a folder named after
    // the imported file.
    EXPECT_EQ(Query(document, QStringLiteral("select type_name, parent_id from kt_type order by type_id")),
              (QStringList{"Saved links|0", "Tools|0"}));
    // One and Two go into "Saved links", while Inner keeps its own folder Tools.
    EXPECT_EQ(
        Query(document, QStringLiteral("select t.type_name, u.url_name, u.url_address from kt_url u "
                                       "join kt_type t on t.type_id = u.url_type_id order by u.url_id")),
        (QStringList{"Saved links|One|https://one.example/", "Tools|Inner|https://inner.example/",
                     "Saved links|Two|https://two.example/"}));
    // Two folders and three bookmarks, and the import itself.
    EXPECT_EQ(ModifyTimes(document), before + 6);
    // The tree shows both new folders at the file root, in the order they were inserted.
    EXPECT_EQ(Names(tree.FindFileRoot(0)), (QStringList{"Saved links", "Tools"}));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}

TEST_F(ExchangeCommandsTest, CancelKeepsWhatWasAddedAndTheCounterRisesOnceAtTheEnd)
{
    // All thirty links sit at the top of the file, so each one goes into Inbox, the start item.
    StartOn();
    QByteArray file = "<DL><p>\n";
    for (int i = 1; i <= 30; ++i)
        file += QByteArray("<DT><A HREF=\"https://site.example/") + QByteArray::number(i) + "\">Link " +
                QByteArray::number(i) + "</A>\n";
    file += "</DL><p>\n";
    const QString source = m_dir.FilePath(QStringLiteral("many.html"));
    ASSERT_TRUE(testsupport::WriteFile(source, file));
    const int before = ModifyTimes(m_document);

    // Presses the progress dialog's Cancel after the fifteenth bookmark, noting what another
    // connection sees of the counter by then.
    struct CCancellingSink final : CAdapterSink
    {
        using CAdapterSink::CAdapterSink;
        // Adds first, then on the fifteenth call reads the counter over a separate query and
        // clicks Cancel on the modal progress dialog.
        bool AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                    QString* error) override
        {
            const bool added = CAdapterSink::AddUrl(name, address, folderId, note, error);
            // adds counts every call, whatever the add returned.
            if (++adds == 15) {
                counterMeanwhile = ModifyTimes(document);
                if (auto* dialog = qobject_cast<CProgressDlg*>(QApplication::activeModalWidget()))
                    dialog->CancelButton()->click();
            }
            return added;
        }

        QString document;
        int adds = 0;
        int counterMeanwhile = -1;
    };

    // A direct run with no command around it: the adapter works over the program's folder view and
    // settings.
    CExchangeAdapter adapter(*m_view, Settings());
    CCancellingSink sink(adapter);
    sink.document = m_document;
    CImportNetscape task(&sink);
    task.m_strPath = source;
    task.m_hStartItem = adapter.ItemOf(Folder(kInbox));
    // The dialog and the task point at each other: DoModal runs the task, and the task reports
    // through the dialog.
    CProgressDlg dialog(m_frame);
    dialog.m_pTask = &task;
    task.m_pProgressDlg = &dialog;
    // BeginImport before the dialog and EndImport after it bracket the import. The counter's
    // single rise belongs to EndImport.
    adapter.BeginImport();
    dialog.DoModal();
    QString error;
    EXPECT_TRUE(adapter.EndImport(&error)) << qPrintable(error);

    EXPECT_TRUE(task.IsCancelled());
    EXPECT_EQ(sink.adds, 15);
    EXPECT_EQ(
        Query(m_document, QStringLiteral("select count(*) from kt_url where url_type_id = %1").arg(kInbox)),
        QStringList{QStringLiteral("15")});
    // The fifteen adds were in the file, yet the counter had not moved, because its rise waits for
    // EndImport.
    EXPECT_EQ(sink.counterMeanwhile, before) << "the counter waits for the end of the import";
    // 15 bookmarks plus 1 for the import gives before + 16.
    EXPECT_EQ(ModifyTimes(m_document), before + 16);
    EXPECT_EQ(adapter.AddedUrls(), 15);
    // Cancelling must not leave the connection inside a transaction.
    EXPECT_FALSE(m_view->GetTree().GetConnection()->InTransaction());
}

TEST_F(ExchangeCommandsTest, ACsvImportWritesOnlyItsColumnsAndCountsOnce)
{
    // Saved defaults that a CSV row does not take: its other columns keep the table's.
    UrlPropData defaults;
    // Level and keywords are saved, but the expected rows keep 0 and an empty string, so CSV rows
    // take no defaults.
    defaults.level = 3;
    defaults.keywords = QStringLiteral("saved");
    ASSERT_TRUE(CUrlDefaults::Save(defaults, Settings()));
    StartOn();
    const int before = ModifyTimes(m_document);

    CExchangeAdapter adapter(*m_view, Settings());
    CImportCsv task(&adapter);
    task.m_hStartItem = adapter.ItemOf(Folder(kInbox));
    task.m_nTargetFolderId = kInbox;
    // The CSV columns map in order to address, name and notes.
    task.m_columns = {QStringLiteral("url_address"), QStringLiteral("url_name"), QStringLiteral("url_notes")};
    adapter.BeginImport();
    // The header line is not stored. The quoted field keeps its comma, and the second row, which
    // has only an address, gets a null note. Import returns 1 here; the counter rises by 2 rows
    // plus 1.
    EXPECT_EQ(task.Import("URL,Name,note\r\nhttps://a.example/,\"Alpha, A\",first\r\nhttps://b.example/\r\n"),
              1);
    QString error;
    EXPECT_TRUE(adapter.EndImport(&error)) << qPrintable(error);

    // An empty outcome message means no row was refused.
    EXPECT_EQ(task.GetOutcomeMessage(), QString());
    EXPECT_EQ(Query(m_document,
                    QStringLiteral("select url_name, url_address, ifnull(url_notes, '<null>'), url_level, "
                                   "url_keywords, edit_flag from kt_url where url_type_id = %1 "
                                   "order by url_id")
                        .arg(kInbox)),
              (QStringList{"Alpha, A|https://a.example/|first|0||A", "|https://b.example/|<null>|0||A"}));
    EXPECT_EQ(ModifyTimes(m_document), before + 3);
}

TEST_F(ExchangeCommandsTest, ABatchThatCannotBeCommittedLeavesNoFolderInTheTree)
{
    // A folder named "Doomed" breaks a deferred reference, so the batch holding it fails at COMMIT.
    StartOn(
        {QStringLiteral("create table kt_guard (ref integer references kt_type(type_id) deferrable "
                        "initially deferred)"),
         QStringLiteral("create trigger guard_folder after insert on kt_type when new.type_name = 'Doomed' "
                        "begin insert into kt_guard values (-42); end")});
    // foreign_keys is set per connection, so only the program's own connection enforces the
    // deferred reference.
    CNXDBRecordset pragma(m_view->GetTree().GetConnection());
    ASSERT_TRUE(pragma.Open(QStringLiteral("PRAGMA foreign_keys = ON")));
    m_path = m_dir.FilePath(QStringLiteral("doomed.html"));
    // Kept? holds Doomed, which holds X. All three belong to one batch, so the failed COMMIT loses
    // all of them.
    ASSERT_TRUE(testsupport::WriteFile(m_path, "<DL><p>\n<DT><H3>Kept?</H3>\n<DL><p>\n<DT><H3>Doomed</H3>\n"
                                               "<DL><p>\n<DT><A HREF=\"https://x.example/\">X</A>\n</DL><p>\n"
                                               "</DL><p>\n</DL><p>\n"));
    const int before = ModifyTimes(m_document);

    EXPECT_TRUE(m_commands->ImportNetscape());

    // The tree must not keep nodes for folders whose batch was rolled back.
    EXPECT_TRUE(Names(Folder(kInbox)).isEmpty()) << qPrintable(Names(Folder(kInbox)).join(u','));
    EXPECT_EQ(Query(m_document, QStringLiteral("select count(*) from kt_type where parent_id <> 0")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(Query(m_document,
                    QStringLiteral("select count(*) from kt_url where url_type_id <> %1").arg(kArchive)),
              QStringList{QStringLiteral("0")});
    EXPECT_FALSE(m_view->GetTree().GetConnection()->InTransaction());
    // Only EndImport's own rise survives the lost batch.
    EXPECT_EQ(ModifyTimes(m_document), before + 1) << "only the import itself counts";
    ASSERT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join(u'\n'));
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("could not be saved"))) << qPrintable(m_messages[0]);
}

TEST_F(ExchangeCommandsTest, TheModifyPasswordIsAskedOnceAndACancelledDialogChangesNothing)
{
    // Stores the digest of "secret" as the modify password and requires it.
    StartOn({QStringLiteral("update kt_file set is_need_modpwd = 'Y', modify_pwd = '%1'")
                 .arg(CPasswordDlg::StoredDigest(QStringLiteral("secret")))});
    m_path = m_dir.FilePath(QStringLiteral("bookmarks.html"));
    ASSERT_TRUE(testsupport::WriteFile(m_path, kBrowserFile));
    const int before = ModifyTimes(m_document);

    CPasswordAnswerer answerer;
    QString& answer = answerer.answer;
    const int& asked = answerer.asked;

    // A refused password ends the command before any file dialog.
    EXPECT_FALSE(m_commands->ImportNetscape());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m_asked.isEmpty()) << "a refused password asks for no file";

    answer = QStringLiteral("secret");
    const QString path = m_path;
    m_path.clear(); // the file dialog is cancelled
    // The right password is given but the file dialog returns empty: the password was asked a
    // second time and the file once.
    EXPECT_FALSE(m_commands->ImportNetscape());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(m_asked.size(), 1);
    EXPECT_EQ(ModifyTimes(m_document), before) << "a cancelled dialog runs nothing";

    // The password stays given for the open file: an import with folders and many adds asks
    // nothing more.
    m_path = path;
    // The password is remembered for the open file, so this run asks nothing more.
    EXPECT_TRUE(m_commands->ImportNetscape());
    EXPECT_EQ(asked, 2);
    // Six bookmarks and three folders (nothing is refused here), and the import's own one.
    EXPECT_EQ(Query(m_document, QStringLiteral("select count(*) from kt_url")),
              QStringList{QStringLiteral("8")});
    // Nothing is refused here: 6 bookmarks plus 3 folders plus 1 gives before + 10. The 8 rows in
    // kt_url are these 6 plus Archive's 2.
    EXPECT_EQ(ModifyTimes(m_document), before + 10);
}

TEST_F(ExchangeCommandsTest, AnExportThroughTheAdapterMatchesTheEngineOverTheSameFile)
{
    // Adds a folder "Sub ß" under Archive, a folder with an empty name under it holding a nameless
    // link with a two-line note, and a row marked with edit_flag 'D'.
    StartOn(
        {QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (5002, 'Sub ß', %1)")
             .arg(kArchive),
         QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (5003, '', 5002)"),
         QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id, url_notes) values "
                        "(7002, '', 'https://deep.example/', 5003, 'line one\r\nline two')"),
         QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id, edit_flag) values "
                        "(7003, 'Gone', 'https://gone.example/', 5002, 'D')")});
    Select(kArchive);
    m_path = m_dir.FilePath(QStringLiteral("exported.html"));
    const int before = ModifyTimes(m_document);

    ASSERT_TRUE(m_frame->Commands().IsEnabled(kExportNetscape));
    EXPECT_TRUE(m_frame->Commands().Run(kExportNetscape));
    EXPECT_EQ(m_asked, QStringList{QStringLiteral(
                           "save|Export with Netscape bookmarks|Netscape bookmarks (*.htm *.html)")});
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
    EXPECT_EQ(ModifyTimes(m_document), before) << "an export changes nothing";

    // The engine over the document file itself.
    CDocumentExchangeStore store;
    // A separate store opens the same document file. Its engine output for Archive must match the
    // command's output byte for byte.
    ASSERT_TRUE(store.Open(m_document, nullptr));
    CExportNetscape engine(&store);
    engine.m_hStartItem = store.FindFolder(kArchive);
    engine.m_strPath = m_dir.FilePath(QStringLiteral("engine.html"));
    ASSERT_EQ(engine.Run(), 1);

    const QByteArray exported = testsupport::ReadFile(m_path);
    EXPECT_EQ(exported, testsupport::ReadFile(engine.m_strPath));
    // A folder line as written: the FOLDER attribute followed by two spaces and ADD_DATE "0".
    EXPECT_TRUE(exported.contains("<DT><H3 FOLDER  ADD_DATE=\"0\">Sub ß</H3>\r\n"));
    // The name's <, >, & and " are written as entities.
    EXPECT_TRUE(exported.contains(">Old &lt;one&gt; &amp; &quot;quoted&quot;</A>\r\n"));
    EXPECT_TRUE(exported.contains("https://deep.example/"));
    // The row with edit_flag 'D' is exported too.
    EXPECT_TRUE(exported.contains("https://gone.example/")) << "exports take every row of a folder";
}

} // namespace

namespace {

// After its first commit the disk is full.
class CFillingSink final : public CAdapterSink
{
public:
    // The sink bounds the file's growth right after the first successful commit, so later batches
    // find no room.
    CFillingSink(CExchangeAdapter& adapter, CNXDBConnect& db) : CAdapterSink(adapter), m_db(db) {}

    bool Commit(QString* error) override
    {
        const bool ok = CAdapterSink::Commit(error);
        // commits counts only successful commits, and the limit is set once, on the first.
        if (ok && ++commits == 1) {
            EXPECT_TRUE(testsupport::LimitGrowth(m_db, 2));
        }
        return ok;
    }

    int commits = 0;

private:
    CNXDBConnect& m_db;
};

} // namespace

// The disk fills in the middle of an import: what the import and the program then report (the
// counts, the counter, the folders shown) is what the file holds.
TEST_F(ExchangeCommandsTest, AFullDiskInAnImportReportsWhatTheFileHolds)
{
    // Thirty folders of a hundred links each, every link with a 300-character note, so the file
    // needs room well beyond the limit CFillingSink sets.
    ASSERT_NO_FATAL_FAILURE(StartOn());
    QByteArray html = "<DL><p>\n";
    for (int folder = 0; folder < 30; ++folder) {
        html += "<DT><H3>F" + QByteArray::number(folder) + "</H3>\n<DL><p>\n";
        for (int i = 0; i < 100; ++i)
            html += "<DT><A HREF=\"https://x.example/" + QByteArray::number(folder * 1000 + i) +
                    "\">x</A>\n<DD>" + QByteArray(300, 'n') + "\n";
        html += "</DL><p>\n";
    }
    m_path = m_dir.FilePath(QStringLiteral("big.html"));
    ASSERT_TRUE(testsupport::WriteFile(m_path, html + "</DL><p>\n"));
    const int before = ModifyTimes(m_document);

    CBMDBTree& tree = m_view->GetTree();
    CExchangeAdapter adapter(*m_view, Settings());
    CFillingSink sink(adapter, *tree.GetConnection());
    CImportNetscape task(&sink);
    // A zero interval lets the task commit at every batch it ends, not only after time has passed.
    task.m_nCommitIntervalMs = 0;
    task.m_strPath = m_path;
    task.m_hStartItem = adapter.ItemOf(Folder(kInbox));
    adapter.BeginImport();
    task.Run();
    // Lifts the limit so EndImport can write the counter.
    ASSERT_TRUE(testsupport::LimitGrowth(*tree.GetConnection(), 100000)); // room again, for the counter
    QString error;
    // EndImport still succeeds; the lost batch's failure is reported in the task's outcome
    // message.
    EXPECT_TRUE(adapter.EndImport(&error)) << "the lost batch has ended already, with its message";
    EXPECT_TRUE(task.GetOutcomeMessage().contains(QStringLiteral("could not be saved")))
        << qPrintable(task.GetOutcomeMessage());
    ASSERT_GE(sink.commits, 1);

    // Leaves out Archive's two seed rows.
    const int urls = Query(m_document, QStringLiteral("select count(*) from kt_url where url_id <> 7000 and "
                                                      "url_id <> 7001"))
                         .value(0)
                         .toInt();
    // The 2 subtracted are Inbox and Archive.
    const int folders =
        Query(m_document, QStringLiteral("select count(*) from kt_type")).value(0).toInt() - 2;
    // The first batch (a thousand folders and bookmarks), nothing of the one the disk stopped.
    EXPECT_EQ(urls + folders, 1000);
    // The adapter's counts must equal what the file holds, not what was attempted.
    EXPECT_EQ(adapter.AddedUrls(), urls);
    EXPECT_EQ(adapter.AddedFolders(), folders);
    // Each stored folder and bookmark counts one, plus one for the import.
    EXPECT_EQ(ModifyTimes(m_document), before + folders + urls + 1);
    std::vector<CBMFolderNode*> shown;
    // CollectSubtree includes Inbox itself, hence the -1 below.
    CBMFolderTree::CollectSubtree(Folder(kInbox), shown);
    EXPECT_EQ(int(shown.size()) - 1, folders) << "the tree shows the folders the file holds";
}

namespace {

// What a fake format's task does when it runs.
enum class EFakeRun
{
    Adds,    // adds two bookmarks and ends well
    Fails,   // adds one, then fails
    Cancels, // adds one, then the progress dialog's Cancel is pressed
    NoTask,  // the format's own question is cancelled: no task at all
};

// Adds through the sink into m_nTargetFolderId, then ends as EFakeRun says. The Cancels case needs
// m_pProgressDlg to have been set by the command that runs it.
class CFakeImport final : public CImpExpTask
{
public:
    CFakeImport(IBookmarkSink& sink, EFakeRun run) : m_sink(sink), m_run(run) {}
    int Run() override
    {
        ++runs;
        // Adds runs two adds; every other case runs one.
        const int count = m_run == EFakeRun::Adds ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            QString error;
            EXPECT_TRUE(m_sink.AddUrl(QStringLiteral("Fake %1").arg(i),
                                      QStringLiteral("https://fake.example/%1").arg(i), m_nTargetFolderId,
                                      nullptr, &error))
                << qPrintable(error);
        }
        // Returns 0 after SetFailure; the case table expects one message from it.
        if (m_run == EFakeRun::Fails) {
            SetFailure(QStringLiteral("The fake file is broken."));
            return 0;
        }
        // Clicks Cancel on the modal progress dialog, then Pump lets the click be processed so
        // IsCancelled reflects it.
        if (m_run == EFakeRun::Cancels) {
            if (auto* dialog = qobject_cast<CProgressDlg*>(QApplication::activeModalWidget()))
                dialog->CancelButton()->click();
            m_pProgressDlg->Pump();
            return IsCancelled() ? 0 : 1;
        }
        return 1;
    }
    // Shared by every instance; the table test resets it before each case.
    static inline int runs = 0;

private:
    IBookmarkSink& m_sink;
    EFakeRun m_run;
};

// The format takes the Opera import's id, so registering it puts this fake behind kImportOpera.
// The dialog then shows "Import Opera hotlist" with filter "Opera hotlists (*.adr)".
SExchangeFormat FakeImport(EFakeRun run)
{
    SExchangeFormat format;
    format.id = kImportOpera;
    format.caption = "Import Opera hotlist";
    format.filterName = "Opera hotlists";
    format.filter = "*.adr";
    // NoTask returns no task, which stands for the format's own question being cancelled.
    format.makeTask = [run](SExchangeTaskContext& context) -> std::unique_ptr<CImpExpTask> {
        if (run == EFakeRun::NoTask)
            return nullptr;
        return std::make_unique<CFakeImport>(context.adapter, run);
    };
    return format;
}

TEST_F(ExchangeCommandsTest, AnImportRaisesTheCounterOnceBeyondItsAddsWhateverItsTaskDid)
{
    struct SCase
    {
        const char* name;
        EFakeRun run;
        bool chooserCancelled;
        int added;
        int counterRise;
        int messages;
    };
    // counterRise is the adds plus 1 whenever a task ran, and 0 when none did. For example, "a
    // task that fails" adds 1, so 1 + 1 = 2; "a task that ends well" adds 2, so 3.
    const SCase cases[] = {
        {"the chooser cancelled", EFakeRun::Adds, true, 0, 0, 0},
        {"the format's question cancelled", EFakeRun::NoTask, false, 0, 0, 0},
        {"a task that ends well", EFakeRun::Adds, false, 2, 3, 0},
        {"a task that fails", EFakeRun::Fails, false, 1, 2, 1},
        {"a cancelled task", EFakeRun::Cancels, false, 1, 2, 0},
    };
    ASSERT_NO_FATAL_FAILURE(StartOn());
    const QString source = m_dir.FilePath(QStringLiteral("hotlist.adr"));
    ASSERT_TRUE(testsupport::WriteFile(source, "Opera Hotlist version 2.0\n"));
    auto* list = new CKestroView(nullptr, &Settings());
    m_frame->SetUrlListPane(list);
    CBMDBTree& tree = m_view->GetTree();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case registers its own fake under the same id before running.
        m_commands->RegisterFormat(FakeImport(c.run));
        m_frame->Commands().UpdateAll();
        ASSERT_TRUE(m_frame->Commands().IsEnabled(kImportOpera));
        // Reselected in each case, so rowsBefore is read from a fresh list of Inbox.
        ASSERT_TRUE(list->OnFolderSelected(tree.GetCurFileRef(), kInbox, tree.GetItemPath()));
        m_path = c.chooserCancelled ? QString() : source;
        m_asked.clear();
        m_messages.clear();
        CFakeImport::runs = 0;
        const int before = ModifyTimes(m_document);
        const int rowsBefore = list->GetModel().rowCount();

        m_frame->Commands().Run(kImportOpera);

        // The file dialog is asked in every case, including the one where it is cancelled.
        EXPECT_EQ(m_asked, QStringList{QStringLiteral("open|Import Opera hotlist|Opera hotlists (*.adr)")});
        // The task runs only when a file was chosen and makeTask gave one.
        EXPECT_EQ(CFakeImport::runs, c.run == EFakeRun::NoTask || c.chooserCancelled ? 0 : 1);
        EXPECT_EQ(ModifyTimes(m_document), before + c.counterRise);
        EXPECT_EQ(m_messages.size(), c.messages) << qPrintable(m_messages.join(u'\n'));
        // The list shows what the import added, and both views paint again.
        EXPECT_EQ(list->GetModel().rowCount(), rowsBefore + c.added);
        // Painting must come back on in every outcome, including a cancel or a failure.
        EXPECT_TRUE(m_view->updatesEnabled());
        EXPECT_TRUE(list->updatesEnabled());
    }
}

TEST_F(ExchangeCommandsTest, TheChooserRefusesAPathThatNamesNothingUsable)
{
    const QString file = m_dir.FilePath(QStringLiteral("present.html"));
    ASSERT_TRUE(testsupport::WriteFile(file, "x"));
    struct SCase
    {
        QString path;
        bool exportMode;
        bool folder;
        const char* refusal; // nullptr: taken
    };
    // Directory mode wants an existing directory: an existing file is refused as not existing.
    // Export file mode refuses a file in a missing directory and refuses a directory. Import file
    // mode refuses a missing file. Spaces alone count as an empty path.
    const SCase cases[] = {
        {QString(), true, true, "Please enter a directory."},
        {QStringLiteral("   "), true, false, "Please enter a file name."},
        {QString(), false, false, "Please enter a file name."},
        {m_dir.FilePath(QStringLiteral("missing")), true, true, "does not exist"},
        {m_dir.FilePath(QStringLiteral("missing/out.html")), true, false, "does not exist"},
        {m_dir.FilePath(QStringLiteral("missing.html")), false, false, "does not exist"},
        {m_dir.Path(), true, false, "is a directory"},
        {file, true, true, "does not exist"},
        {m_dir.FilePath(QStringLiteral("new.html")), true, false, nullptr},
        {file, false, false, nullptr},
        {m_dir.Path(), true, true, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        // Returns an empty string when the path is taken, or the refusal text otherwise.
        const QString refusal = CSelDirDlg::CheckPath(c.path, c.exportMode, c.folder);
        if (c.refusal)
            EXPECT_TRUE(refusal.contains(QLatin1String(c.refusal))) << qPrintable(refusal);
        else
            EXPECT_TRUE(refusal.isEmpty()) << qPrintable(refusal);
    }

    // The dialog itself: OK with an empty path says why and stays open; a good one closes it.
    CSelDirDlg chooser;
    // This caption puts the dialog in directory mode: a destination label and no
    // include-subdirectories box.
    chooser.SetCaptionText(QStringLiteral("Export with HTML file"));
    chooser.show();
    EXPECT_EQ(chooser.Label()->text(), QStringLiteral("&Destination directory:"));
    EXPECT_FALSE(chooser.IncludeSubdirBox()->isVisible());
    // OK with an empty path shows the refusal and leaves the dialog open.
    chooser.OkButton()->click();
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Please enter a directory.")});
    EXPECT_TRUE(chooser.isVisible());
    chooser.PathEdit()->setText(m_dir.Path());
    // A real directory is accepted: the dialog closes with Accepted and keeps the path in
    // m_strPath.
    chooser.OkButton()->click();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.m_strPath, m_dir.Path());
}

// Typed addresses from a list instead of the registry.
class CListedTypedUrls final : public ITypedUrlSource
{
public:
    // Gives the list back unchanged, so empty entries and duplicates reach the import as written.
    explicit CListedTypedUrls(QStringList urls) : m_urls(std::move(urls)) {}
    QStringList GetTypedUrls() const override { return m_urls; }

private:
    QStringList m_urls;
};

TEST_F(ExchangeCommandsTest, TypedAddressesBecomeBookmarksNamedByThemselves)
{
    ASSERT_NO_FATAL_FAILURE(StartOn());
    const QString longAddress = QStringLiteral("https://long.example/") + QString(300, u'x');
    // Includes an empty entry, a duplicate, an address without a scheme and one over 300
    // characters long.
    const QStringList typed = {QStringLiteral("https://b.example/"),    QString(),
                               QStringLiteral("https://a.example/"),    QStringLiteral("https://b.example/"),
                               QStringLiteral("www.no-scheme.example"), longAddress};
    m_commands->SetTypedUrlSource(std::make_unique<CListedTypedUrls>(typed));
    const int before = ModifyTimes(m_document);
    ASSERT_TRUE(m_frame->Commands().IsEnabled(kImportIEHistory));
    EXPECT_TRUE(m_frame->Commands().Run(kImportIEHistory));

    // The empty entry is dropped. The duplicate is kept, order is kept, and each name equals its
    // address.
    EXPECT_EQ(Query(m_document, QStringLiteral("select url_name = url_address, url_address from kt_url where "
                                               "url_type_id = %1 order by url_id")
                                    .arg(kInbox)),
              (QStringList{"1|https://b.example/", "1|https://a.example/", "1|https://b.example/",
                           "1|www.no-scheme.example", "1|" + longAddress}));
    // 5 bookmarks plus 1 for the import.
    EXPECT_EQ(ModifyTimes(m_document), before + 6) << "each bookmark and the import";
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));

    // The registry's key, which no browser writes here, gives nothing and still counts the import.
    m_commands->SetTypedUrlSource(std::make_unique<CRegistryTypedUrls>());
    // The registry source finds no values, so nothing is added and the counter still rises by one.
    EXPECT_TRUE(m_frame->Commands().Run(kImportIEHistory));
    EXPECT_EQ(ModifyTimes(m_document), before + 7);
}

// The entries of a menu: texts, "-" for a separator, and "(off)" after a disabled one.
QStringList Entries(const QMenu* menu)
{
    // A disabled action gets " (off)", so comparing with a plain list also checks that every entry
    // is enabled.
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << (action->isSeparator()
                        ? QStringLiteral("-")
                        : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return entries;
}

TEST_F(ExchangeCommandsTest, TheMenusHoldEveryFormatWithSeparatorsAndOnlyTheBuiltOnesRun)
{
    ASSERT_NO_FATAL_FAILURE(StartOn());
    // Expected entries in order, with "-" for each separator.
    const QStringList imports = {
        "&Kestro File...",    "-", "&Internet Explorer...", "&Netscape Navigator...",  "&Opera Hotlist...",
        "&Mosaic Hotlist...", "-", "&HTML File...",         "&CSV(Delimited) File...", "-",
        "IE Hi&story"};
    const QStringList exports = {
        "&HTML File...",         "CHM &File...",           "&CSV(Delimited) File...", "-",
        "&Internet Explorer...", "&Netscape Navigator...", "&Opera Hotlist(&O)...",   "&Mosaic Hotlist ..."};
    // Finds an action by its exact text that carries a submenu, or returns null.
    const auto submenu = [](const QList<QAction*>& actions, const QString& text) -> QMenu* {
        for (QAction* action : actions) {
            if (action->text() == text && action->menu())
                return action->menu();
        }
        return nullptr;
    };
    m_frame->Commands().UpdateAll();
    QMenu* file = submenu(m_frame->menuBar()->actions(), QStringLiteral("&File"));
    ASSERT_NE(file, nullptr);
    const std::unique_ptr<QMenu> context = m_view->BuildContextMenu(Folder(kInbox));
    ASSERT_NE(context, nullptr);
    // The File menu and the folder context menu must hold the same two submenus.
    for (const QMenu* menu : {static_cast<const QMenu*>(file), static_cast<const QMenu*>(context.get())}) {
        QMenu* importMenu = submenu(menu->actions(), QStringLiteral("&Import Bookmarks"));
        QMenu* exportMenu = submenu(menu->actions(), QStringLiteral("&Export Bookmarks"));
        ASSERT_NE(importMenu, nullptr);
        ASSERT_NE(exportMenu, nullptr);
        EXPECT_EQ(Entries(importMenu), imports);
        EXPECT_EQ(Entries(exportMenu), exports);
    }
}

TEST_F(ExchangeCommandsTest, AnotherDocumentLandsInTheTreeAfterItsOpenPasswordAndNeverItself)
{
    ASSERT_NO_FATAL_FAILURE(StartOn());
    // Another document with a folder Work, a folder Deep inside it holding one link, and an open
    // password of "secret".
    m_path = MakeDocument(QStringLiteral("other.kt"));
    for (const QString& statement :
         {QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (10, 'Work', 0)"),
          QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (11, 'Deep', 10)"),
          QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id) values "
                         "(1, 'Site', 'https://site.example/', 11)"),
          QStringLiteral("update kt_file set is_need_openpwd = 'Y', open_pwd = '%1'")
              .arg(CPasswordDlg::StoredDigest(QStringLiteral("secret")))})
        Query(m_path, statement);
    const int before = ModifyTimes(m_document);

    CPasswordAnswerer answerer;
    QString& answer = answerer.answer;
    const int& asked = answerer.asked;

    ASSERT_TRUE(m_frame->Commands().IsEnabled(kImportKestro));
    // With the password refused the command still returns true, but nothing is copied.
    EXPECT_TRUE(m_frame->Commands().Run(kImportKestro));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Names(Folder(kInbox)).isEmpty()) << "a refused password copies nothing";

    answer = QStringLiteral("secret");
    // The copy keeps the source's nesting: Work under Inbox, Deep under Work, and Site in Deep.
    EXPECT_TRUE(m_frame->Commands().Run(kImportKestro));
    EXPECT_EQ(asked, 2);
    // Each run asked for one file with the same caption and filter.
    EXPECT_EQ(m_asked, QStringList(2, QStringLiteral("open|Kestro file|Kestro files (*.kt)")));
    ASSERT_EQ(Names(Folder(kInbox)), QStringList{QStringLiteral("Work")});
    EXPECT_EQ(Names(Folder(kInbox)->children.front().get()), QStringList{QStringLiteral("Deep")});
    EXPECT_EQ(Query(m_document, QStringLiteral("select u.url_name from kt_url u join kt_type t on "
                                               "t.type_id = u.url_type_id where t.type_name = 'Deep'")),
              QStringList{QStringLiteral("Site")});
    // The copy writes its rows as they are: the import itself counts one, and the refused run
    // counted its one too.
    EXPECT_EQ(ModifyTimes(m_document), before + 2);
    // Alongside the counter, which rose only by 2, one for each run.
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));

    // The open document itself, under a link, is refused with a message.
    m_path = m_dir.FilePath(QStringLiteral("link.kt"));
    ASSERT_TRUE(QFile::link(m_document, m_path));
    EXPECT_TRUE(m_frame->Commands().Run(kImportKestro));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("is the file being imported into")))
        << qPrintable(m_messages[0]);
    // Still the 2 seeds plus Site: the refused run wrote nothing.
    EXPECT_EQ(Query(m_document, QStringLiteral("select count(*) from kt_url")),
              QStringList{QStringLiteral("3")});
}

TEST_F(ExchangeCommandsTest, HotlistAndCsvCommandsRunTheirEnginesAndTheFieldDialogComesFirst)
{
    ASSERT_NO_FATAL_FAILURE(StartOn());
    Select(kArchive);
    struct SCase
    {
        int exportId, importId;
        const char* file;
        const char* filter;
    };
    // Each case exports Archive to a hotlist file and imports it back into Inbox.
    const SCase cases[] = {{kExportOpera, kImportOpera, "out.adr", "Opera hotlists (*.adr)"},
                           {kExportMosaic, kImportMosaic, "out.hot", "Mosaic hotlists (*.hot)"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        Select(kArchive);
        m_path = m_dir.FilePath(QString::fromLatin1(c.file));
        m_asked.clear();
        ASSERT_TRUE(m_frame->Commands().IsEnabled(c.exportId));
        EXPECT_TRUE(m_frame->Commands().Run(c.exportId));
        EXPECT_TRUE(QFile::exists(m_path));
        Select(kInbox);
        // Each import re-creates Archive under Inbox. The Opera round trip stores no row for Vide,
        // with its empty address, while the Mosaic one does. That gives Old (Opera), Old (Mosaic)
        // and Vide (Mosaic) in url_id order.
        EXPECT_TRUE(m_frame->Commands().Run(c.importId));
        // The export and then the import each asked for one file.
        EXPECT_EQ(m_asked.size(), 2);
        EXPECT_TRUE(m_asked.value(1).startsWith(QStringLiteral("open|Import ")));
        EXPECT_TRUE(m_asked.value(1).endsWith(QLatin1String(c.filter))) << qPrintable(m_asked.value(1));
    }
    // Each import brought Archive back under Inbox: the hotlist writes no row without an address,
    // the Mosaic one keeps it.
    EXPECT_EQ(
        Query(m_document, QStringLiteral("select t.type_name, u.url_name from kt_url u join kt_type t on "
                                         "t.type_id = u.url_type_id where t.parent_id = %1 order by u.url_id")
                              .arg(kInbox)),
        (QStringList{"Archive|Old <one> & \"quoted\"", "Archive|Old <one> & \"quoted\"", "Archive|Vide"}));

    // The CSV commands ask for their fields after the file; a cancelled field dialog runs nothing.
    const auto answerFields = [](bool accept) {
        // Fires once the field dialog's modal loop runs, checks its first two fields, then accepts
        // or cancels it.
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<CCsvFieldDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->FieldList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
            dialog->FieldList()->topLevelItem(1)->setCheckState(0, Qt::Checked);
            accept ? dialog->accept() : dialog->reject();
        });
    };
    Select(kArchive);
    m_path = m_dir.FilePath(QStringLiteral("out.csv"));
    answerFields(true);
    // The first two fields give the "Name,URL" header. The quotes inside the name are doubled and
    // the whole field is quoted, and Vide ends with an empty URL.
    EXPECT_TRUE(m_frame->Commands().Run(kExportCsv));
    EXPECT_EQ(
        testsupport::ReadFile(m_path),
        QByteArray("Name,URL\r\n\"Old <one> & \"\"quoted\"\"\",https://old.example/?a=1&b=2\r\nVide,\r\n"));
    Select(kInbox);
    const int before = ModifyTimes(m_document);
    answerFields(false);
    // The field dialog is cancelled after the file was chosen: the command returns false and the
    // counter does not move.
    EXPECT_FALSE(m_commands->Run(kImportCsv));
    EXPECT_EQ(ModifyTimes(m_document), before);
    answerFields(true);
    EXPECT_TRUE(m_frame->Commands().Run(kImportCsv));
    EXPECT_EQ(
        Query(m_document, QStringLiteral("select url_name, url_address from kt_url where url_type_id = %1 "
                                         "order by url_id")
                              .arg(kInbox)),
        (QStringList{"Old <one> & \"quoted\"|https://old.example/?a=1&b=2", "Vide|"}));
    // 2 rows plus 1 for the import.
    EXPECT_EQ(ModifyTimes(m_document), before + 3);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}

// Records when the file's other users are asked to let go, and what the file held then.
class CRecordingFileUsers final : public IDBFileUsers
{
public:
    void OnFileOpened(const QString&, CNXDBConnect&) override {}
    // Counts kt_url at the moment of release, so the test can tell whether compaction had already
    // dropped rows.
    void ReleaseFile(const QString& path) override
    {
        released << path;
        rowsThen = Query(path, QStringLiteral("select count(*) from kt_url")).value(0).toInt();
    }
    QStringList released;
    int rowsThen = -1;
};

TEST_F(ExchangeCommandsTest, CompressFileLetsTheCheckGoFirstAndGoesOnWithTheNewFile)
{
    // Adds a row marked with edit_flag 'D' to Archive; compaction drops it.
    ASSERT_NO_FATAL_FAILURE(
        StartOn({QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id, "
                                "edit_flag) values (7005, 'Gone', 'https://gone.example/', %1, 'D')")
                     .arg(kArchive)}));
    CBMDBTree& tree = m_view->GetTree();
    CRecordingFileUsers users;
    // The tree calls this object when it must let go of the file.
    tree.SetFileUsers(&users);
    const int before = ModifyTimes(m_document);

    ASSERT_TRUE(m_frame->Commands().IsEnabled(kCompressFile));
    EXPECT_TRUE(m_frame->Commands().Run(kCompressFile));
    tree.SetFileUsers(nullptr);

    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
    EXPECT_EQ(users.released, QStringList{tree.GetCurFilePath()});
    // Three rows were still there, so release came before the copy that drops the 'D' row.
    EXPECT_EQ(users.rowsThen, 3) << "the check let go before anything was copied";
    EXPECT_EQ(Query(m_document, QStringLiteral("select url_id from kt_url order by url_id")),
              (QStringList{"7000", "7001"}));
    // Compaction leaves the counter as it was.
    EXPECT_EQ(ModifyTimes(m_document), before) << "a compaction is no change";

    // The program goes on with the new file: what it writes now is in the file at the path.
    ASSERT_TRUE(tree.GetConnection()->IsOpen());
    // After compaction the program's file must still be writable, and a later import must reach
    // the file at the same path.
    EXPECT_FALSE(m_view->GetGuards().CheckReadOnly());
    m_frame->Commands().UpdateAll();
    m_path = m_dir.FilePath(QStringLiteral("bookmarks.html"));
    ASSERT_TRUE(testsupport::WriteFile(m_path, kBrowserFile));
    EXPECT_TRUE(m_commands->ImportNetscape());
    // 2 seeds plus the 6 links of kBrowserFile, with the file's integrity check passing.
    EXPECT_EQ(Query(m_document, QStringLiteral("select count(*) from kt_url")), QStringList{"8"});
    EXPECT_EQ(testsupport::IntegrityCheck(m_document), QStringList{QStringLiteral("ok")});
}

TEST_F(ExchangeCommandsTest, TheDirectoryExportsWriteTheFolderAndTheShortcutsComeBack)
{
    ASSERT_NO_FATAL_FAILURE(StartOn());
    Select(kArchive);
    // The answer to the question whether to open the compiled help file.
    m_answer = QMessageBox::No; // the compiled file is not opened
    struct SCase
    {
        int command;
        const char* directory;
        const char* file;
    };
    // The shortcut name has each of <, > and " replaced by "_". HTML writes index.htm and CHM
    // writes a file named after the folder.
    const QList<SCase> cases = {{kExportIE, "shortcuts", "Old _one_ & _quoted_.url"},
                                {kExportHtml, "pages", "index.htm"},
                                {kExportChm, "help", "Archive.chm"}};
    for (const SCase& c : cases) {
        m_path = m_dir.FilePath(QLatin1String(c.directory));
        ASSERT_TRUE(QDir().mkpath(m_path));
        ASSERT_TRUE(m_frame->Commands().IsEnabled(c.command)) << c.directory;
        EXPECT_TRUE(m_frame->Commands().Run(c.command));
        EXPECT_TRUE(QFileInfo(m_path + u'/' + QLatin1String(c.file)).isFile()) << c.file;
    }
    // The only message is the CHM command's report that the file was created.
    EXPECT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join(u'\n'));
    EXPECT_TRUE(m_messages.value(0).contains(QStringLiteral("Archive.chm has been created")));

    // Read back into Inbox, gated and counted like every import.
    Select(kInbox);
    // Taken before the shortcuts are read back from the IE export's directory.
    const int before = ModifyTimes(m_document);
    m_path = m_dir.FilePath(QStringLiteral("shortcuts"));
    // Shortcuts read from a directory go straight into Inbox, with no folder made for them.
    EXPECT_TRUE(m_frame->Commands().Run(kImportIE));
    EXPECT_EQ(
        Query(m_document,
              QStringLiteral("select url_name, url_address from kt_url where url_type_id = %1").arg(kInbox)),
        QStringList{"Old _one_ & _quoted_|https://old.example/?a=1&b=2"});
    // 1 bookmark plus 1 for the import.
    EXPECT_EQ(ModifyTimes(m_document), before + 2);
}

} // namespace

namespace {

// The links of a page, all checked, as the HTML link import lists them.
class CCheckedLinks final : public CLinkListDlg
{
public:
    // Fills the list with long names so the rows need room, then selects them all. LoadRows is
    // overridden empty, so no page is read.
    CCheckedLinks(IBookmarkSink& sink, int rows) : CLinkListDlg(sink, QStringLiteral("Links"), IDC_LIST)
    {
        for (int i = 0; i < rows; ++i)
            AddRow(QStringLiteral("%1 %2").arg(i).arg(QString(200, u'n')),
                   QStringLiteral("https://links.example/%1").arg(i));
        SelectAll();
    }

protected:
    void LoadRows() override {}
};

// The number an outcome message gives for what was not added: "3 folders were not added", or
// "(3 of 9: ..." after the links of a page.
int NotAdded(const QString& message, const QString& what)
{
    // With what empty it matches "(N of "; otherwise "N what" with an optional s, then a "w" as in
    // "were" or "was". For example, "1 folder was not added" with "folder" gives 1. No match gives
    // 0.
    const QRegularExpression told(what.isEmpty() ? QStringLiteral("\\((\\d+) of ")
                                                 : QStringLiteral("(\\d+) %1s? w").arg(what));
    const QRegularExpressionMatch match = told.match(message);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

// A target that runs out of pages in the middle of an import, for every format: what the outcome
// says was not added is what the file lacks, and the counter follows what the file holds.
TEST_F(ExchangeCommandsTest, AFullFileTellsExactlyWhatItLacksForEveryFormat)
{
    ASSERT_NO_FATAL_FAILURE(StartOn());
    constexpr int kFolders = 3;
    constexpr int kPerFolder = 1000;
    // The names and addresses shared by every source, so each format carries the same 3000 links.
    const auto name = [](int i) { return QStringLiteral("%1 %2").arg(i).arg(QString(200, u'n')); };
    const auto address = [](int i) { return QStringLiteral("https://x.example/%1").arg(i); };
    QByteArray netscape = "<DL><p>\n", opera = "Opera Hotlist version 2.0\n\n", mosaic, csv;
    // A document with the same folders and links, used for the Kestro format.
    const QString source = MakeDocument(QStringLiteral("source.kt"));
    // The typed addresses go into the program's own registry, here in a config folder of the test.
    const CScopedEnv config("XDG_CONFIG_HOME", m_dir.FilePath(QStringLiteral("typed-config")).toUtf8());
    // Builds the typed-address values in memory and writes them as one hive further below.
    CRegistryTree typed;
    const QString favorites = m_dir.FilePath(QStringLiteral("favorites"));
    // Each pass adds one folder and its thousand links to every source at once.
    for (int f = 0; f < kFolders; ++f) {
        const QByteArray folder = "F" + QByteArray::number(f);
        ASSERT_TRUE(QDir().mkpath(favorites + u'/' + QLatin1String(folder)));
        netscape += "<DT><H3>" + folder + "</H3>\n<DL><p>\n";
        opera += "#FOLDER\n\tNAME=" + folder + "\n\n";
        mosaic += "[User Menu" + QByteArray::number(f) + "]\nMenu_Name=" + folder + "\nMenu_Type=TOPLEVEL\n";
        // Folder ids 1 to 3, matching the 1 + i / kPerFolder that the link insert below uses.
        Query(source,
              QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, '%2', 0)")
                  .arg(f + 1)
                  .arg(QString::fromLatin1(folder)));
        for (int i = f * kPerFolder; i < (f + 1) * kPerFolder; ++i) {
            const QByteArray n = name(i).toUtf8(), a = address(i).toUtf8();
            netscape += "<DT><A HREF=\"" + a + "\">" + n + "</A>\n";
            opera += "#URL\n\tNAME=" + n + "\n\tURL=" + a + "\n\n";
            mosaic += "Item" + QByteArray::number(i - f * kPerFolder) + "=" + n + "," + a +
                      ",03-Mar-065 14:05:09\n";
            csv += a + "," + n + "\r\n";
            SRegValue value;
            value.type = ERegType::String;
            // Each typed address is the link's address with "/" and 200 characters appended, so
            // its rows need room.
            value.text = address(i) + u'/' + QString(200, u'n');
            typed.SetValue(QLatin1String(CRegistryTypedUrls::kKey), QString::number(i), value);
            ASSERT_TRUE(testsupport::WriteFile(
                QStringLiteral("%1/%2/%3.url").arg(favorites, QLatin1String(folder), name(i)),
                "[InternetShortcut]\r\nURL=" + a + "\r\n"));
        }
        netscape += "</DL><p>\n";
        opera += "-\n\n";
    }
    // A recursive CTE inserts links 0 to 2999 into folders 1 to 3, named as name(i) names them.
    Query(source, QStringLiteral(
                      "insert into kt_url (url_id, url_name, url_address, url_type_id) with recursive "
                      "n(i) as (select 0 union all select i + 1 from n where i < %1) select 1 + i, i || ' ' "
                      "|| printf('%.200c', 'n'), 'https://x.example/' || i, 1 + i / %2 from n")
                      .arg(kFolders * kPerFolder - 1)
                      .arg(kPerFolder));
    // Writes a source file, checks the write, and returns its path.
    const auto write = [this](const char* file, const QByteArray& bytes) {
        const QString path = m_dir.FilePath(QString::fromLatin1(file));
        EXPECT_TRUE(testsupport::WriteFile(path, bytes));
        return path;
    };
    const QString netscapeFile = write("big.html", netscape + "</DL><p>\n");
    const QString operaFile = write("big.adr", opera);
    const QString mosaicFile = write("big.hot", mosaic);
    // One write of the hive: a value at a time would rewrite the file each time.
    const QString hive = CFileRegistry().HivePath(HKEY_CURRENT_USER);
    // The hive's directory may not exist yet under the test's config folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(hive).path()));
    ASSERT_TRUE(testsupport::WriteFile(hive, typed.Serialize()));
    // The source must read back all 3000 values before any run.
    ASSERT_EQ(CRegistryTypedUrls().GetTypedUrls().size(), kFolders * kPerFolder);

    enum class EFormat
    {
        Netscape,
        Opera,
        Mosaic,
        Csv,
        Kestro,
        Links,
        Typed,
        Favorites
    };
    // The program's own connection, which LimitGrowth bounds and page_count measures.
    CNXDBConnect& db = *m_view->GetTree().GetConnection();
    // Counts a table's rows over a separate query.
    const auto rows = [this](const char* table) {
        return Query(m_document, QStringLiteral("select count(*) from %1").arg(QLatin1String(table)))
            .value(0)
            .toInt();
    };
    // The program's file size in pages.
    const auto pages = [&db] {
        CNXDBRecordset rs(&db);
        int count = 0;
        EXPECT_TRUE(rs.Open(QStringLiteral("PRAGMA page_count")) &&
                    rs.GetFieldInt(QStringLiteral("page_count"), count));
        return count;
    };
    for (const EFormat format : {EFormat::Netscape, EFormat::Opera, EFormat::Mosaic, EFormat::Csv,
                                 EFormat::Kestro, EFormat::Links, EFormat::Typed, EFormat::Favorites}) {
        SCOPED_TRACE(int(format));
        // Runs the import into Inbox; the message it ends with.
        const auto import = [&] {
            // A fresh adapter for each run, so its counts and batches start at zero.
            CExchangeAdapter adapter(*m_view, Settings());
            const TFolderItem inbox = adapter.ItemOf(Folder(kInbox));
            std::unique_ptr<CImpExpTask> task;
            // Links and Typed build no task here; they are run in their own ways below.
            switch (format) {
            case EFormat::Netscape:
                task = std::make_unique<CImportNetscape>(&adapter);
                task->m_strPath = netscapeFile;
                break;
            case EFormat::Opera:
                task = std::make_unique<CImportOpera>(&adapter);
                task->m_strPath = operaFile;
                break;
            case EFormat::Mosaic:
                task = std::make_unique<CImportMosaic>(&adapter);
                task->m_strPath = mosaicFile;
                break;
            case EFormat::Csv: {
                auto csvTask = std::make_unique<CImportCsv>(&adapter);
                csvTask->m_columns = {QStringLiteral("url_address"), QStringLiteral("url_name")};
                task = std::move(csvTask);
                break;
            }
            case EFormat::Kestro:
                task = std::make_unique<CImportDocFile>(&adapter);
                task->m_strPath = source;
                break;
            case EFormat::Favorites: {
                auto favoritesTask = std::make_unique<CImportIE>(&adapter, favorites);
                favoritesTask->m_nIncludeSubdir = 1;
                task = std::move(favoritesTask);
                break;
            }
            case EFormat::Links:
            case EFormat::Typed:
                break;
            }
            QString message;
            if (format == EFormat::Typed) {
                // The command itself, which ends its import on the bounded file.
                m_messages.clear();
                // The command begins and ends its own import, so only the limit is lifted
                // afterwards.
                EXPECT_TRUE(m_frame->Commands().Run(kImportIEHistory));
                message = m_messages.join(u'\n');
                EXPECT_TRUE(testsupport::LimitGrowth(db, 1000000));
                return message;
            }
            adapter.BeginImport();
            if (format == EFormat::Links) {
                m_messages.clear();
                // Accepting the dialog adds every selected row through the adapter, and its
                // outcome comes back as a message.
                CCheckedLinks links(adapter, kFolders * kPerFolder);
                links.m_nTargetFolderId = kInbox;
                links.accept();
                message = m_messages.join(u'\n');
            } else {
                task->m_hStartItem = inbox;
                task->m_nTargetFolderId = kInbox;
                // Zero makes the task commit at every batch, so a full file is met partway
                // through.
                task->m_nCommitIntervalMs = 0;
                if (format == EFormat::Csv)
                    static_cast<CImportCsv&>(*task).Import(csv);
                else
                    task->Run();
                message = task->GetOutcomeMessage();
            }
            // Room again for what the end of an import writes.
            EXPECT_TRUE(testsupport::LimitGrowth(db, 1000000));
            // EndImport's own result is not checked here; the counter is checked after the run
            // instead.
            QString error;
            adapter.EndImport(&error);
            return message;
        };

        // Unbounded, the whole source lands.
        const int foldersBefore = rows("kt_type"), urlsBefore = rows("kt_url"), pagesBefore = pages();
        EXPECT_EQ(import(), QString());
        // The unbounded run measures what a whole import adds. The folder count differs by format,
        // and all 3000 links must land.
        const int allFolders = rows("kt_type") - foldersBefore, allUrls = rows("kt_url") - urlsBefore;
        ASSERT_EQ(allUrls, kFolders * kPerFolder);

        // With room for about half of it.
        const int folders = rows("kt_type"), urls = rows("kt_url"), counter = ModifyTimes(m_document);
        // Allows about half of the pages the unbounded run added, so the second run fills the file
        // partway through.
        ASSERT_TRUE(testsupport::LimitGrowth(db, (pages() - pagesBefore) / 2));
        const QString message = import();
        // What this bounded run stored, measured from the rows present before it.
        const int storedFolders = rows("kt_type") - folders, storedUrls = rows("kt_url") - urls;
        EXPECT_LT(storedUrls, allUrls) << "the file was full before the end";
        // SQLite's own reason, not only that the transaction is gone.
        EXPECT_TRUE(message.contains(QStringLiteral("database or disk is full"))) << qPrintable(message);
        // The message must carry the database's own reason rather than a report that the
        // transaction ended.
        EXPECT_FALSE(message.contains(QStringLiteral("ended the transaction"))) << qPrintable(message);
        // The Links dialog words its count as "(N of", so it is read with an empty what.
        EXPECT_EQ(NotAdded(message, format == EFormat::Links ? QString() : QStringLiteral("bookmark")),
                  allUrls - storedUrls)
            << qPrintable(message);
        // Links adds no folders, so its folder count is not checked.
        if (format != EFormat::Links) {
            EXPECT_EQ(NotAdded(message, QStringLiteral("folder")), allFolders - storedFolders)
                << qPrintable(message);
        }
        // Each row counts one but a copied document's, and the import itself one.
        EXPECT_EQ(ModifyTimes(m_document),
                  counter + 1 + (format == EFormat::Kestro ? 0 : storedFolders + storedUrls));
    }
}

// Made read-only from outside while it is open, the file is looked at again when a command that
// would change it starts: compact and import refuse, and the file stays as it is.
TEST_F(ExchangeCommandsTest, AFileMadeReadOnlyWhileOpenIsNeitherCompactedNorImportedInto)
{
    // Each pass first makes the file writable so the command is enabled, then takes write access
    // away behind the program's back.
    StartOn();
    m_path = m_dir.FilePath(QStringLiteral("links.html"));
    ASSERT_TRUE(testsupport::WriteFile(m_path,
                                       "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                                       "    <DT><A HREF=\"https://one.example/\">One</A>\n</DL><p>\n"));
    for (const int command : {kCompressFile, kImportNetscape}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(::chmod(QFile::encodeName(m_document).constData(), 0644), 0);
        // Makes the guards look at the file's mode again, so the command starts out enabled.
        m_view->GetGuards().RefreshReadOnly();
        m_frame->Commands().UpdateAll();
        ASSERT_TRUE(m_frame->Commands().IsEnabled(command));
        ASSERT_EQ(::chmod(QFile::encodeName(m_document).constData(), 0444), 0);
        struct stat before = {};
        // The inode is noted so the check after the run can tell whether compaction replaced the
        // file.
        ASSERT_EQ(::stat(QFile::encodeName(m_document).constData(), &before), 0);
        m_messages.clear();
        m_frame->Commands().Run(command);
        ASSERT_EQ(m_messages.size(), 1);
        // The command must look at the file again as it starts, refuse with the read-only text,
        // and change nothing.
        EXPECT_EQ(m_messages.front(), kestro::FileReadOnlyText());
        struct stat after = {};
        ASSERT_EQ(::stat(QFile::encodeName(m_document).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
        EXPECT_EQ(Query(m_document, QStringLiteral("select count(*) from kt_url")), QStringList{"2"});
    }
    // The document is made writable again once both commands have been tried.
    ASSERT_EQ(::chmod(QFile::encodeName(m_document).constData(), 0644), 0);
}
