/*
 * Tests for the folder property sheet. The first test writes every kt_type column through
 * WriteTypeRow and reads it back with ReadTypeRow. Others cover the defaults kept in settings and
 * the secret store, the refusal of a parent inside the folder's own subtree, the length and name
 * checks run on OK, and the typing and paste limits of the edit page. Show builds each sheet with
 * a scripted folder chooser, and a message box recorder collects every box text in m_boxes, so
 * nothing waits on the user. Tests set widgets, click OK, then read result() and m_data.
 */
#include "store/TypePropDlg.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBRecord.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "platform/secrets/SecretStore.h"
#include "store/FolderChooser.h"
#include "store/KeywordListEdit.h"
#include "tests/store/MessageBoxRecorder.h"
#include "tests/store/StoreFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Stands in for the folder chooser: every request is recorded and answered with the preset next
// id.
class CScriptedChooser final : public IFolderChooser
{
public:
    bool Choose(SFolderChoice& choice) override
    {
        // The request is copied before it is filled in, so asked holds what the page sent
        // (excluded id, rootForbidden), not the answer.
        asked.push_back(choice);
        choice.chosen = next;
        // The path is built from the id: next = 4 gives "path of 4" plus a backslash, so a test
        // can tell which choice reached m_data.parentPath.
        choice.path = QStringLiteral("path of %1\\").arg(next);
        // Returning true on every call means this chooser has no cancel case; tests of a cancelled
        // chooser need the list-side fake instead.
        return true;
    }
    int next = 0;
    std::vector<SFolderChoice> asked;
};

class TypePropDlgTest : public StoreTest
{
protected:
    // m_data, the edit flag, the chooser and the subtree are all set before show(), so they are in
    // place when the sheet appears; processEvents lets showing finish before a test reads or types
    // into widgets.
    std::unique_ptr<CTypePropDlg> Show(const TypePropData& data, bool editExisting,
                                       const QSet<int>& subtree = {})
    {
        auto sheet = std::make_unique<CTypePropDlg>(m_settings);
        sheet->m_data = data;
        sheet->m_bEditExisting = editExisting;
        sheet->SetFolderChooser(&m_chooser);
        sheet->SetSubtree(subtree);
        sheet->show();
        QApplication::processEvents();
        return sheet;
    }

    CMemoryRegistry m_registry;
    CSettingsStore m_settings{m_registry};
    CScriptedChooser m_chooser;
    CMessageBoxRecorder m_recorder;
    // A reference into the recorder, so clearing m_boxes also clears the recorder's list between
    // cases.
    QStringList& m_boxes = m_recorder.boxes;
};

// Every field gets a value that differs from its default and mixes quotes, a "%1" placeholder,
// non-ASCII text and a newline. A column that is dropped, swapped or escaped wrongly on its way to
// the row then shows up as an inequality.
TypePropData Distinctive()
{
    TypePropData d;
    d.name = QStringLiteral("It's %1 文件夹");
    d.parentId = 1000001;
    d.keywords = QStringLiteral("a,b'c");
    d.needPwd = u'Y';
    d.typePwd = QStringLiteral("0123456789abcdef0123456789abcd");
    d.notes = QStringLiteral("note \"x\"\nsecond");
    d.autoCheck = u'Y';
    d.checkInterval = 3;
    d.intervalValue = u'W';
    d.starDatetime = QStringLiteral("2025-01-02 03:04:05");
    d.doUpdate = d.doFailed = d.showMsgbox = d.playWave = u'Y';
    d.wavePath = QStringLiteral("/s/a'b.wav");
    d.sendMail = u'Y';
    d.mailTo = QStringLiteral("x@y.z");
    d.mailWhys = d.mailVisited = d.downloadFile = d.downloadVisited = u'Y';
    d.downloadPath = QStringLiteral("/d/下载");
    return d;
}

} // namespace

TEST_F(TypePropDlgTest, EveryColumnGoesToTheRowAndComesBack)
{
    const QString path = MakeDocument(QStringLiteral("t.kt"));
    CNXDBConnect db;
    ASSERT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
    const TypePropData data = Distinctive();
    CNXDBRecord row;
    // Opening on key -1 makes a new row; the id it gets comes from GetKey after Save.
    ASSERT_TRUE(row.Open(QStringLiteral("kt_type"), QStringLiteral("type_id"), -1, &db));
    kestro::WriteTypeRow(data, row);
    ASSERT_TRUE(row.Save()) << qPrintable(row.GetLastError());

    CNXDBRecord loaded;
    // A second record opened on the saved key reads the row back, so the comparison is against
    // stored data and not the writer's buffer.
    ASSERT_TRUE(loaded.Open(QStringLiteral("kt_type"), QStringLiteral("type_id"), row.GetKey(), &db));
    TypePropData back;
    kestro::ReadTypeRow(loaded, back);
    TypePropData expected = data;
    // The only field expected to change on the round trip is the id assigned by the database.
    expected.typeId = row.GetKey();
    EXPECT_EQ(back, expected);
    // Read through a separate connection as well, so the name is in the file and not only in the
    // record.
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select type_name from kt_type")), data.name);

    // Editing a protected folder keeps its flag and digest: the page has no control for either.
    auto sheet = Show(back, true);
    sheet->EditPage()->NameEdit()->setText(QStringLiteral("renamed"));
    sheet->OkButton().click();
    // Asserted, so the m_data checks below run only when OK was accepted.
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(sheet->m_data.needPwd, u'Y');
    EXPECT_EQ(sheet->m_data.typePwd, data.typePwd);
    EXPECT_EQ(sheet->m_data.name, QStringLiteral("renamed"));
}

TEST_F(TypePropDlgTest, NewFolderStartsFromTheDefaultsUnderTheirOwnNames)
{
    // With nothing saved yet, the loaded defaults equal a default-constructed TypePropData.
    EXPECT_EQ(CTypeDefaults::Load(m_settings).Values(), TypePropData());

    TypePropData saved = Distinctive();
    ASSERT_TRUE(CTypeDefaults::Save(saved, m_settings));
    const QString section = CTypeDefaults::kSection;
    // Character fields are stored as the integer code of the character: 'W' for the interval type,
    // 'Y' for the flags.
    EXPECT_EQ(m_settings.GetProfileInt(section, "Interval_Type", 0), 'W');
    EXPECT_EQ(m_settings.GetProfileString(section, "Start_Datetime"), saved.starDatetime);
    EXPECT_EQ(m_settings.GetProfileString(section, "Mail_To"), saved.mailTo);
    EXPECT_EQ(m_settings.GetProfileString(section, "Down_Path"), saved.downloadPath);
    EXPECT_EQ(m_settings.GetProfileInt(section, "Show_MsgBox", 0), 'Y');
    EXPECT_EQ(m_settings.GetProfileString(section, "Pwd", "none"), "none")
        << "the digest is not in the settings";
    // The digest is kept in the secret store, under the same section and key name that the
    // settings would have used.
    EXPECT_EQ(CSecretStore().ReadSecret(section, "Pwd"), saved.typePwd);

    TypePropData fresh;
    fresh.parentId = 1000005;
    fresh.parentPath = QStringLiteral("File\\P\\");
    // editExisting is false, so this sheet is a new folder: the other fields come from the saved
    // defaults while the parent still comes from fresh.
    auto sheet = Show(fresh, false);
    EXPECT_EQ(sheet->GetCaptionText(), QStringLiteral("Folder property"));
    // The save-as-default button stays hidden on this sheet.
    EXPECT_FALSE(sheet->SaveAsDefaultButton().isVisible());
    EXPECT_EQ(sheet->EditPage()->NameEdit()->text(), saved.name);
    EXPECT_EQ(sheet->EditPage()->ParentEdit()->text(), fresh.parentPath);
    sheet->OkButton().click();
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    // Expected result: the saved defaults, with no id (-1) and with fresh's parent id and path.
    TypePropData expected = saved;
    expected.typeId = -1;
    expected.parentId = fresh.parentId;
    expected.parentPath = fresh.parentPath;
    EXPECT_EQ(sheet->m_data, expected);
    // Saving a default-constructed TypePropData removes the stored digest, so the read falls back
    // to the given "gone".
    CTypeDefaults::Save(TypePropData(), m_settings);
    EXPECT_EQ(CSecretStore().ReadSecret(section, "Pwd", "gone"), "gone");
}

TEST_F(TypePropDlgTest, ParentCanNotBeTheFolderOrBelowIt)
{
    // A(1): B(2): C(3); D(4)
    const QString path = MakeDocument(QStringLiteral("p.kt"), {FolderSql(1, "A", 0), FolderSql(2, "B", 1),
                                                               FolderSql(3, "C", 2), FolderSql(4, "D", 0)});
    ASSERT_TRUE(m_tree.OpenFile(path));
    // The subtree of A is A with every folder below it; D, beside A, is left out, and a file root
    // gives an empty set.
    const QSet<int> subtree = kestro::FolderSubtreeIds(m_tree.FindFolderItem(1, true));
    EXPECT_EQ(subtree, QSet<int>({1, 2, 3}));
    EXPECT_TRUE(kestro::FolderSubtreeIds(FileRoot(0)).isEmpty());

    const QString refused = QStringLiteral("Kestro:The parent folder can not be the folder itself or one of "
                                           "its subfolders, please select other folder!");
    TypePropData a;
    a.typeId = 1;
    a.name = QStringLiteral("A");
    a.parentPath = QStringLiteral("File\\");
    struct Case
    {
        int parent;
        bool accepted;
    };
    // Parents 3, 2 and 1 are A's grandchild, child and A itself and must be refused; 4 is
    // unrelated and 0 is the parent id of top-level folders in these rows, so both are accepted.
    for (const Case& c : {Case{3, false}, Case{2, false}, Case{1, false}, Case{4, true}, Case{0, true}}) {
        m_boxes.clear();
        auto sheet = Show(a, true, subtree);
        m_chooser.next = c.parent;
        sheet->EditPage()->ChooseParent();
        // The chooser is told to hide A's own id (1), and the root stays allowed as a parent.
        EXPECT_EQ(m_chooser.asked.back().excluded, 1);
        EXPECT_FALSE(m_chooser.asked.back().rootForbidden);
        sheet->OkButton().click();
        EXPECT_EQ(sheet->result() == QDialog::Accepted, c.accepted) << c.parent;
        if (c.accepted) {
            EXPECT_EQ(sheet->m_data.parentId, c.parent);
            EXPECT_EQ(sheet->m_data.parentPath, QStringLiteral("path of %1\\").arg(c.parent));
        } else {
            EXPECT_EQ(m_boxes, QStringList({refused})) << c.parent;
            // On a refused OK, m_data keeps its previous parentId of 0 even though the chooser
            // returned c.parent.
            EXPECT_EQ(sheet->m_data.parentId, 0) << "nothing collected";
        }
    }

    // A new folder has no subtree and excludes nothing.
    auto sheet = Show(TypePropData(), false);
    sheet->EditPage()->ChooseParent();
    EXPECT_EQ(m_chooser.asked.back().excluded, -1);
}

TEST_F(TypePropDlgTest, NameAndLengthChecksNameVisibleFields)
{
    TypePropData data;
    // 300 characters is over the 255 the OK check allows; a stored note that long must still load.
    data.notes = QString(300, u'n');
    auto sheet = Show(data, true);
    QPlainTextEdit* note = sheet->EditPage()->NoteEdit();
    EXPECT_EQ(note->toPlainText().size(), 300) << "a stored long note is shown whole";
    // Every field the checks name is in view on the page.
    for (QWidget* field :
         {static_cast<QWidget*>(sheet->EditPage()->NameEdit()),
          static_cast<QWidget*>(sheet->EditPage()->Keywords()->Input()), static_cast<QWidget*>(note)}) {
        // Each checked field must be at least partly visible and lie inside the page, with its
        // geometry mapped into page coordinates through its parent, so the user can see the field
        // a message names.
        EXPECT_FALSE(field->visibleRegion().isEmpty());
        EXPECT_TRUE(sheet->EditPage()->rect().contains(
            field->geometry().translated(field->parentWidget()->mapTo(sheet->EditPage(), QPoint(0, 0)))));
    }

    sheet->OkButton().click();
    // The length check comes before the name check: the empty name is reported only once the note
    // fits, and focus moves to the note.
    EXPECT_EQ(m_boxes, QStringList({"Kestro:Please enter no more than 255 characters."}));
    EXPECT_EQ(sheet->focusWidget(), note);
    note->setPlainText(QString(255, u'n')); // what the user shortened it to
    sheet->OkButton().click();
    EXPECT_EQ(m_boxes.last(), QStringLiteral("Kestro:Please enter folder name!"));
    sheet->EditPage()->NameEdit()->setText(QStringLiteral(" "));
    sheet->OkButton().click();
    // Only an empty name is refused; a name of blanks passes the check.
    EXPECT_EQ(sheet->result(), QDialog::Accepted) << "a name of blanks is a name";
    // Two boxes in all: the third OK showed none.
    EXPECT_EQ(m_boxes.size(), 2);
}

TEST_F(TypePropDlgTest, TypingStopsAtTheLimits)
{
    CPgTypePropEdit page;
    page.show();
    page.NoteEdit()->setPlainText(QString(254, u'x'));
    QApplication::processEvents();
    page.NoteEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(page.NoteEdit(), QStringLiteral("abc"));
    QApplication::processEvents();
    // At 254 characters one more fits: of the three typed keys only 'a' is kept, giving 255.
    EXPECT_EQ(page.NoteEdit()->toPlainText(), QString(254, u'x') + u'a');
    page.Keywords()->Input()->setText(QString(70, u'k'));
    // setText with 70 characters keeps only 64, so the keyword input has its own length cap.
    EXPECT_EQ(page.Keywords()->Input()->text().size(), 64);
}

TEST_F(TypePropDlgTest, APasteIntoTheNoteIsCutToFit)
{
    CPgTypePropEdit page;
    page.show();
    QPlainTextEdit* note = page.NoteEdit();
    note->setPlainText(QStringLiteral("ab"));
    QApplication::processEvents();
    QTextCursor at = note->textCursor();
    at.setPosition(1);
    note->setTextCursor(at);
    QApplication::clipboard()->setText(QString(300, u'p'));
    note->paste();
    QApplication::processEvents();
    // Pasting 300 characters between 'a' and 'b' keeps only 253 of them, so the note is 255 long:
    // 2 existing plus 253.
    EXPECT_EQ(note->toPlainText(), u'a' + QString(253, u'p') + u'b');
    // The cursor ends right after the kept part: position 1 plus 253 pasted gives 254.
    EXPECT_EQ(note->textCursor().position(), 254);
}

TEST_F(TypePropDlgTest, TheNameHasTheFocusAndEnterInTheKeywordInputAddsIt)
{
    auto sheet = Show(TypePropData(), false);
    // A new folder's sheet opens with the focus on the name.
    EXPECT_EQ(sheet->focusWidget(), sheet->EditPage()->NameEdit());

    QLineEdit* input = sheet->EditPage()->Keywords()->Input();
    input->setFocus();
    input->setText(QStringLiteral("daily"));
    // Return in the keyword input adds the typed word as an item; it must not reach the sheet's
    // default OK button.
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(sheet->EditPage()->Keywords()->Items(), QStringList{QStringLiteral("daily")});
    EXPECT_TRUE(sheet->isVisible()) << "Enter did not press OK";
    EXPECT_TRUE(m_boxes.isEmpty()) << qPrintable(m_boxes.join(u'\n'));
}
