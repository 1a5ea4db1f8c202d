/*
 * Exercises the file property dialog and the helpers behind it: reading and writing the kt_file
 * row, counting tree entries, and applying a new password to a flag and a digest. The fixture
 * builds a CFilePropDlg from given data, fixed facts and counts, shows it, and processes events
 * before the checks run. Most tests click OK and then check three things: whether the sheet was
 * accepted, which page is current, and what ended up in m_data. The recorder collects the text of
 * message boxes, so a failed validation can be asserted without a modal box blocking the test.
 */
#include "store/FilePropDlg.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/ui/BMSmallControls.h"
#include "store/FilePropPages.h"
#include "store/KeywordListEdit.h"
#include "store/PasswordDlg.h"
#include "tests/store/MessageBoxRecorder.h"
#include "tests/store/StoreFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using S = CPgFilePropSecurity;

class FilePropDlgTest : public StoreTest
{
protected:
    // Facts and counts are set apart from m_data, because the dialog keeps them separately.
    // Processing events lets the shown pages settle before a test reads their widgets.
    std::unique_ptr<CFilePropDlg> Show(const FilePropData& data)
    {
        auto sheet = std::make_unique<CFilePropDlg>();
        sheet->m_data = data;
        sheet->m_facts.fileName = QStringLiteral("a.kt");
        sheet->m_facts.readOnly = true;
        // Every count differs, so the statics list check can tell which field lands in which row:
        // URL 5, folders 2, valid 4, updated 1, duplicated 3.
        sheet->m_counts = {5, 2, 4, 1, 3};
        sheet->show();
        QApplication::processEvents();
        return sheet;
    }

    CMessageBoxRecorder m_recorder;
    // Members initialize in declaration order, so m_recorder must stay above this reference to its
    // list.
    QStringList& m_boxes = m_recorder.boxes;
};

// Every field differs from a default FilePropData, so a round trip that drops or swaps a field
// fails. The title mixes an apostrophe, a %1 placeholder and CJK text, the notes hold a newline,
// and isValid is 'N' while the other flags are 'Y'.
FilePropData Distinctive()
{
    FilePropData d;
    d.title = QStringLiteral("It's %1 标题");
    d.subject = QStringLiteral("topic");
    d.fileClass = QStringLiteral("class 'c'");
    d.keywords = QStringLiteral("k,l");
    d.notes = QStringLiteral("a\nb");
    d.userName = QStringLiteral("me");
    d.userAddress = QStringLiteral("street");
    d.userCompany = QStringLiteral("co");
    d.userInfo = QStringLiteral("info");
    d.openPwd = CPasswordDlg::StoredDigest(QStringLiteral("open"));
    d.modifyPwd = CPasswordDlg::StoredDigest(QStringLiteral("modify"));
    d.lastModifier = QStringLiteral("someone");
    d.modifyTimes = 42;
    d.isCompress = u'Y';
    d.isEcrypt = u'Y';
    d.isValid = u'N';
    d.isNeedOpenPwd = u'Y';
    d.isNeedModPwd = u'Y';
    return d;
}

} // namespace

TEST_F(FilePropDlgTest, TheFileRowGoesToTheRecordAndBack)
{
    const QString path = MakeDocument(QStringLiteral("f.kt"));
    CNXDBConnect db;
    ASSERT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
    CNXDBRecord row;
    ASSERT_TRUE(row.Open(QStringLiteral("kt_file"), QStringLiteral("file_id"), 1, &db));
    FilePropData fresh;
    // Reading the freshly made document first shows the defaults it starts with, before any write.
    kestro::ReadFileRow(row, fresh);
    EXPECT_EQ(fresh.isNeedOpenPwd, u'N') << "a NULL flag keeps the record's value";
    EXPECT_EQ(fresh.title, QStringLiteral("尚未命名文件"));

    const FilePropData data = Distinctive();
    kestro::WriteFileRow(data, row);
    ASSERT_TRUE(row.Save()) << qPrintable(row.GetLastError());
    // A separate record is opened so the comparison sees what Save put in the database, not the
    // values still cached in row.
    CNXDBRecord loaded;
    ASSERT_TRUE(loaded.Open(QStringLiteral("kt_file"), QStringLiteral("file_id"), 1, &db));
    FilePropData back;
    kestro::ReadFileRow(loaded, back);
    EXPECT_EQ(back, data);
    // A count of one shows that Save updated row 1 in place instead of inserting a second row.
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_file")), QStringLiteral("1"));
}

TEST_F(FilePropDlgTest, CountsComeFromTheTree)
{
    const QString path = MakeDocument(
        QStringLiteral("c.kt"),
        {FolderSql(1, "A", 0), FolderSql(2, "B", 1),
         QStringLiteral(
             "insert into kt_url (url_id, url_type_id, url_isvalid, url_isduplicated, url_isupdated) "
             "values (1, 1, 'Y', 'N', 'N'), (2, 1, 'N', 'Y', 'N'), (3, 2, 'Y', 'Y', 'Y')")});
    ASSERT_TRUE(m_tree.OpenFile(path));
    // Of the three inserted URLs, 1 and 3 are valid and 2 and 3 are duplicated, which gives 2 for
    // both counts.
    const SFileCounts counts = kestro::ReadFileCounts(m_tree);
    EXPECT_EQ(counts.urls, 3);
    EXPECT_EQ(counts.folders, 2);
    EXPECT_EQ(counts.valid, 2);
    EXPECT_EQ(counts.duplicated, 2);
    // The updated count is checked against the tree's own counter rather than against a fixed
    // number.
    EXPECT_EQ(counts.updated, m_tree.CountUpdatedUrls());
}

TEST(FilePasswordTest, PasswordRules)
{
    const QString old = CPasswordDlg::StoredDigest(QStringLiteral("old"));
    const QString fresh = CPasswordDlg::StoredDigest(QStringLiteral("new"));
    const QString mismatch = QStringLiteral("Your passwords did not match. Please retype them!");
    const QString missing = QStringLiteral("missing");
    struct Case
    {
        const char* what;
        // The bool is whether the required box is ticked, followed by the typed password and the
        // retyped one.
        SNewPassword entry;
        QChar flag;
        QString digest;
        QChar flagAfter;
        QString digestAfter;
        QString message;
    };
    // An empty return means success. The flag and digest are in-out values. Two cases show that
    // clearing the flag keeps the digest, so ticking the flag again with nothing typed brings the
    // old digest back. A mismatch leaves both values untouched, and a flag with no typed and no
    // stored password returns the caller's missing text.
    const Case cases[] = {
        {"untouched", {true, "", ""}, u'Y', old, u'Y', old, ""},
        {"set", {true, "new", "new"}, u'N', "", u'Y', fresh, ""},
        {"change", {true, "new", "new"}, u'Y', old, u'Y', fresh, ""},
        {"clear keeps the digest", {false, "", ""}, u'Y', old, u'N', old, ""},
        {"set again with the old digest", {true, "", ""}, u'N', old, u'Y', old, ""},
        {"mismatch", {true, "new", "neW"}, u'N', "", u'N', "", mismatch},
        {"mismatch on a change", {true, "new", ""}, u'Y', old, u'Y', old, mismatch},
        {"flag without any password", {true, "", ""}, u'N', "", u'N', "", missing},
        {"no flag, nothing stored", {false, "", ""}, u'N', "", u'N', "", ""},
    };
    for (const Case& c : cases) {
        QChar flag = c.flag;
        QString digest = c.digest;
        EXPECT_EQ(kestro::ApplyNewPassword(c.entry, flag, digest, missing), c.message) << c.what;
        EXPECT_EQ(flag, c.flagAfter) << c.what;
        EXPECT_EQ(digest, c.digestAfter) << c.what;
    }
    QChar flag = u'N';
    QString digest;
    // A 255-character password still yields a 30-character digest.
    const QString longPassword(255, u'p');
    kestro::ApplyNewPassword({true, longPassword, longPassword}, flag, digest, missing);
    EXPECT_EQ(digest.size(), 30);
}

TEST_F(FilePropDlgTest, OkWithoutTouchingKeepsEverythingAndShowsTheFacts)
{
    const FilePropData data = Distinctive();
    auto sheet = Show(data);
    EXPECT_EQ(sheet->GetCaptionText(), QStringLiteral("File property"));
    EXPECT_FALSE(sheet->SaveAsDefaultButton().isVisible());
    ASSERT_EQ(sheet->Sheet().GetPageCount(), 5);
    EXPECT_EQ(sheet->Sheet().currentIndex(), 0);
    EXPECT_EQ(sheet->GeneralPage()->Text(CPgFilePropGeneral::IDC_FILE_NAME)->text(), QStringLiteral("a.kt"));
    EXPECT_TRUE(sheet->GeneralPage()->Check(CPgFilePropGeneral::IDC_READ_ONLY)->isChecked());
    EXPECT_FALSE(sheet->GeneralPage()->Check(CPgFilePropGeneral::IDC_ENCRYPTED)->isEnabled());
    EXPECT_EQ(sheet->StaticsPage()->Text(CPgFilePropStatics::IDC_MODIFY_TIMES)->text(), QStringLiteral("42"));
    // The password edits stay empty even though Distinctive stores both digests.
    EXPECT_TRUE(sheet->SecurityPage()->Edit(S::IDC_OPEN_PASSWORD)->text().isEmpty())
        << "digests are never shown";

    QStringList rows;
    for (int i = 0; i < sheet->StaticsPage()->List()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = sheet->StaticsPage()->List()->topLevelItem(i);
        rows << item->text(0) + u'=' + item->text(1);
    }
    EXPECT_EQ(rows, QStringList({"Folder count=2", "URL count=5", "Valid URL=4", "Updated URL=1",
                                 "Duplicated URL=3"}));

    // Read-only is a fact, not part of m_data. Unticking it shows that OK writes the fact back,
    // while the data itself must come through unchanged.
    sheet->GeneralPage()->Check(CPgFilePropGeneral::IDC_READ_ONLY)->setChecked(false);
    sheet->OkButton().click();
    EXPECT_TRUE(m_boxes.isEmpty()) << qPrintable(m_boxes.join('\n'));
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(sheet->m_data, data);
    EXPECT_FALSE(sheet->m_facts.readOnly);
    EXPECT_EQ(sheet->m_facts.fileName, QStringLiteral("a.kt"));
}

TEST_F(FilePropDlgTest, NewPasswordsAreTypedTwiceAndAFlagNeedsAPassword)
{
    FilePropData data; // no passwords stored
    auto sheet = Show(data);
    CPgFilePropSecurity* page = sheet->SecurityPage();
    EXPECT_FALSE(page->Edit(S::IDC_OPEN_PASSWORD)->isEnabled());
    page->Check(S::IDC_OPEN_REQUIRED)->setChecked(true);
    EXPECT_TRUE(page->Edit(S::IDC_OPEN_PASSWORD)->isEnabled());
    EXPECT_TRUE(page->Edit(S::IDC_OPEN_RETYPED)->isEnabled());
    EXPECT_EQ(page->Edit(S::IDC_OPEN_PASSWORD)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page->Edit(S::IDC_OPEN_RETYPED)->echoMode(), QLineEdit::Password);

    // Ticking the flag with nothing typed and nothing stored must be refused. The sheet stays open
    // and switches to the security page.
    sheet->OkButton().click();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].contains(QStringLiteral("open password"))) << qPrintable(m_boxes[0]);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->Sheet().currentWidget(), page);

    page->Edit(S::IDC_OPEN_PASSWORD)->setText(QStringLiteral("secret"));
    page->Edit(S::IDC_OPEN_RETYPED)->setText(QStringLiteral("secreT"));
    sheet->OkButton().click();
    EXPECT_EQ(m_boxes.last(), QStringLiteral("Kestro:Your passwords did not match. Please retype them!"));
    // After a mismatch both edits are emptied so the user retypes them, and m_data is not touched.
    EXPECT_TRUE(page->Edit(S::IDC_OPEN_PASSWORD)->text().isEmpty());
    EXPECT_TRUE(page->Edit(S::IDC_OPEN_RETYPED)->text().isEmpty());
    EXPECT_EQ(sheet->m_data, data);

    page->Edit(S::IDC_OPEN_PASSWORD)->setText(QStringLiteral("secret"));
    page->Edit(S::IDC_OPEN_RETYPED)->setText(QStringLiteral("secret"));
    sheet->OkButton().click();
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(sheet->m_data.isNeedOpenPwd, u'Y');
    EXPECT_EQ(sheet->m_data.openPwd, CPasswordDlg::StoredDigest(QStringLiteral("secret")));
    // Only the open password was set, so the modify flag and digest keep their defaults.
    EXPECT_EQ(sheet->m_data.isNeedModPwd, u'N');
    EXPECT_TRUE(sheet->m_data.modifyPwd.isEmpty());
}

TEST_F(FilePropDlgTest, LongStoredTextsAreShownWholeAndRefusedWhereTheyAre)
{
    FilePropData data;
    // Both values exceed their limits: title 130 against 128, and author info 256 against 255.
    // They are still shown whole.
    data.title = QString(130, u't');
    data.userInfo = QString(256, u'i');
    auto sheet = Show(data);
    EXPECT_EQ(sheet->SummaryPage()->Edit(CPgFilePropSummary::IDC_TITLE)->text().size(), 130);
    EXPECT_EQ(sheet->AuthorPage()->NoteEdit()->toPlainText().size(), 256);

    // Each click reports one error and selects its page. With both values too long, the author
    // page's error comes first. Once it is fixed, the summary's error follows.
    sheet->OkButton().click();
    EXPECT_EQ(m_boxes.last(), QStringLiteral("Kestro:Please enter no more than 255 characters."));
    EXPECT_EQ(sheet->Sheet().currentWidget(), sheet->AuthorPage());
    sheet->AuthorPage()->NoteEdit()->setPlainText(QStringLiteral("short"));
    sheet->OkButton().click();
    EXPECT_EQ(m_boxes.last(), QStringLiteral("Kestro:Please enter no more than 128 characters."));
    EXPECT_EQ(sheet->Sheet().currentWidget(), sheet->SummaryPage());
    EXPECT_TRUE(sheet->isVisible());

    // Typing stops at the limit.
    QLineEdit* title = sheet->SummaryPage()->Edit(CPgFilePropSummary::IDC_TITLE);
    title->setText(QString(127, u't'));
    title->setFocus();
    title->end(false);
    // With 127 characters there is room for one more, so only 'x' goes in and the title reaches
    // exactly 128.
    QTest::keyClicks(title, QStringLiteral("xyz"));
    EXPECT_EQ(title->text(), QString(127, u't') + u'x');
    sheet->OkButton().click();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(sheet->m_data.title, title->text());

    // A standalone summary page exercises the keyword editor without a sheet around it.
    CPgFilePropSummary summary;
    EXPECT_EQ(summary.Keywords()->Input()->maxLength(), 32);
    summary.SetKeywords(QStringLiteral("kestro"));
    summary.Keywords()->Input()->setText(QStringLiteral("KESTRO"));
    // "KESTRO" is refused against "kestro", so the duplicate check ignores case.
    summary.Keywords()->AddInput();
    EXPECT_EQ(m_boxes.last(), QStringLiteral("Kestro:Keyword can not be duplicate，Input again!"));
    EXPECT_EQ(summary.Keywords()->List()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(FilePropDlgTest, APasteLongerThanTheRoomLeftIsCutToFit)
{
    auto sheet = Show(FilePropData());
    CPgFilePropSecurity* security = sheet->SecurityPage();
    // Ticking the modify flag enables the modify password edits, which the previous test shows are
    // disabled without it.
    security->Check(S::IDC_MODIFY_REQUIRED)->setChecked(true);
    struct Case
    {
        const char* name;
        QLineEdit* edit;
        int limit;
    };
    const Case cases[] = {
        {"title", sheet->SummaryPage()->Edit(CPgFilePropSummary::IDC_TITLE), 128},
        {"modify password", security->Edit(S::IDC_MODIFY_PASSWORD), 255},
        {"modify password again", security->Edit(S::IDC_MODIFY_RETYPED), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit->setText(QStringLiteral("ab"));
        c.edit->setCursorPosition(1);
        // Pasting a full limit's worth into "ab" between the two letters leaves room for limit
        // minus 2 characters. For the title, 126 p's go in, the text reaches 128 and the cursor
        // ends at 127, just before 'b'.
        QApplication::clipboard()->setText(QString(c.limit, u'p'));
        c.edit->paste();
        EXPECT_EQ(c.edit->text(), u'a' + QString(c.limit - 2, u'p') + u'b');
        EXPECT_EQ(c.edit->cursorPosition(), c.limit - 1);
        // No room left: nothing goes in, and the text stays.
        c.edit->paste();
        EXPECT_EQ(c.edit->text().size(), c.limit);
    }
}
