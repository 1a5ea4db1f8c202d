/*
 * Tests for the bookmark commands of CUrlCommands run on a real document file, for the clipboard
 * text and HTML builders, for the Qt user side CUrlListUi, and for the list view that hands its
 * commands to them. CFakeListHost stands in for the folder tree: it gives the current file and
 * folder, answers the modify-password gate and records each counter rise with the file's path.
 * CFakeListUi answers questions, the folder chooser, the property sheet and the status dialog from
 * preset fields and records what was shown. SetUp opens a.kt on m_db with folders 1 and 2,
 * bookmarks 10, 11 and 12 in folder 1 and 20 in folder 2. Scalar and Count read through a separate
 * connection and so see only committed data. CommitsDuring counts commits on m_db to check that
 * each multi-row command commits once.
 */
#include "store/UrlCommands.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/util/BMClipboard.h"
#include "foundation/util/MessageBox.h"
#include "foundation/util/UrlDataSource.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "store/KestroView.h"
#include "store/UrlClipboardText.h"
#include "store/UrlListUi.h"
#include "store/UrlStore.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/DocumentChecks.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

#include <sqlite3.h>

#include <optional>
#include <set>

namespace {

// The folder tree as the commands see it: a connection on a real file; the gate's answers and
// the counter are recorded.
class CFakeListHost final : public IUrlListHost
{
public:
    SFileRef GetCurFile() override { return current; }
    int GetCurFolderId() override { return folder; }
    QString GetCurItemPath() override { return itemPath; }
    bool CheckModifyPassword(const SFileRef&) override
    {
        // Counts every gate question so tests can check whether a command asked before writing, or
        // asked nothing.
        ++gateAsked;
        return gateOpen;
    }
    // The counter of the file, by its path (empty once its connection is closed).
    void IncrementModifyTimes(int k, const SFileRef& file) override
    {
        const auto connection = file.Lock();
        // The path rather than the file id is recorded, so a test can tell which file was counted
        // even when the host's current file changes during a command.
        counter << qMakePair(k, connection ? connection->GetPath() : QString());
    }
    // What the file already counted itself, by its path.
    void CountModifyTimes(int k, const SFileRef& file) override
    {
        const auto connection = file.Lock();
        // Kept apart from counter: tests tell a rise the command did itself from one it only
        // reported.
        counted << qMakePair(k, connection ? connection->GetPath() : QString());
    }

    // Adds up the recorded rises: {{1, path}, {1, path}} gives 2, for tests that check the total
    // rather than how it was split.
    int CounterSum() const
    {
        int sum = 0;
        for (const auto& step : counter)
            sum += step.first;
        return sum;
    }

    SFileRef current;
    int folder = 1;
    QString itemPath = QStringLiteral("a.kt\\News\\");
    bool gateOpen = true;
    int gateAsked = 0;
    QList<QPair<int, QString>> counter;
    QList<QPair<int, QString>> counted;
};

// The user as the commands see them: answers given beforehand, everything shown recorded.
class CFakeListUi final : public IUrlListUi
{
public:
    bool AskYesNo(const QString& text, const QString& caption) override
    {
        // Recorded as caption:text, the form the expected strings below use, such as an empty
        // caption giving a leading ':'.
        questions << caption + u':' + text;
        return answerYes;
    }
    void ShowError(const QString& text) override { errors << text; }
    bool ChooseFolder(CNXDBConnect*, SFolderChoice& choice) override
    {
        choices << choice;
        // A negative chosen stands for a cancelled chooser; the request is recorded either way.
        if (chosen < 0)
            return false;
        choice.chosen = chosen;
        return true;
    }
    bool RunUrlSheet(CNXDBConnect*, UrlPropData& data, bool editExisting) override
    {
        // The data is recorded as the command passed it in, before the sheet function changes it.
        sheets << data;
        // With no sheet function set, the sheet counts as cancelled.
        return sheet ? sheet(data, editExisting) : false;
    }
    void PutOnClipboard(const QByteArray& bytes, quint32 format) override
    {
        clipboard << qMakePair(format, bytes);
    }
    bool RunUrlStatusDialog(bool* valid, bool* duplicated, bool* updated) override
    {
        // The presets are recorded before the answer overwrites them, so a test sees what the
        // command read from the rows.
        statusShown << QString("%1%2%3").arg(*valid).arg(*duplicated).arg(*updated);
        if (!status)
            return false;
        *valid = status->valid;
        *duplicated = status->duplicated;
        *updated = status->updated;
        return true;
    }

    bool answerYes = true;
    int chosen = -1; // -1: the chooser is cancelled
    std::function<bool(UrlPropData&, bool)> sheet;
    QStringList questions, errors;
    QList<SFolderChoice> choices;
    QList<UrlPropData> sheets;
    QList<QPair<quint32, QByteArray>> clipboard;
    struct SStatus
    {
        bool valid, duplicated, updated;
    };
    std::optional<SStatus> status; // none: the status dialog is cancelled
    QStringList statusShown;       // the presets, "101" for valid and updated
};

// The address is built from the id, so row 10's address ends in /10. extraColumns and extraValues
// go into %4 and %5 and must each start with a comma. The name is placed inside quotes as given,
// so callers pass names with no single quote.
QString UrlSql(int id, const QString& name, int folder, const QString& extraColumns = {},
               const QString& extraValues = {})
{
    return QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id%4) "
                          "values (%1, '%2', 'http://h/%1', %3%5)")
        .arg(id)
        .arg(name)
        .arg(folder)
        .arg(extraColumns, extraValues);
}

// SQLite commit hook: counts each commit on the connection it is installed on, and returns 0 so
// SQLite lets the commit go ahead.
int CountCommits(void* counter)
{
    ++*static_cast<int*>(counter);
    return 0;
}

class UrlCommandsTest : public StoreTest
{
protected:
    void SetUp() override
    {
        m_path =
            MakeDocument(QStringLiteral("a.kt"),
                         {FolderSql(1, QStringLiteral("News"), 0), FolderSql(2, QStringLiteral("Sports"), 0),
                          UrlSql(10, QStringLiteral("ten"), 1), UrlSql(11, QStringLiteral("eleven"), 1),
                          UrlSql(12, QStringLiteral("twelve"), 1), UrlSql(20, QStringLiteral("ball"), 2)});
        // The connection the commands write through; the fake host hands it out as the current
        // file.
        ASSERT_TRUE(m_db->OpenJet(m_path, QString(), GetDocumentDatabasePassword()));
        m_host.current = m_file;
        // Counts list reloads, so tests can tell which commands reload the list and how often.
        m_commands.SetRefresh([this] {
            ++m_refreshes;
            return true;
        });
    }

    QString Scalar(const QString& sql) { return ScalarOn(m_path, sql); }
    QString Column(long id, const char* column)
    {
        return Scalar(
            QStringLiteral("select %1 from kt_url where url_id = %2").arg(QLatin1String(column)).arg(id));
    }
    int Count(const QString& where = QStringLiteral("1 = 1"))
    {
        // The default condition matches every row; callers pass a where clause such as
        // "url_type_id = 2".
        return Scalar(QStringLiteral("select count(*) from kt_url where %1").arg(where)).toInt();
    }
    // Commits made on the document connection while fn runs.
    int CommitsDuring(const std::function<void()>& fn)
    {
        int commits = 0;
        // The hook is installed just around fn and removed afterwards, so only commits made on
        // m_db while fn runs are counted; ExecOn and Scalar use their own connections and are not
        // counted.
        sqlite3_commit_hook(m_db->GetHandle(), CountCommits, &commits);
        fn();
        sqlite3_commit_hook(m_db->GetHandle(), nullptr, nullptr);
        return commits;
    }

    QString m_path;
    std::shared_ptr<CNXDBConnect> m_db = std::make_shared<CNXDBConnect>();
    // File id 1 sharing m_db, the handle the commands resolve to a connection.
    SFileRef m_file{1, m_db}; // the list's file
    CMemoryRegistry m_registry;
    CSettingsStore m_settings{m_registry};
    CFakeListHost m_host;
    CFakeListUi m_ui;
    // Members are built in declaration order, so m_commands must stay after the host, the UI and
    // the settings it takes by reference.
    CUrlCommands m_commands{m_host, m_ui, m_settings};
    int m_refreshes = 0;
};

TEST_F(UrlCommandsTest, AddUrlStoresTheSavedDefaultsWithoutTheLogin)
{
    const QString section = CUrlDefaults::kSection;
    m_settings.WriteProfileInt(section, "Level", 3);
    m_settings.WriteProfileString(section, "Keywords", "news,daily");
    m_settings.WriteProfileString(section, "Notes", "saved note");
    m_settings.WriteProfileInt(section, "Do_Update", 'Y');
    // A login saved by an older version must not reach added bookmarks.
    m_settings.WriteProfileInt(section, "Needauth", 'Y');
    m_settings.WriteProfileString(section, "Authname", "bob");

    const QString name = QStringLiteral("O'Brien's \"page\"");
    const QString address = QStringLiteral("http://x.test/?q='1'&r=%2F");
    // One add without a note to folder 2, then one with a note to folder 1.
    ASSERT_TRUE(m_commands.AddUrl(name, address, 2));
    const QString note = QStringLiteral("it's mine");
    ASSERT_TRUE(m_commands.AddUrl(QStringLiteral("second"), address, 1, &note));

    // The name is found with LIKE and its quote doubled inside the SQL literal.
    const long first = Scalar("select url_id from kt_url where url_name like 'O''Brien%'").toLong();
    // New ids start at 1000000 or above, so they cannot clash with the fixture's small ids.
    EXPECT_GE(first, 1000000);
    EXPECT_EQ(Column(first, "url_name"), name);
    EXPECT_EQ(Column(first, "url_address"), address);
    EXPECT_EQ(Column(first, "url_type_id"), "2");
    EXPECT_EQ(Column(first, "edit_flag"), "A");
    EXPECT_EQ(Column(first, "url_level"), "3");
    EXPECT_EQ(Column(first, "url_keywords"), "news,daily");
    EXPECT_EQ(Column(first, "url_do_update"), "Y");
    // The login columns come out as 'N' and empty even though the defaults above hold a login.
    EXPECT_EQ(Column(first, "url_needauth"), "N");
    EXPECT_EQ(Column(first, "url_authname"), "");
    // Without a note the column is left to the table, not filled from the saved note.
    EXPECT_EQ(Scalar(QStringLiteral("select url_notes is null from kt_url where url_id = %1").arg(first)),
              "1");
    EXPECT_EQ(Column(first + 1, "url_notes"), note);
    EXPECT_EQ(Column(first + 1, "url_name"), "second");

    // Each add raises the counter by 1 for this file, without asking the gate and without
    // reloading the list.
    EXPECT_EQ(m_host.counter, (QList<QPair<int, QString>>{{1, m_path}, {1, m_path}}));
    EXPECT_EQ(m_host.gateAsked, 0);
    EXPECT_EQ(m_refreshes, 0);
    EXPECT_TRUE(m_ui.errors.isEmpty());

    // No file open: the message, FALSE, and no counter.
    m_db->Close();
    EXPECT_FALSE(m_commands.AddUrl(QStringLiteral("x"), QStringLiteral("http://x/"), 1));
    EXPECT_EQ(m_ui.errors, QStringList{"Failed to add new URL!"});
    EXPECT_EQ(m_host.counter.size(), 2);
}

TEST_F(UrlCommandsTest, AnAddedRowEqualsTheRowTheTableRecordWrites)
{
    // The add binds its values itself; the row must be the one the record mapping gives.
    m_settings.WriteProfileInt(CUrlDefaults::kSection, "Chk_Method", 2);
    m_settings.WriteProfileString(CUrlDefaults::kSection, "Mailto", "a@b.test");
    const QString note = QStringLiteral("n");
    ASSERT_TRUE(m_commands.AddUrl(QStringLiteral("n'1"), QStringLiteral("http://a/"), 1, &note));
    const long added = Scalar("select max(url_id) from kt_url").toLong();

    UrlPropData data;
    // The expected row built another way: the defaults applied, then the same fields the add was
    // given, written through the record mapping.
    CUrlDefaults::Load(m_settings).ApplyTo(data);
    data.name = QStringLiteral("n'1");
    data.address = QStringLiteral("http://a/");
    data.typeId = 1;
    data.notes = note;
    CNXDBRecord record;
    ASSERT_TRUE(record.Open("kt_url", "url_id", -1, m_db.get()));
    kestro::WriteUrlRow(data, record);
    ASSERT_TRUE(record.Save());

    CNXDBRecord a, b;
    ASSERT_TRUE(a.Open("kt_url", "url_id", int(added), m_db.get()));
    ASSERT_TRUE(b.Open("kt_url", "url_id", record.GetKey(), m_db.get()));
    ASSERT_EQ(a.GetColumnCount(), b.GetColumnCount());
    // Columns are compared by index, relying on both records listing them in the same order; only
    // the key may differ.
    for (int i = 0; i < a.GetColumnCount(); ++i) {
        if (a.GetColumns()[i].name != "url_id") {
            EXPECT_EQ(a.GetColumns()[i].value, b.GetColumns()[i].value) << qPrintable(a.GetColumns()[i].name);
        }
    }
}

TEST_F(UrlCommandsTest, ABulkAddIsOneTransactionWithTheCounterRaisedOnce)
{
    constexpr int kAdds = 50000;
    const int before = Count();
    int commits = CommitsDuring([&] {
        // The batch keeps a transaction open on m_db for its lifetime; the adds inside join it
        // instead of committing one by one.
        CAddUrlBatch batch(m_commands);
        EXPECT_TRUE(m_db->InTransaction());
        for (int i = 0; i < kAdds; ++i) {
            const QString n = QString::number(i);
            // Folder ids run from 1000 to 2999 (1000 + i % 2000); these folders are not in the
            // folder table, and the add stores them anyway.
            ASSERT_TRUE(m_commands.AddUrl("B" + n, "http://bulk.test/" + n, 1000 + i % 2000));
        }
        // Nothing is visible to another connection before the end.
        EXPECT_EQ(Count(), before);
    });
    // The 50000 adds commit once, when the batch ends.
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(m_db->InTransaction());
    EXPECT_EQ(Count(), before + kAdds);
    EXPECT_EQ(Count("url_address like 'http://bulk.test/%'"), kAdds);
    EXPECT_EQ(Scalar("select count(distinct url_id) from kt_url"), QString::number(before + kAdds));
    // Each of the 2000 folder ids gets 50000 / 2000 = 25 rows; folder 1999 gets i = 999, 2999 and
    // so on.
    EXPECT_EQ(Count("url_type_id = 1999"), kAdds / 2000);
    EXPECT_EQ(Column(Scalar("select url_id from kt_url where url_name = 'B49999'").toLong(), "url_address"),
              "http://bulk.test/49999");
    // The counter rises once, by the whole count of 50000, not once per add.
    EXPECT_EQ(m_host.counter, (QList<QPair<int, QString>>{{kAdds, m_path}}));
    EXPECT_TRUE(m_ui.errors.isEmpty());
}

TEST_F(UrlCommandsTest, FailedAddsOfABatchAreShownOnceAndTheRestIsKept)
{
    // The trigger makes every insert of a row named 'bad' fail, so two adds inside the batch fail
    // while the others succeed.
    ExecOn(m_path, {"create trigger refuse before insert on kt_url when new.url_name = 'bad' "
                    "begin select raise(abort, 'refused'); end"});
    {
        CAddUrlBatch batch(m_commands);
        EXPECT_TRUE(m_commands.AddUrl("good1", "http://g/1", 1));
        EXPECT_FALSE(m_commands.AddUrl("bad", "http://b/1", 1));
        EXPECT_FALSE(m_commands.AddUrl("bad", "http://b/2", 1));
        EXPECT_TRUE(m_commands.AddUrl("good2", "http://g/2", 1));
    }
    // Two failed adds, one message for the batch.
    EXPECT_EQ(m_ui.errors, QStringList{"Failed to add new URL!"});
    EXPECT_EQ(Count("url_name like 'good%'"), 2);
    // The counter rises by 2, the number of adds that succeeded.
    EXPECT_EQ(m_host.counter, (QList<QPair<int, QString>>{{2, m_path}}));
}

TEST_F(UrlCommandsTest, PropertySavesTheEditedRowWhateverHappensDuringTheSheet)
{
    // Another file with the same ids, where the tree's connection goes while the sheet is open.
    const QString other = MakeDocument("b.kt", {FolderSql(1, "Other", 0), UrlSql(11, "not me", 1)});
    auto otherDb = std::make_shared<CNXDBConnect>();
    ASSERT_TRUE(otherDb->OpenJet(other, QString(), GetDocumentDatabasePassword()));
    const SFileRef otherFile{2, otherDb};

    // The first pass keeps the host on a.kt; the second moves it to b.kt while the sheet is open.
    for (bool moveConnection : {false, true}) {
        SCOPED_TRACE(moveConnection);
        m_host.current = m_file;
        m_ui.sheet = [&](UrlPropData& data, bool editExisting) {
            EXPECT_TRUE(editExisting);
            // The second pass sees "edited" because the first pass stored it.
            EXPECT_EQ(data.name, moveConnection ? "edited" : "eleven");
            // The clipboard monitor adds a bookmark meanwhile...
            EXPECT_TRUE(m_commands.AddUrl("captured", "http://captured/", 2));
            // ...and the check thread writes its results on the edited row.
            ExecOn(m_path, {"update kt_url set url_isvalid = 'N', url_ischecking = 'Y', url_doclen = 777, "
                            "url_lastchktime = '2026-12-16 10:00:00' where url_id = 11"});
            if (moveConnection)
                m_host.current = otherFile;
            data.name = "edited";
            data.level = 4;
            return true;
        };
        m_host.counter.clear();
        m_commands.EditUrlProperties(m_file, 11);

        // The sheet's edits are stored and the row is marked 'E'. The columns the check thread
        // wrote while the sheet was open are kept, so the save does not write back values read
        // before the sheet.
        EXPECT_EQ(Column(11, "url_name"), "edited");
        EXPECT_EQ(Column(11, "url_level"), "4");
        EXPECT_EQ(Column(11, "edit_flag"), "E");
        EXPECT_EQ(Column(11, "url_isvalid"), "N");
        EXPECT_EQ(Column(11, "url_ischecking"), "Y");
        EXPECT_EQ(Column(11, "url_doclen"), "777");
        EXPECT_EQ(Column(11, "url_lastchktime"), "2026-12-16 10:00:00");
        // One captured row per pass, both in a.kt: the add inside the sheet used the host's file
        // at that moment.
        EXPECT_EQ(Scalar("select group_concat(url_name) from kt_url where url_address = 'http://captured/'"),
                  moveConnection ? "captured,captured" : "captured");
        EXPECT_EQ(ScalarOn(other, "select url_name from kt_url where url_id = 11"), "not me");
        EXPECT_EQ(m_host.counter.size(), 2); // the add and the edit
        // The edit's counter rise goes to a.kt, the file of the edited row, even when the host has
        // moved to b.kt.
        EXPECT_EQ(m_host.counter.back(), qMakePair(1, m_path));
        ExecOn(m_path, {"update kt_url set url_ischecking = 'N' where url_id = 11"});
    }
    EXPECT_TRUE(m_ui.errors.isEmpty());
}

TEST_F(UrlCommandsTest, NewAndPropertyFollowTheGateTheSheetAndTheCounter)
{
    // The sheet of a new bookmark starts in the selected folder.
    m_ui.sheet = [](UrlPropData& data, bool editExisting) {
        EXPECT_FALSE(editExisting);
        // A new bookmark's sheet starts in the host's current folder and item path.
        EXPECT_EQ(data.typeId, 1);
        EXPECT_EQ(data.folderPath, "a.kt\\News\\");
        data.name = "new one";
        data.address = "http://new/";
        data.typeId = 2; // chosen in the sheet
        data.authName = "typed by the user";
        return true;
    };
    m_commands.NewBookmark();
    // The folder and login chosen in the sheet are stored, and a new row gets edit_flag 'A'.
    EXPECT_EQ(Scalar("select url_type_id || '|' || url_authname || '|' || edit_flag from kt_url where "
                     "url_name = 'new one'"),
              "2|typed by the user|A");
    EXPECT_EQ(m_host.CounterSum(), 1);
    EXPECT_EQ(m_refreshes, 1);

    // Cancel, and a refused gate, write nothing and leave the counter.
    m_ui.sheet = [](UrlPropData& data, bool) {
        data.name = "cancelled";
        return false;
    };
    m_commands.NewBookmark();
    m_commands.EditUrlProperties(m_file, 10);
    m_host.gateOpen = false;
    m_ui.sheet = [](UrlPropData&, bool) { return true; };
    m_commands.NewBookmark();
    m_commands.EditUrlProperties(m_file, 10);
    // Three sheets: the first add and the cancelled add and edit. With the gate closed, neither
    // command opened its sheet.
    EXPECT_EQ(m_ui.sheets.size(), 3);
    EXPECT_EQ(Column(10, "url_name"), "ten");
    EXPECT_EQ(Column(10, "edit_flag"), "A");
    EXPECT_EQ(Count("url_name = 'cancelled'"), 0);
    EXPECT_EQ(m_host.CounterSum(), 1);
    EXPECT_EQ(m_refreshes, 1);
    EXPECT_TRUE(m_ui.errors.isEmpty());

    // A row deleted meanwhile.
    m_host.gateOpen = true;
    ExecOn(m_path, {"delete from kt_url where url_id = 12"});
    // The row was deleted after the list showed it: the edit shows one error, opens no sheet and
    // leaves the counter alone.
    m_commands.EditUrlProperties(m_file, 12);
    EXPECT_EQ(m_ui.errors, QStringList{"Failed to add new URL!"});
    EXPECT_EQ(m_ui.sheets.size(), 3);
    EXPECT_EQ(m_host.CounterSum(), 1);
}

TEST(UrlClipboardTextTest, TextAndHtmlCopies)
{
    // Each address is followed by CR LF; an empty list gives empty text.
    EXPECT_EQ(kestro::UrlsAsClipboardText({"http://a/", "http://b/"}), "http://a/\r\nhttp://b/\r\n");
    EXPECT_EQ(kestro::UrlsAsClipboardText({}), "");

    // Six tabs precede each header line and each edge of the fragment.
    const QByteArray tabs(6, '\t');
    struct SCase
    {
        QStringList addresses;
        QByteArray fragment; // the bytes from StartFragment to EndFragment
    };
    // Cases: quote, ampersand and angle brackets are escaped; a javascript: address and one with a
    // leading space are written as plain text; ftp and file addresses are linked while mailto is
    // not; several addresses are joined by <br>; non-ASCII text is kept as it is.
    const SCase cases[] = {
        {{"http://a.test/1234"},
         '\n' + tabs + "<a href=\"http://a.test/1234\">http://a.test/1234</a>\n" + tabs},
        {{"HTTPS://x/?a=\"1\"&b=<i>"},
         '\n' + tabs +
             "<a "
             "href=\"HTTPS://x/?a=&quot;1&quot;&amp;b=&lt;i&gt;\">HTTPS://x/"
             "?a=&quot;1&quot;&amp;b=&lt;i&gt;</a>\n" +
             tabs},
        {{"javascript:alert(1)"}, '\n' + tabs + "javascript:alert(1)\n" + tabs},
        {{" http://lead/"}, '\n' + tabs + " http://lead/\n" + tabs},
        {{"ftp://f/", "file:///tmp/x", "mailto:a@b"},
         '\n' + tabs + "<a href=\"ftp://f/\">ftp://f/</a><br>\n" + tabs +
             "<a href=\"file:///tmp/x\">file:///tmp/x</a><br>\n" + tabs + "mailto:a@b\n" + tabs},
        {{"http://ü.test/"}, '\n' + tabs + "<a href=\"http://ü.test/\">http://ü.test/</a>\n" + tabs},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.addresses.join(' ').toStdString());
        const kestro::SClipboardHtml html = kestro::UrlsAsClipboardHtml(c.addresses);
        const QByteArray& block = html.block;
        // The start offsets are the same for any addresses; only the end offsets change with the
        // content.
        EXPECT_EQ(html.startHtml, 122);
        EXPECT_EQ(html.startFragment, 168);
        EXPECT_EQ(block.mid(html.startFragment, html.endFragment - html.startFragment), c.fragment);
        // endHtml equals the block size, so the HTML runs to the end of the block.
        EXPECT_EQ(html.endHtml, block.size());
        // The start offsets are written zero-padded to eight digits, while the end offsets come
        // from "%8d", padded with spaces to eight characters.
        EXPECT_TRUE(block.startsWith("Version:0.9\n" + tabs + "StartHTML:00000122\n" + tabs +
                                     "EndHTML:" + QString::asprintf("%8d", html.endHtml).toLatin1() + '\n' +
                                     tabs + "StartFragment:00000168\n" + tabs + "EndFragment:" +
                                     QString::asprintf("%8d", html.endFragment).toLatin1() + '\n'));
        EXPECT_TRUE(block.mid(html.startHtml).startsWith("<html>\n"));
        EXPECT_TRUE(block.mid(html.endFragment).startsWith("<!--EndFragment-->\n"));
        // Document() gives just the part from <html> to </html>, without the header.
        EXPECT_TRUE(html.Document().startsWith("<html>") && html.Document().endsWith("</html>"));
    }
    // The block of one 18-byte address, to the byte.
    const kestro::SClipboardHtml one = kestro::UrlsAsClipboardHtml({"http://a.test/1234"});
    EXPECT_EQ(one.block.size(), 279);
    // The fragment is 1 newline + 6 tabs + a 51-byte anchor (9 + 18 + 2 + 18 + 4) + 1 newline + 6
    // tabs = 65 bytes, and 168 + 65 = 233.
    EXPECT_EQ(one.endFragment, 233);
    EXPECT_EQ(one.endHtml, 279);
}

TEST_F(UrlCommandsTest, CopiesPutTheSelectedAddressesOnTheClipboard)
{
    ExecOn(m_path, {"update kt_url set url_address = 'http://x/?a=<b>' where url_id = 12"});
    // The ids are given as 12 then 10; the copies keep that order.
    m_commands.CopyUrlsAsText(m_file, {12, 10});
    m_commands.CopyUrlsAsHtml(m_file, {12, 10});
    m_commands.CopyUrlsAsText(m_file, {});
    ASSERT_EQ(m_ui.clipboard.size(), 3);
    // The text copy goes out as CF_TEXT with CR LF after each address; angle brackets stay as they
    // are.
    EXPECT_EQ(m_ui.clipboard[0],
              qMakePair(quint32(CF_TEXT), QByteArray("http://x/?a=<b>\r\nhttp://h/10\r\n")));
    EXPECT_EQ(m_ui.clipboard[1].first, CBMClipboard::RegisterFormat("HTML Format"));
    // The HTML copy uses the registered "HTML Format" and carries only Document(), not the header
    // block.
    EXPECT_EQ(m_ui.clipboard[1].second,
              kestro::UrlsAsClipboardHtml({"http://x/?a=<b>", "http://h/10"}).Document());
    // An empty selection still puts an empty text on the clipboard.
    EXPECT_EQ(m_ui.clipboard[2], qMakePair(quint32(CF_TEXT), QByteArray()));
}

TEST_F(UrlCommandsTest, DeleteMoveAndCopyOfASelectionAreOneTransactionEach)
{
    // Enough rows for several statements.
    QStringList rows;
    for (int i = 0; i < 1200; ++i)
        rows << UrlSql(5000 + i, QStringLiteral("r%1").arg(i), 1);
    // The 1200 inserts run inside one explicit transaction through ExecOn, to keep the setup
    // short.
    ExecOn(m_path, QStringList{"begin"} + rows + QStringList{"commit"});
    QList<qint64> many;
    for (int i = 0; i < 1200; ++i)
        many << 5000 + i;
    ExecOn(m_path, {"update kt_url set url_isvalid = 'N', url_lastchktime = '2026-01-01 00:00:00' "
                    "where url_id = 5000"});

    m_ui.chosen = 2;
    // A move of 1200 rows from folder 1 to the chosen folder 2, counted as one commit.
    EXPECT_EQ(CommitsDuring([&] { EXPECT_TRUE(m_commands.MoveOrCopySelected(m_file, many, 1, true)); }), 1);
    EXPECT_EQ(Count("url_type_id = 2 and url_id >= 5000"), 1200);
    // A move keeps the row's check state and marks it edited.
    EXPECT_EQ(Column(5000, "url_isvalid"), "N");
    EXPECT_EQ(Column(5000, "url_lastchktime"), "2026-01-01 00:00:00");
    EXPECT_EQ(Column(5000, "edit_flag"), "E");
    // A move raises the counter by the number of rows moved.
    EXPECT_EQ(m_host.counter, (QList<QPair<int, QString>>{{1200, m_path}}));
    EXPECT_EQ(m_refreshes, 1);
    ASSERT_EQ(m_ui.choices.size(), 1);
    // The chooser hides the source folder (1) and does not allow the root.
    EXPECT_EQ(m_ui.choices[0].excluded, 1);
    EXPECT_TRUE(m_ui.choices[0].rootForbidden);

    m_host.counter.clear();
    ExecOn(m_path, {"update kt_url set url_ischecking = 'Y' where url_id in (10, 5000)"});
    EXPECT_EQ(CommitsDuring([&] {
                  // A copy of 10, 11 and 5000 from folder 1 to folder 2, with no chooser, in one
                  // commit.
                  EXPECT_TRUE(m_commands.MoveOrCopyUrls(m_file, {10, 11, 5000}, 2, false));
              }),
              1);
    // Copies get new ids above 1000000 and edit_flag 'A', and keep their name and address.
    EXPECT_EQ(
        Scalar("select group_concat(url_name || '|' || url_address || '|' || edit_flag, ',') from kt_url "
               "where url_type_id = 2 and url_id > 1000000"),
        "ten|http://h/10|A,eleven|http://h/11|A,r0|http://h/5000|A");
    // Validity is copied: only the copy of 5000 is 'N'.
    EXPECT_EQ(Count("url_type_id = 2 and url_id > 1000000 and url_isvalid = 'N'"), 1);
    EXPECT_EQ(Count("url_type_id = 2 and url_id > 1000000 and url_ischecking = 'N'"), 3)
        << "copies start unchecked";
    EXPECT_EQ(Column(10, "url_ischecking"), "Y") << "the original keeps its state";
    EXPECT_EQ(Column(10, "url_type_id"), "1");
    EXPECT_EQ(m_host.counter, (QList<QPair<int, QString>>{{3, m_path}}));

    m_host.counter.clear();
    m_ui.answerYes = false;
    // Answering No deletes nothing and leaves the counter.
    EXPECT_FALSE(m_commands.DeleteUrls(m_file, many));
    EXPECT_EQ(Count("url_id >= 5000 and url_id < 6200"), 1200);
    EXPECT_TRUE(m_host.counter.isEmpty());
    m_ui.answerYes = true;
    EXPECT_EQ(CommitsDuring([&] { EXPECT_TRUE(m_commands.DeleteUrls(m_file, many)); }), 1);
    EXPECT_EQ(Count("url_id >= 5000 and url_id < 6200"), 0);
    EXPECT_EQ(m_ui.questions.back(), "warning:Are you sure to delete the selected URL?");
    // A delete raises the counter by 1 however many rows went, unlike a move.
    EXPECT_EQ(m_host.counter, (QList<QPair<int, QString>>{{1, m_path}}));
    EXPECT_TRUE(m_ui.errors.isEmpty());

    // The file gone: one message per command, not one per row; the counter and reload as ever.
    m_host.counter.clear();
    m_db->Close();
    // On a closed file, DeleteUrls still returns true while MoveOrCopyUrls returns false; each
    // shows one message, and the counter list grows by one entry.
    EXPECT_TRUE(m_commands.DeleteUrls(m_file, {10, 11, 12}));
    EXPECT_FALSE(m_commands.MoveOrCopyUrls(m_file, {10, 11, 12}, 2, true));
    EXPECT_EQ(m_ui.errors, (QStringList{"Failed to delete URLs!", "Failed to move or copy URLs!"}));
    EXPECT_EQ(m_host.counter.size(), 1);
}

TEST_F(UrlCommandsTest, MoveAndCopyEndingWithoutAFolderRaiseTheCounterOnce)
{
    // Cancel, and the folder the tree shows; the gate refused asks nothing.
    for (int chosen : {-1, 1}) {
        m_ui.chosen = chosen;
        m_host.counter.clear();
        EXPECT_FALSE(m_commands.MoveOrCopySelected(m_file, {10, 11}, 2, true));
        EXPECT_FALSE(m_commands.MoveOrCopySelected(m_file, {10, 11}, 2, false));
        // Each of the two calls still raises the counter by 1.
        EXPECT_EQ(m_host.CounterSum(), 2);
    }
    // One reload per Move call over the two passes; the Copy calls did not reload.
    EXPECT_EQ(m_refreshes, 2); // Move reloads, Copy does not
    m_host.gateOpen = false;
    EXPECT_FALSE(m_commands.MoveOrCopySelected(m_file, {10}, 1, true));
    // With the gate refused no chooser opens: the four requests are from the loop, and no row
    // moved.
    EXPECT_EQ(m_ui.choices.size(), 4);
    EXPECT_EQ(Count("url_type_id = 1"), 3);

    // The tree's drop: one bookmark; the folder's own delete takes only its rows.
    EXPECT_TRUE(m_commands.MoveOrCopyUrl(m_file, 10, 2, true));
    EXPECT_FALSE(m_commands.MoveOrCopyUrl(m_file, 999, 2, true));
    EXPECT_EQ(m_ui.errors, QStringList{"Failed to move or copy URLs!"});
    m_host.counter.clear();
    // Removes the rows in folder 2, bookmark 20 and 10 moved there, and leaves folder 1's two;
    // this does not raise the counter.
    EXPECT_TRUE(m_commands.DeleteFolderUrls(m_file, 2));
    EXPECT_EQ(Count("url_type_id = 2"), 0);
    EXPECT_EQ(Count("url_type_id = 1"), 2);
    EXPECT_TRUE(m_host.counter.isEmpty());
}

TEST_F(UrlCommandsTest, StatusFlagsOfASelectionAreOneTransaction)
{
    ExecOn(m_path, {"update kt_url set url_isvalid = 'N', url_lastchktime = '2026-01-01 00:00:00'"});
    QString error;
    EXPECT_EQ(CommitsDuring([&] {
                  // Arguments are valid, duplicated and updated: 10 and 12 become Y, Y, N and are
                  // marked 'E' in one commit; 11 is untouched and the check time stays.
                  EXPECT_TRUE(kestro::SetUrlStatus(m_db.get(), {10, 12}, true, true, false, &error));
              }),
              1);
    EXPECT_EQ(
        Scalar("select group_concat(url_id || url_isvalid || url_isduplicated || url_isupdated || edit_flag) "
               "from kt_url where url_type_id = 1"),
        "10YYNE,11NNNA,12YYNE");
    EXPECT_EQ(Column(10, "url_lastchktime"), "2026-01-01 00:00:00");
    // One missing id makes the call fail, but row 11 is still written.
    EXPECT_FALSE(kestro::SetUrlStatus(m_db.get(), {11, 999}, true, false, true, &error));
    EXPECT_EQ(Column(11, "url_isupdated"), "Y");
    m_db->Close();
    // On a closed connection the call fails and fills the error text.
    EXPECT_FALSE(kestro::SetUrlStatus(m_db.get(), {10}, false, false, false, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(UrlCommandsTest, TheUsersSideAsksThroughBoxesTheSheetAndTheClipboard)
{
    CUrlListUi ui(nullptr, m_settings);
    // The next modal dialog ends with OK or Cancel as soon as it runs.
    auto endNextDialog = [](bool ok) {
        // A timer checks every 5 ms for a visible dialog and accepts or rejects it, so it must be
        // started before the modal call that blocks.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, ok] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(widget);
                if (dialog && dialog->isVisible()) {
                    // deleteLater only schedules the deletion, so stopping the timer after it is
                    // still valid.
                    timer->deleteLater();
                    timer->stop();
                    ok ? dialog->accept() : dialog->reject();
                    return;
                }
            }
        });
        timer->start(5);
    };
    QStringList boxes;
    MessageBoxHandler previous =
        SetMessageBoxHandler([&](const QString& text, const QString& caption, QMessageBox::Icon,
                                 QMessageBox::StandardButtons buttons) {
            boxes << caption + u':' + text;
            // Answers Yes when Yes is offered and OK otherwise, so confirmations pass.
            return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
    m_settings.WriteProfileInt(CUrlDefaults::kSection, "Level", 3);
    m_settings.WriteProfileString(CUrlDefaults::kSection, "Name", "default name");
    m_settings.WriteProfileString(CUrlDefaults::kSection, "Address", "http://default/");
    UrlPropData data;
    data.name = "n";
    data.address = "http://a/";
    data.typeId = 2;
    endNextDialog(true);
    // A new bookmark's sheet loads the saved defaults over the passed name but keeps the passed
    // folder.
    ASSERT_TRUE(ui.RunUrlSheet(m_db.get(), data, false));
    EXPECT_EQ(data.level, 3); // a new bookmark starts from the defaults
    EXPECT_EQ(data.name, "default name");
    EXPECT_EQ(data.typeId, 2);
    data.level = 1;
    endNextDialog(true);
    ASSERT_TRUE(ui.RunUrlSheet(m_db.get(), data, true));
    EXPECT_EQ(data.level, 1);
    data.name = "kept";
    endNextDialog(false);
    // A cancelled sheet returns false and leaves data unchanged.
    EXPECT_FALSE(ui.RunUrlSheet(m_db.get(), data, true));
    EXPECT_EQ(data.name, "kept");
    EXPECT_TRUE(boxes.isEmpty());

    EXPECT_TRUE(ui.AskYesNo("Sure?", "warning"));
    ui.ShowError("Failed to delete URLs!");
    SetMessageBoxHandler(previous);
    EXPECT_EQ(boxes, (QStringList{"warning:Sure?", "error:Failed to delete URLs!"}));

    // The real clipboard: the text appears as plain text and the HTML format as html mime data.
    ui.PutOnClipboard("http://a/\r\n", CF_TEXT);
    EXPECT_EQ(QApplication::clipboard()->text(), "http://a/\r\n");
    ui.PutOnClipboard("<html><a href=\"http://a/\">x</a></html>",
                      CBMClipboard::RegisterFormat("HTML Format"));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->html().contains("href=\"http://a/\""));
}

TEST_F(UrlCommandsTest, TheListDelegatesItsCommandsOnTheSelectedRows)
{
    CKestroView view(nullptr, &m_settings);
    view.SetCommandHost(&m_host, &m_ui);
    // Loads folder 1's three rows in stored order.
    ASSERT_TRUE(view.LoadFolder(m_file, 1));
    ASSERT_EQ(view.GetModel().rowCount(), 3);
    auto select = [&](std::initializer_list<int> rows) {
        view.GetSelectionModel()->clearSelection();
        for (int row : rows)
            view.GetSelectionModel()->select(view.GetModel().index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    select({2, 0});
    // Rows 2 and 0 selected give ids in row order, 10 then 12.
    EXPECT_EQ(view.GetSelectedIds(), (QList<qint64>{10, 12}));

    std::unique_ptr<QMimeData> drag(view.GetDragDataSource());
    ASSERT_TRUE(drag);
    EXPECT_FALSE(drag->hasText());
    // The drag carries the ids under the bookmark mime type and no text.
    EXPECT_EQ(DecodeUrlDragData(drag->data(kUrlDragMimeType)), (QList<quint32>{10, 12}));

    view.CopyUrlsAsText();
    ASSERT_EQ(m_ui.clipboard.size(), 1);
    EXPECT_EQ(m_ui.clipboard[0].second, "http://h/10\r\nhttp://h/12\r\n");

    // Each sort command turns the order round.
    view.SortByName();
    // The first name sort puts twelve on top, the second eleven; the first URL sort puts the row
    // with address /12 on top.
    EXPECT_EQ(view.GetModel().CellText(0, 0), "twelve");
    view.SortByName();
    EXPECT_EQ(view.GetModel().CellText(0, 0), "eleven");
    view.SortByUrl();
    EXPECT_EQ(view.GetModel().CellText(0, 0), "twelve");

    // Menu 196 runs the commands: Delete on the selection, then the reload.
    std::unique_ptr<QMenu> menu = view.BuildContextMenu(CKestroView::kContextMenu);
    for (QAction* action : menu->actions()) {
        const int id = action->data().toInt();
        if (id == CKestroView::ID_NEW_URL || id == CKestroView::ID_PROPERTY || id == CKestroView::ID_DELETE) {
            EXPECT_TRUE(action->isEnabled()) << id;
        }
        if (id == CKestroView::ID_DELETE) {
            select({0});
            action->trigger();
        }
    }
    EXPECT_EQ(Count("url_type_id = 1"), 2);
    // The delete removed one row from the file, and the list reloaded to show it.
    EXPECT_EQ(view.GetModel().rowCount(), 2);
    EXPECT_EQ(view.AddUrl("added", "http://added/", 1), true);
    EXPECT_EQ(view.GetModel().rowCount(), 2); // the list is not reloaded by an add
}

TEST_F(UrlCommandsTest, TheListsDeleteAndRenamePassTheGate)
{
    CKestroView view(nullptr, &m_settings);
    view.SetCommandHost(&m_host, &m_ui);
    ASSERT_TRUE(view.LoadFolder(m_file, 1));
    QStringList boxes;
    const MessageBoxHandler previous = SetMessageBoxHandler(
        [&](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
            boxes << text;
            return QMessageBox::Ok;
        });
    // Row 0 is bookmark 10; each case renames it through the end of a label edit.
    const int row = 0; // "ten", in stored order
    ASSERT_EQ(view.GetModel().ItemData(row), 10);
    struct Case
    {
        const char* name;
        bool gateOpen;
        QString typed;
        bool shown;
        QString stored;
        QStringList boxes;
        int gateAsked;
    };
    const Case cases[] = {
        {"password refused", false, QStringLiteral("renamed"), false, QStringLiteral("ten"), {}, 1},
        {"empty, refused before the gate",
         true,
         QString(),
         false,
         QStringLiteral("ten"),
         {"Please enter URL name!"},
         0},
        {"password given", true, QStringLiteral("renamed"), true, QStringLiteral("renamed"), {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.gateOpen = c.gateOpen;
        m_host.gateAsked = 0;
        boxes.clear();
        // Returns whether the typed name is kept on screen: an empty name is refused before the
        // gate is asked, and a refused gate stores nothing.
        EXPECT_EQ(view.OnEndLabelEdit(row, c.typed), c.shown);
        EXPECT_EQ(Column(10, "url_name"), c.stored);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(m_host.gateAsked, c.gateAsked);
    }
    SetMessageBoxHandler(previous);

    // Delete: a refused password asks nothing further and deletes nothing.
    m_host.gateOpen = false;
    m_host.gateAsked = 0;
    view.GetSelectionModel()->select(view.GetModel().index(0, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // With the gate refused, a delete asks nothing further and changes no row or counter.
    EXPECT_FALSE(view.DeleteSelectedUrls());
    EXPECT_EQ(m_host.gateAsked, 1);
    EXPECT_TRUE(m_ui.questions.isEmpty());
    EXPECT_EQ(Count("url_type_id = 1"), 3);
    EXPECT_TRUE(m_host.counter.isEmpty());
    m_host.gateOpen = true;
    EXPECT_TRUE(view.DeleteSelectedUrls());
    EXPECT_EQ(Count("url_type_id = 1"), 2);
}

} // namespace

// The disk fills in the middle of a batch and SQLite drops its transaction: the adds after that
// are not written on their own, the batch says it failed, and the counter counts what the file
// holds.
TEST_F(UrlCommandsTest, AFullDiskInAnAddBatchStoresNothingAndCountsNothing)
{
    const int before = Count();
    // Caps how far the file may grow, so that adds with 3000-character notes run out of room
    // partway through the batch.
    ASSERT_TRUE(testsupport::LimitGrowth(*m_db, 6));
    const QString note(3000, u'n');
    int added = 0;
    bool ended = true;
    {
        // Begin and End are called directly, not through CAddUrlBatch, so the result of
        // EndAddBatch can be checked.
        m_commands.BeginAddBatch();
        for (int i = 0; i < 200; ++i)
            added += m_commands.AddUrl(QStringLiteral("full %1").arg(i),
                                       QStringLiteral("http://full/%1").arg(i), 1, &note)
                         ? 1
                         : 0;
        ended = m_commands.EndAddBatch();
    }
    ASSERT_GT(added, 0);
    // Some adds succeeded before the file filled, so the test covers a failure in the middle of a
    // batch.
    ASSERT_LT(added, 200) << "the disk never filled";
    EXPECT_FALSE(ended);
    // Nothing the batch added is in the file, not even the adds that returned true, and no counter
    // rise was made.
    EXPECT_EQ(Count(), before);
    EXPECT_TRUE(m_host.counter.isEmpty());
    EXPECT_EQ(m_ui.errors, (QStringList{"Failed to add new URL!", "Failed to add new URL!"}))
        << "the first failure in the batch, then the commit";

    // With room again the connection adds as before.
    ASSERT_TRUE(testsupport::LimitGrowth(*m_db, 1000));
    // Once the cap is raised, an add outside any batch succeeds again on the same connection.
    EXPECT_TRUE(m_commands.AddUrl(QStringLiteral("after"), QStringLiteral("http://after/"), 1));
    EXPECT_EQ(Count(), before + 1);
}

TEST_F(UrlCommandsTest, AFullDiskInACopyLeavesNoCopiesAndReportsTheFailure)
{
    QStringList rows;
    QList<qint64> ids;
    for (int i = 0; i < 60; ++i) {
        // Each note is hex(zeroblob(1500)), 3000 characters, so copying all 60 needs more room
        // than the cap allows.
        rows << UrlSql(100 + i, QStringLiteral("big %1").arg(i), 1, QStringLiteral(", url_notes"),
                       QStringLiteral(", hex(zeroblob(1500))"));
        ids << 100 + i;
    }
    ExecOn(m_path, rows);
    const int inTarget = Count(QStringLiteral("url_type_id = 2"));
    ASSERT_TRUE(testsupport::LimitGrowth(*m_db, 6));
    EXPECT_FALSE(m_commands.MoveOrCopyUrls(m_file, ids, 2, false));
    // The failed copy leaves no copy in folder 2, raises no counter and shows one message.
    EXPECT_EQ(Count(QStringLiteral("url_type_id = 2")), inTarget) << "no copy stays behind";
    EXPECT_TRUE(m_host.counter.isEmpty());
    EXPECT_EQ(m_ui.errors, QStringList{"Failed to move or copy URLs!"});
}

TEST_F(UrlCommandsTest, ANameThatStartsWithAZeroWidthNoBreakSpaceKeepsIt)
{
    const QString name = QStringLiteral("\uFEFFmarked");
    ASSERT_TRUE(m_commands.AddUrl(name, QStringLiteral("http://marked/"), 1));
    // The leading U+FEFF is stored as part of the name: length 7 is 1 plus the 6 of "marked".
    EXPECT_EQ(Scalar("select length(url_name) from kt_url where url_address = 'http://marked/'"), "7");
    EXPECT_EQ(Scalar("select url_name from kt_url where url_address = 'http://marked/'"), name);
}

TEST_F(UrlCommandsTest, DuplicateScanMarksLaterRowsOfAnAddressAndClearsStaleMarks)
{
    // Odd ids go to folder 2 and even ids to folder 1 (id % 2 + 1); quotes in the address are
    // doubled for the SQL literal.
    const auto row = [](int id, const char* address, const char* flag = "A", const char* mark = "N") {
        return QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id, edit_flag, "
                              "url_isduplicated) values (%1, 'n', '%2', %3, '%4', '%5')")
            .arg(id)
            .arg(QString::fromUtf8(address).replace(u'\'', QStringLiteral("''")))
            .arg(id % 2 + 1)
            .arg(QLatin1String(flag), QLatin1String(mark));
    };
    ExecOn(m_path,
           {"delete from kt_url",
            // One address three times, in any letter case and over two folders; a deleted
            // row before them takes no part.
            row(3, "http://dup.test/", "D"), row(5, "http://dup.test/", "A", "Y"), row(9, "HTTP://Dup.test/"),
            row(12, "http://dup.test/"),
            // A quote in the address; the flagged row stays as it was.
            row(20, "http://q.test/it's"), row(21, "http://q.test/it's"), row(22, "http://q.test/it's", "X"),
            // Marked once, no longer a duplicate: cleared.
            row(30, "http://alone.test/", "E", "Y"), row(31, "http://alone.test/other")});
    EXPECT_TRUE(m_commands.ScanForDuplicates());
    const struct
    {
        long id;
        const char* mark;
    } expected[] = {{3, "N"},  {5, "N"},  {9, "Y"},  {12, "Y"}, {20, "N"},
                    {21, "Y"}, {22, "N"}, {30, "N"}, {31, "N"}};
    for (const auto& e : expected)
        EXPECT_EQ(Column(e.id, "url_isduplicated"), e.mark) << e.id;
    // The scan reloads the list once, asks no gate and raises no counter.
    EXPECT_EQ(m_refreshes, 1);
    EXPECT_EQ(m_host.gateAsked, 0);
    EXPECT_TRUE(m_host.counter.isEmpty());
    EXPECT_TRUE(m_ui.errors.isEmpty());

    // Again with nothing to change: one commit, no row written.
    int changed = -1;
    EXPECT_EQ(CommitsDuring([&] { EXPECT_TRUE(kestro::MarkDuplicateUrls(m_db.get(), &changed, nullptr)); }),
              1);
    // A second scan finds nothing to change, yet still commits once.
    EXPECT_EQ(changed, 0);
}

TEST_F(UrlCommandsTest, DeleteInvalidUrlsEmptiesEveryFolderAfterYesOnly)
{
    ExecOn(m_path, {"update kt_url set url_isvalid = 'N' where url_id in (11, 20)"});
    m_ui.answerYes = false;
    EXPECT_FALSE(m_commands.DeleteInvalidUrls());
    // The question has an empty caption, so it is recorded with a leading ':'.
    EXPECT_EQ(m_ui.questions, QStringList{":Are you sure to delete URLs?"});
    EXPECT_EQ(Count(), 4);
    EXPECT_TRUE(m_host.counter.isEmpty() && m_host.counted.isEmpty());

    m_host.gateOpen = false;
    m_ui.answerYes = true;
    EXPECT_FALSE(m_commands.DeleteInvalidUrls());
    // The gate is asked before the question; refused, it ends the command.
    EXPECT_EQ(m_ui.questions.size(), 1) << "the gate refused before the question";

    m_host.gateOpen = true;
    const int before = Scalar("select modify_times from kt_file").toInt();
    // The deletion and the counter's rise in one commit: a kill leaves both or neither.
    EXPECT_EQ(CommitsDuring([&] { EXPECT_TRUE(m_commands.DeleteInvalidUrls()); }), 1);
    // Rows 11 and 20, the invalid ones in both folders, are gone.
    EXPECT_EQ(Scalar("select group_concat(url_id) from (select url_id from kt_url order by url_id)"),
              "10,12");
    EXPECT_EQ(Scalar("select modify_times from kt_file").toInt(), before + 1);
    EXPECT_TRUE(m_host.counter.isEmpty()) << "nothing more is written";
    // The rise made in the file is only reported to the host through CountModifyTimes; the host
    // writes nothing more.
    EXPECT_EQ(m_host.counted, (QList<QPair<int, QString>>{{1, m_path}}));
    EXPECT_EQ(m_refreshes, 1);
}

TEST_F(UrlCommandsTest, UrlStatusIsPresetFromTheFirstRowAndWrittenToAllInOneCommit)
{
    ExecOn(m_path, {"update kt_url set url_isvalid = 'N', url_isupdated = 'Y' where url_id = 11"});
    m_ui.status = CFakeListUi::SStatus{true, true, false};
    const QList<qint64> ids{11, 10, 12};
    EXPECT_EQ(CommitsDuring([&] { m_commands.EditUrlStatus(m_file, ids); }), 1);
    // The presets come from the first id, 11: valid N, duplicated N, updated Y, shown as "001".
    EXPECT_EQ(m_ui.statusShown, QStringList{"001"});
    for (long id : ids) {
        EXPECT_EQ(Column(id, "url_isvalid"), "Y");
        EXPECT_EQ(Column(id, "url_isduplicated"), "Y");
        EXPECT_EQ(Column(id, "url_isupdated"), "N");
    }
    // Row 20 was not selected and keeps its mark.
    EXPECT_EQ(Column(20, "url_isduplicated"), "N");
    EXPECT_EQ(m_host.counter, (QList<QPair<int, QString>>{{1, m_path}}));
    EXPECT_EQ(m_refreshes, 1);

    // Cancel writes nothing; a row gone meanwhile gives one message, the others are set.
    m_ui.status.reset();
    // A cancelled dialog writes nothing, raises no counter and does not reload.
    m_commands.EditUrlStatus(m_file, ids);
    EXPECT_EQ(m_refreshes, 1);
    EXPECT_EQ(m_host.counter.size(), 1);
    m_ui.status = CFakeListUi::SStatus{false, false, false};
    m_commands.EditUrlStatus(m_file, {10, 99, 12});
    // Missing row 99 gives one message; rows 10 and 12 are still written, and the counter and the
    // reload follow.
    EXPECT_EQ(m_ui.errors, QStringList{"Failed to Update URLs status!"});
    EXPECT_EQ(Column(10, "url_isvalid"), "N");
    EXPECT_EQ(Column(12, "url_isvalid"), "N");
    EXPECT_EQ(m_host.counter.size(), 2);
    EXPECT_EQ(m_refreshes, 2);

    // A first row that is gone: the message, and no dialog.
    m_commands.EditUrlStatus(m_file, {99, 10});
    EXPECT_EQ(m_ui.errors.size(), 2);
    // A missing first row ends the command with a message before any dialog: the count stays at
    // the three shown above.
    EXPECT_EQ(m_ui.statusShown.size(), 3);
}

TEST_F(UrlCommandsTest, APreviewedPageIsAddedToTheTreesFolderThroughItsGate)
{
    m_host.folder = 2;
    m_host.gateOpen = false;
    // The host's folder 2 is the target; with the gate refused nothing is added.
    EXPECT_FALSE(m_commands.AddPageToCurFolder(QStringLiteral("http://shown.test/")));
    EXPECT_EQ(m_host.gateAsked, 1);
    m_host.gateOpen = true;
    // An empty address is refused after the gate; the count is still the fixture's 4.
    EXPECT_FALSE(m_commands.AddPageToCurFolder(QString()));
    EXPECT_EQ(Count(), 4);

    ASSERT_TRUE(m_commands.AddPageToCurFolder(QStringLiteral("http://shown.test/it's")));
    // The address is also stored as the name, in the host's folder.
    EXPECT_EQ(Scalar("select url_name || '|' || url_address || '|' || url_type_id from kt_url "
                     "where url_id = (select max(url_id) from kt_url)"),
              "http://shown.test/it's|http://shown.test/it's|2");
    EXPECT_EQ(m_host.counter, (QList<QPair<int, QString>>{{1, m_path}}));
    EXPECT_EQ(m_refreshes, 1);

    // A file root is no folder to add to.
    m_host.folder = -1;
    // Folder -1 is a file root: nothing is added and the count stays at 5.
    EXPECT_FALSE(m_commands.AddPageToCurFolder(QStringLiteral("http://shown.test/")));
    EXPECT_EQ(Count(), 5);
}
