/*
 * Tests CSV export and import of bookmarks against temporary document files, plus the list and
 * dialog used to choose and order the CSV fields. The fixture builds a sample document from SQL
 * inserts, exports the kSource subtree to a buffer or file, and imports bytes into a new document
 * that holds only the target folder. Imported rows are read back as pipe-joined strings in url_id
 * order, so each result compares as a plain string list. Imports can be routed through CTestSink,
 * which refuses named rows and cancels the task after a set number of adds.
 */
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/CsvFieldDlg.h"
#include "exchange/ExportCsv.h"
#include "exchange/ImportCsv.h"
#include "foundation/util/MessageBox.h"

#include <QApplication>
#include <QBuffer>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Folder id of the exported folder; MakeSample creates it as a top-level folder with two levels of
// subfolders below it.
constexpr int kSource = 1000000;
// Folder id that imports write into; ImportInto creates a document whose only folder has this id.
constexpr int kTarget = 2000000;

// Every column in the field list's default order, so a round trip through export and import
// carries all data a CSV line can hold.
const QStringList kAllColumns = {QStringLiteral("url_name"),     QStringLiteral("url_address"),
                                 QStringLiteral("url_level"),    QStringLiteral("url_notes"),
                                 QStringLiteral("url_keywords"), QStringLiteral("url_lastacctime")};

// A bookmark row with every column a CSV line can carry.
QString FullUrlSql(int id, const QString& name, const QString& address, int folder, int level,
                   const QString& note, const QString& keywords, const QString& accessed)
{
    // Takes the text by value so replace edits a copy; doubling quotes turns O'Brien into
    // 'O''Brien'.
    const auto quoted = [](QString text) {
        return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
    };
    // Each .arg fills the lowest remaining placeholder, so the call order has to follow %1 to %8.
    return QStringLiteral(
               "insert into kt_url (url_id, url_name, url_address, url_type_id, url_level, url_notes, "
               "url_keywords, url_lastacctime) values (%1, %2, %3, %4, %5, %6, %7, %8)")
        .arg(id)
        .arg(quoted(name), quoted(address))
        .arg(folder)
        .arg(level)
        .arg(quoted(note), quoted(keywords), quoted(accessed));
}

// Fixture whose helpers share one temporary directory, with a counter so that every import gets
// its own target document.
class CsvTest : public ExchangeTest
{
protected:
    // The exported folder's own bookmarks, a subfolder's and a sub-subfolder's, holding the
    // format's delimiters, quotes, line breaks, blanks at the ends, CJK and emoji; and a folder
    // beside it that is not exported.
    QString MakeSample()
    {
        // The four bookmarks under Export are 1000001 and 1000003 (direct), 1000002 (in Sub) and
        // 1000000 (in Deeper); 1000004 sits in Outside and must not appear in any export.
        return MakeDocument(
            QStringLiteral("sample.kt"),
            {FolderSql(kSource, QStringLiteral("Export"), 0),
             FolderSql(1000001, QStringLiteral("Sub"), kSource),
             FolderSql(1000002, QStringLiteral("Deeper"), 1000001),
             FolderSql(1000003, QStringLiteral("Outside"), 0),
             FolderSql(kTarget, QStringLiteral("Target"), 0),
             FullUrlSql(1000000, QStringLiteral("Deep"), QStringLiteral("http://deep.test/"), 1000002, 1,
                        QString(), QString(), QStringLiteral("2020-01-02 03:04:05")),
             FullUrlSql(1000001, QStringLiteral("Smith, John"), QStringLiteral("http://a.test/?x=1,2"),
                        kSource, 3, QStringLiteral("He said \"hi\"\nthen left"),
                        QStringLiteral("people,friends"), QStringLiteral("2021-05-06 07:08:09")),
             FullUrlSql(1000002, QStringLiteral("  padded"), QStringLiteral("http://b.test/"), 1000001, 0,
                        QStringLiteral("中文 😀"), QString(), QStringLiteral("1971-01-01 00:00:00")),
             FullUrlSql(1000003, QStringLiteral("Plain"), QString(), kSource, 5, QString(),
                        QStringLiteral("one"), QString()),
             FullUrlSql(1000004, QStringLiteral("Elsewhere"), QStringLiteral("http://outside.test/"), 1000003,
                        0, QString(), QString(), QString())});
    }

    // Opens a second store on the path and exports the kSource subtree with the given columns into
    // memory, expecting Export to report 1.
    QByteArray Export(const QString& path, const QStringList& columns)
    {
        CDocumentExchangeStore store;
        EXPECT_TRUE(store.Open(path, nullptr));
        CExportCsv task(&store);
        task.m_hStartItem = store.FindFolder(kSource);
        task.m_columns = columns;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_EQ(task.Export(buffer), 1);
        return buffer.data();
    }

    // Imports the bytes into the target folder of a fresh document with the columns: the
    // "name|address|level|note|keywords|accessed" of every new row; a NULL note is "<null>".
    QStringList ImportInto(const QByteArray& file, const QStringList& columns)
    {
        // The incremented counter gives each call a fresh file, so rows from earlier cases never
        // mix into later results.
        const QString path = MakeDocument(QStringLiteral("target-%1.kt").arg(++m_nTargets),
                                          {FolderSql(kTarget, QStringLiteral("Target"), 0)});
        {
            CDocumentExchangeStore store;
            EXPECT_TRUE(store.Open(path, nullptr));
            CImportCsv task(&store);
            task.m_hStartItem = store.FindFolder(kTarget);
            // Both the tree item and the numeric folder id are set; the rows are expected to land
            // in the folder with this id.
            task.m_nTargetFolderId = kTarget;
            task.m_columns = columns;
            EXPECT_EQ(task.Import(file), 1);
            // The outcome text is saved before the task goes out of scope so tests can check it
            // after ImportInto returns.
            m_strOutcome = task.GetOutcomeMessage();
        }
        return Rows(path, kTarget);
    }

    // Returns only the folder's direct bookmarks, one query per row using offset in url_id order;
    // ifnull keeps an empty note "" distinct from a NULL note "<null>".
    QStringList Rows(const QString& path, int folder)
    {
        const int count =
            ScalarOn(path, QStringLiteral("select count(*) from kt_url where url_type_id = %1").arg(folder))
                .toInt();
        QStringList rows;
        for (int i = 0; i < count; ++i)
            rows << ScalarOn(
                path, QStringLiteral("select ifnull(url_name, '<null>') || '|' || ifnull(url_address, "
                                     "'<null>') || '|' || ifnull(url_level, '<null>') || '|' || "
                                     "ifnull(url_notes, '<null>') || '|' || ifnull(url_keywords, "
                                     "'<null>') || '|' || ifnull(url_lastacctime, '<null>') from kt_url "
                                     "where url_type_id = %1 order by url_id limit 1 offset %2")
                          .arg(folder)
                          .arg(i));
        return rows;
    }

    // Counts ImportInto calls to name target files target-1.kt, target-2.kt and so on.
    int m_nTargets = 0;
    // Outcome message of the most recent ImportInto.
    QString m_strOutcome;
};

// Exports the sample in a non-default column order to a file through Run and compares it byte for
// byte with the golden file.
TEST_F(CsvTest, WritesTheGoldenFileInTheChosenOrder)
{
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(MakeSample(), nullptr));
    CRecordingContext context;
    CExportCsv task(&store);
    task.m_pProgressDlg = &context;
    task.m_hStartItem = store.FindFolder(kSource);
    task.m_columns = {QStringLiteral("url_address"),  QStringLiteral("url_name"),
                      QStringLiteral("url_keywords"), QStringLiteral("url_level"),
                      QStringLiteral("url_notes"),    QStringLiteral("url_lastacctime")};
    // Run writes to this path, unlike Export in the fixture, which writes to a buffer.
    task.m_strPath = m_dir.FilePath(QStringLiteral("bookmarks.csv"));
    ASSERT_EQ(task.Run(), 1);
    EXPECT_EQ(testsupport::ReadFile(task.m_strPath),
              testsupport::ReadFile(testsupport::DataPath("exchange/csv-golden.csv")));
    EXPECT_EQ(task.GetOutcomeMessage(), QString());
    // Progress total is the four bookmarks of the Export subtree; Elsewhere in Outside is not
    // counted.
    EXPECT_EQ(context.total, 4);
    // Progress ends at 100; the address-only export after it lists the folder's own rows in id
    // order (a.test quoted for its comma, then Plain's empty address), then Sub's and then
    // Deeper's, each line ending in CRLF.
    EXPECT_EQ(context.positions.last(), 100);

    // With only the address: one address a line, after the first line.
    EXPECT_EQ(Export(store.GetConnection().GetPath(), {QStringLiteral("url_address")}),
              QByteArray("URL\r\n\"http://a.test/?x=1,2\"\r\n\r\nhttp://b.test/\r\nhttp://deep.test/\r\n"));
}

// Round trip with all columns. Import trims blanks around unquoted fields, so keeping "  padded"
// requires the export to quote it, and the note with quotes and a line break must survive the same
// way.
TEST_F(CsvTest, ExportAndImportGiveTheSameBookmarks)
{
    const QString path = MakeSample();
    const QByteArray file = Export(path, kAllColumns);
    // Everything is imported into one folder, so the expected order is the exported folder's rows,
    // then Sub's, then Deeper's, matching the order the export writes them.
    QStringList expected = Rows(path, kSource) + Rows(path, 1000001) + Rows(path, 1000002);
    EXPECT_EQ(ImportInto(file, kAllColumns), expected);
    EXPECT_EQ(m_strOutcome, QString());
}

TEST_F(CsvTest, ReadsLinesAsOtherProgramsWriteThem)
{
    // Only three columns are mapped, so any field after the third is ignored and the other columns
    // keep their defaults.
    const QStringList nameUrlLevel = {QStringLiteral("url_name"), QStringLiteral("url_address"),
                                      QStringLiteral("url_level")};
    struct SCase
    {
        const char* name;
        QByteArray file;
        QStringList rows;
    };
    // Columns not filled keep the table's defaults: no note, empty keywords, the never-set date.
    const QString rest = QStringLiteral("|<null>||1971-01-01 00:00:00");
    // Worked levels: " 3" gives 3, "x" and "" give 0, and "7abc" gives 7, so the level is read
    // from its leading digits and falls back to 0.
    const QList<SCase> cases = {
        {"blanks around unquoted fields",
         "A , http://a.test/ , 3\r\n",
         {QStringLiteral("A|http://a.test/|3") + rest}},
        {"the header is skipped",
         "Name,URL,Level\r\nA,http://a.test/,2\r\n",
         {QStringLiteral("A|http://a.test/|2") + rest}},
        {"fewer fields than columns", "A\n", {QStringLiteral("A||0") + rest}},
        {"more fields than columns",
         "A,http://a.test/,1,extra,more\n",
         {QStringLiteral("A|http://a.test/|1") + rest}},
        {"levels",
         "A,u, 3\nB,u,x\nC,u,\nD,u,7abc\n",
         {QStringLiteral("A|u|3") + rest, QStringLiteral("B|u|0") + rest, QStringLiteral("C|u|0") + rest,
          QStringLiteral("D|u|7") + rest}},
        {"an empty line gives an empty bookmark",
         "A,u,1\n\nB,u,2",
         {QStringLiteral("A|u|1") + rest, QStringLiteral("||0") + rest, QStringLiteral("B|u|2") + rest}},
        {"quoted commas, quotes and line breaks",
         "\"Smith, \"\"J\"\"\r\nline\",\"http://a.test/?a=1,2\",4\n",
         {QStringLiteral("Smith, \"J\"\nline|http://a.test/?a=1,2|4") + rest}},
        {"a lone CR ends a line",
         "A,u,1\rB,u,2\r",
         {QStringLiteral("A|u|1") + rest, QStringLiteral("B|u|2") + rest}},
        {"an unterminated quote ends the import",
         "A,u,1\n\"B,u,2\nC,u,3\n",
         {QStringLiteral("A|u|1") + rest}},
        {"not valid UTF-8", "\xB2\xE2\xCA\xD4,u,1\n", {QStringLiteral("测试|u|1") + rest}},
    };
    // SCOPED_TRACE labels any failure with the case name; each case imports into its own new
    // document.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportInto(c.file, nameUrlLevel), c.rows);
    }
    // The last case's bytes were not UTF-8: the outcome names the charset they were read in.
    EXPECT_EQ(m_strOutcome, QStringLiteral("Kestro read the file as GB18030."));
    // Reruns the unterminated-quote input alone so the outcome belongs to it: the open quote
    // swallows the rest of the file as one failed row, and the row before it is kept.
    ImportInto("A,u,1\n\"B,u,2\nC,u,3\n", nameUrlLevel);
    EXPECT_EQ(m_strOutcome,
              QStringLiteral(
                  "Failed to add new URL! (1 bookmark was not added: a quoted field has no closing quote)"));
}

// Fifty lines L0 to L49 with no header. L3 and L5 are refused, and the tenth successful add (L11)
// sets cancel, so ten rows stay and are committed once while both refusals share one message.
TEST_F(CsvTest, FailedRowsAreReportedOnceAndCancelKeepsWhatWasAdded)
{
    QByteArray file;
    for (int i = 0; i < 50; ++i)
        file += "L" + QByteArray::number(i) + ",http://" + QByteArray::number(i) + ".test/\r\n";
    const QString path =
        MakeDocument(QStringLiteral("cancel.kt"), {FolderSql(kTarget, QStringLiteral("Target"), 0)});
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(path, nullptr));
    // The sink wraps the real store; the task is created with the sink, then the sink is given the
    // task so it can cancel it.
    CTestSink sink(store);
    CImportCsv task(&sink);
    sink.task = &task;
    sink.cancelAfter = 10;
    sink.refuse = QStringList{QStringLiteral("L3"), QStringLiteral("L5")};
    task.m_hStartItem = store.FindFolder(kTarget);
    task.m_columns = {QStringLiteral("url_name"), QStringLiteral("url_address")};
    EXPECT_EQ(task.Import(file), 1);
    EXPECT_EQ(sink.commits, 1);
    // The ten rows are L0, L1, L2, L4 and L6 to L11, since L3 and L5 were refused.
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("10"));
    EXPECT_EQ(task.GetOutcomeMessage(),
              QStringLiteral("Failed to add new URL! (2 bookmarks were not added: refused by the test)"));

    // A task with no columns set makes Import return 0 and report that a field must be chosen.
    CImportCsv none(&sink);
    none.m_hStartItem = store.FindFolder(kTarget);
    EXPECT_EQ(none.Import(file), 0);
    EXPECT_EQ(none.GetOutcomeMessage(), QStringLiteral("At least one field will be selected!"));
}

// Row indices follow the default order name, URL, level, note, keywords, last access time, and a
// check mark moves with its field when the field is reordered.
TEST(CsvFieldListTest, ACheckMarkTravelsWithItsField)
{
    CCsvFieldList fields;
    // No field starts out checked.
    EXPECT_TRUE(fields.CheckedColumns().isEmpty());
    fields.SetChecked(1, true); // URL
    // MoveUp returns the field's new row, here 1 to 0.
    EXPECT_EQ(fields.MoveUp(1), 0);
    EXPECT_EQ(fields.LabelAt(0), QStringLiteral("URL"));
    EXPECT_TRUE(fields.IsChecked(0));
    EXPECT_FALSE(fields.IsChecked(1));
    // Moving the top row up returns -1 and changes nothing.
    EXPECT_EQ(fields.MoveUp(0), -1);
    fields.SetChecked(5, true); // Last access time
    // Moving the bottom row down likewise returns -1.
    EXPECT_EQ(fields.MoveDown(5), -1);
    EXPECT_EQ(fields.MoveUp(5), 4);
    EXPECT_EQ(fields.CheckedColumns(),
              (QStringList{QStringLiteral("url_address"), QStringLiteral("url_lastacctime")}));
    // After the two moves the order is URL, name, level, note, last access time, keywords, and
    // SelectAll returns the columns in that order.
    fields.SelectAll();
    EXPECT_EQ(fields.CheckedColumns(),
              (QStringList{QStringLiteral("url_address"), QStringLiteral("url_name"),
                           QStringLiteral("url_level"), QStringLiteral("url_notes"),
                           QStringLiteral("url_lastacctime"), QStringLiteral("url_keywords")}));
}

// Drives the field dialog through its widgets: OK is refused while no field is checked, and the
// check state moves with a field when it is reordered.
TEST(CsvFieldDlgTest, OkNeedsAFieldAndGivesTheCheckedOnesInOrder)
{
    QStringList boxes;
    // The replacement handler records each message text and answers Ok, so no modal box blocks the
    // test; the previous handler is restored at the end.
    const MessageBoxHandler previous = SetMessageBoxHandler(
        [&](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
            boxes << text;
            return QMessageBox::Ok;
        });
    CCsvFieldDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("CSV(Delimited) file format"));
    QTreeWidget* list = dialog.FieldList();
    ASSERT_EQ(list->topLevelItemCount(), 6);
    // Column 0 shows the row number and column 1 the field label.
    EXPECT_EQ(list->topLevelItem(3)->text(0), QStringLiteral("3"));
    EXPECT_EQ(list->topLevelItem(3)->text(1), QStringLiteral("note"));
    // Move up stays disabled while no row is selected.
    EXPECT_FALSE(dialog.Button(CCsvFieldDlg::IDC_MOVE_UP)->isEnabled());

    dialog.accept();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("At least one field will be selected!")});
    // With nothing checked, accept shows the message and leaves the dialog not accepted.
    EXPECT_EQ(dialog.result(), 0);

    list->topLevelItem(1)->setCheckState(0, Qt::Checked); // URL
    list->topLevelItem(1)->setSelected(true);
    // Selecting a row below the top enables move up.
    EXPECT_TRUE(dialog.Button(CCsvFieldDlg::IDC_MOVE_UP)->isEnabled());
    dialog.Button(CCsvFieldDlg::IDC_MOVE_UP)->click();
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("URL"));
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // The row number text is redone after the move, so the moved row now reads 0.
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("0"));
    // At the top row only move down is offered.
    EXPECT_FALSE(dialog.Button(CCsvFieldDlg::IDC_MOVE_UP)->isEnabled());
    EXPECT_TRUE(dialog.Button(CCsvFieldDlg::IDC_MOVE_DOWN)->isEnabled());

    list->topLevelItem(4)->setCheckState(0, Qt::Checked); // Keywords
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // Checked fields come back in list order: URL at row 0, then keywords at row 4.
    EXPECT_EQ(dialog.GetColumns(),
              (QStringList{QStringLiteral("url_address"), QStringLiteral("url_keywords")}));
    // The successful accept showed no further message.
    EXPECT_EQ(boxes.size(), 1);

    dialog.Button(CCsvFieldDlg::IDC_SELECT_ALL)->click();
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(list->topLevelItem(row)->checkState(0), Qt::Checked);
    SetMessageBoxHandler(previous);
}

} // namespace
