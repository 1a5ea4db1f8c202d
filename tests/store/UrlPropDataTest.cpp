/*
 * Tests how a bookmark's properties, held in UrlPropData, are stored. WriteUrlRow and ReadUrlRow
 * carry every field to and from a kt_url record, and raw SQL on the document file checks what was
 * actually stored. CheckUrlPropData is checked for the order in which it reports missing input,
 * and LevelStars for its star text. CUrlDefaults is checked for saving defaults to a settings
 * store, applying them to a new bookmark, and dropping any saved login data.
 */
#include "store/UrlPropData.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBRecord.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "platform/secrets/SecretStore.h"
#include "tests/store/StoreFixture.h"

namespace {

// A bookmark with a value of its own in every field, texts that SQL and format strings trip on.
UrlPropData Distinctive()
{
    UrlPropData d;
    d.name = QStringLiteral("It's \"quoted\" %1 名前");
    d.address = QStringLiteral("http://example.org/a%2Fb?q='x'&n=%1");
    d.typeId = 1000007;
    d.level = 4;
    d.notes = QStringLiteral("line one\nline two ''");
    d.keywords = QStringLiteral("java,javascript,中文");
    // Every flag is set to Y except isValid, which is N, and intervalValue uses H. A column that
    // is dropped or swapped on the way through the record therefore breaks the equality check.
    d.updateTtl = u'Y';
    d.updateAddr = u'Y';
    d.needAuth = u'Y';
    d.authName = QStringLiteral("o'brien");
    d.authPwd = QStringLiteral("p%1'w\"d");
    d.isValid = u'N';
    d.isDuplicated = u'Y';
    d.isChecking = u'Y';
    d.isUpdated = u'Y';
    d.lastAccTime = QStringLiteral("2024-01-02 03:04:05");
    d.lastChkTime = QStringLiteral("2024-02-03 04:05:06");
    d.lastMfyTime = QStringLiteral("2024-03-04 05:06:07");
    d.docType = QStringLiteral("text/html");
    d.docLen = 123456;
    d.autoCheck = u'Y';
    d.chkInterval = 7;
    d.intervalValue = u'H';
    d.starDatetime = QStringLiteral("2025-05-06 07:08:09");
    d.chkMethod = 2;
    d.chkIgnore = QStringLiteral("ignore 'this'");
    d.impTitle = QStringLiteral("标题 '1'");
    d.impAddr = QStringLiteral("http://example.org/%d");
    d.impDesc = QStringLiteral("desc %s");
    d.impKeywds = QStringLiteral("k1,k2");
    d.impOthers = QStringLiteral("others");
    d.doUpdate = u'Y';
    d.doFailed = u'Y';
    d.showMsgbox = u'Y';
    d.playWave = u'Y';
    d.wavePath = QStringLiteral("/tmp/o'clock.wav");
    d.sendMail = u'Y';
    d.mailTo = QStringLiteral("me@example.org");
    d.mailWhys = u'Y';
    d.mailVisited = u'Y';
    d.downldFile = u'Y';
    d.downldPath = QStringLiteral("/tmp/下载");
    d.downldVisited = u'Y';
    return d;
}

class UrlPropDataTest : public StoreTest
{
protected:
    void SetUp() override
    {
        // Each test gets a fresh document. If opening it fails, the ASSERT stops the test before
        // any record is touched.
        m_path = MakeDocument(QStringLiteral("u.kt"));
        ASSERT_TRUE(m_db.OpenJet(m_path, QString(), GetDocumentDatabasePassword()));
    }

    // Opening with key -1 starts a new row, and the key assigned on Save is returned. With
    // withNotes false, WriteUrlRow leaves the notes column out.
    int Insert(const UrlPropData& data, bool withNotes = true)
    {
        CNXDBRecord row;
        EXPECT_TRUE(row.Open(QStringLiteral("kt_url"), QStringLiteral("url_id"), -1, &m_db));
        kestro::WriteUrlRow(data, row, withNotes);
        EXPECT_TRUE(row.Save()) << qPrintable(row.GetLastError());
        return row.GetKey();
    }

    // Opens the existing row by its key and fills a default-built UrlPropData from it.
    UrlPropData Read(int id)
    {
        CNXDBRecord row;
        EXPECT_TRUE(row.Open(QStringLiteral("kt_url"), QStringLiteral("url_id"), id, &m_db));
        UrlPropData data;
        kestro::ReadUrlRow(row, data);
        return data;
    }

    QString m_path;
    CNXDBConnect m_db;
};

} // namespace

TEST_F(UrlPropDataTest, EveryColumnGoesToTheRowAndComesBackUnchanged)
{
    const UrlPropData data = Distinctive();
    const int id = Insert(data);
    // Keys given to new rows here start at 1000000 or above.
    ASSERT_GE(id, 1000000);
    UrlPropData back = Read(id);
    EXPECT_TRUE(back.folderPath.isEmpty()) << "the folder path has no column";
    // The folder path is not stored, so it is copied over before the whole-struct comparison.
    back.folderPath = data.folderPath;
    EXPECT_EQ(back, data);

    // Stored as typed: the quotes are doubled only inside the statement.
    const QString where = QStringLiteral(" from kt_url where url_id = %1").arg(id);
    EXPECT_EQ(ScalarOn(m_path, QStringLiteral("select url_name") + where), data.name);
    EXPECT_EQ(ScalarOn(m_path, QStringLiteral("select url_authpwd") + where), data.authPwd);
    // A newly inserted row is flagged A.
    EXPECT_EQ(ScalarOn(m_path, QStringLiteral("select edit_flag") + where), QStringLiteral("A"));
    EXPECT_EQ(ScalarOn(m_path, QStringLiteral("select typeof(url_level)") + where),
              QStringLiteral("integer"));

    // An update writes the changed record back over the same row.
    UrlPropData changed = back;
    changed.name = QStringLiteral("renamed %2 '");
    changed.level = 0;
    changed.isValid = u'Y';
    CNXDBRecord row;
    // Reopening the row by its id makes the next Save an update of that row, not a new insert.
    ASSERT_TRUE(row.Open(QStringLiteral("kt_url"), QStringLiteral("url_id"), id, &m_db));
    kestro::WriteUrlRow(changed, row);
    ASSERT_TRUE(row.Save());
    EXPECT_EQ(Read(id), changed);
    // After the update the flag becomes E.
    EXPECT_EQ(ScalarOn(m_path, QStringLiteral("select edit_flag") + where), QStringLiteral("E"));
}

TEST_F(UrlPropDataTest, EmptyOneCharacterColumnsKeepTheRecordValueAndNotesCanStayOut)
{
    // A raw insert with empty one-character columns and a longer 'Yes' value, neither of which
    // WriteUrlRow itself would produce.
    ExecOn(m_path, {QStringLiteral("insert into kt_url (url_id, url_name, url_isvalid, url_interval_value, "
                                   "url_updatettl) values (1000001, 'x', '', '', 'Yes')")});
    const UrlPropData read = Read(1000001);
    EXPECT_EQ(read.isValid, u'Y');
    // When a one-character column is empty, the record keeps its own value: Y for validity, D for
    // the interval unit.
    EXPECT_EQ(read.intervalValue, u'D');
    // Only the first character of 'Yes' is kept.
    EXPECT_EQ(read.updateTtl, u'Y');
    EXPECT_EQ(read.lastAccTime, QString()) << "a NULL date is read as it is";

    UrlPropData data;
    data.name = QStringLiteral("n");
    data.notes = QStringLiteral("not written");
    // Writing without notes leaves url_notes NULL, even though the record has notes set.
    const int id = Insert(data, false);
    EXPECT_EQ(
        ScalarOn(m_path,
                 QStringLiteral("select coalesce(url_notes, 'NULL') from kt_url where url_id = %1").arg(id)),
        QStringLiteral("NULL"));
}

TEST(UrlPropCheckTest, ValidationMessagesInTheirOrder)
{
    struct Case
    {
        const char* what;
        std::function<void(UrlPropData&)> change;
        const char* message;
    };
    // Each case empties the field under test and also the field checked next. The expected message
    // shows which check runs first. For example, "no name" clears the address too but still gets
    // the name message. An empty message means the data passes.
    const Case cases[] = {
        {"complete", [](UrlPropData&) {}, ""},
        {"blank name", [](UrlPropData& d) { d.name = QStringLiteral(" "); }, ""},
        {"no name",
         [](UrlPropData& d) {
             d.name.clear();
             d.address.clear();
         },
         "Please enter URL name!"},
        {"no address",
         [](UrlPropData& d) {
             d.address.clear();
             d.wavePath.clear();
         },
         "Please enter URL!"},
        {"wave without file",
         [](UrlPropData& d) {
             d.wavePath.clear();
             d.mailTo.clear();
         },
         "Please select a wave file!"},
        {"wave off",
         [](UrlPropData& d) {
             d.playWave = u'N';
             d.wavePath.clear();
         },
         ""},
        {"mail without address",
         [](UrlPropData& d) {
             d.mailTo.clear();
             d.downldPath.clear();
         },
         "Please enter email address!"},
        {"download without folder", [](UrlPropData& d) { d.downldPath.clear(); },
         "Please select download path!"},
        {"download off",
         [](UrlPropData& d) {
             d.downldFile = u'N';
             d.downldPath.clear();
         },
         ""},
    };
    for (const Case& c : cases) {
        UrlPropData data = Distinctive();
        c.change(data);
        EXPECT_EQ(kestro::CheckUrlPropData(data), QString::fromUtf8(c.message)) << c.what;
    }
}

TEST(UrlPropCheckTest, LevelStars)
{
    // Zero and negative levels give no stars, and 9 is capped at five stars.
    EXPECT_EQ(kestro::LevelStars(0), QString());
    EXPECT_EQ(kestro::LevelStars(-1), QString());
    EXPECT_EQ(kestro::LevelStars(3), QStringLiteral("★★★"));
    EXPECT_EQ(kestro::LevelStars(9), QStringLiteral("★★★★★"));
}

TEST(UrlDefaultsTest, SavedAndReadBackWithoutTheLogin)
{
    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    // An empty registry loads as a default-built UrlPropData.
    EXPECT_EQ(CUrlDefaults::Load(settings).Values(), UrlPropData()) << "nothing saved: the initial values";

    const UrlPropData data = Distinctive();
    ASSERT_TRUE(CUrlDefaults::Save(data, settings));
    const QString section = CUrlDefaults::kSection;
    // One-character flags are saved as their character codes: Y as 89 and H as its code.
    EXPECT_EQ(settings.GetProfileInt(section, "Level", -1), 4);
    EXPECT_EQ(settings.GetProfileInt(section, "Updatettl", -1), 89);
    EXPECT_EQ(settings.GetProfileInt(section, "Interval_Value", -1), 'H');
    EXPECT_EQ(settings.GetProfileString(section, "Name"), data.name);
    // The section holds exactly 25 values, and none of the three login values is among them.
    EXPECT_EQ(registry.EnumValues(HKEY_CURRENT_USER, CSettingsStore::SectionKey(section)).size(), 25);
    for (const char* login : {"Needauth", "Authname", "Authpwd"}) {
        SRegValue value;
        EXPECT_EQ(registry.GetValue(HKEY_CURRENT_USER, CSettingsStore::SectionKey(section), login, &value),
                  ERegResult::NotFound)
            << login;
    }

    // A new bookmark starts from the defaults and keeps its folder, login and check results.
    UrlPropData fresh;
    fresh.typeId = 1000003;
    fresh.folderPath = QStringLiteral("File\\News\\");
    // ApplyTo copies the saved defaults over the bookmark but keeps the bookmark's typeId and
    // folder path.
    CUrlDefaults::Load(settings).ApplyTo(fresh);
    // The expected result is the saved data with the fields below left at their defaults. These
    // are the login, the validity and check flags, the dates (set to kNeverSetDate), the document
    // type and length, and the imported texts.
    UrlPropData expected = data;
    expected.typeId = fresh.typeId;
    expected.folderPath = fresh.folderPath;
    expected.needAuth = u'N';
    expected.authName.clear();
    expected.authPwd.clear();
    expected.isValid = u'Y';
    expected.isDuplicated = expected.isChecking = expected.isUpdated = u'N';
    expected.lastAccTime = expected.lastChkTime = expected.lastMfyTime = QLatin1String(kNeverSetDate);
    expected.docType.clear();
    expected.docLen = 0;
    expected.impTitle = expected.impAddr = expected.impDesc = expected.impKeywds = expected.impOthers =
        QString();
    EXPECT_EQ(fresh, expected);
}

TEST(UrlDefaultsTest, AnOldSavedLoginIsIgnoredAndRemoved)
{
    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    const QString section = CUrlDefaults::kSection;
    // Sets up a login saved in older settings: the flag and name as plain values, and the password
    // both as a plain value and in the secret store.
    settings.WriteProfileInt(section, "Needauth", 'Y');
    settings.WriteProfileString(section, "Authname", "admin");
    settings.WriteProfileString(section, "Authpwd", "clear-text");
    settings.WriteProfileString(section, "Name", "kept");
    ASSERT_TRUE(CSecretStore().WriteSecret(section, "Authpwd", "protected"));

    // Loading drops the old login from the values, but keeps the other saved fields such as Name.
    const UrlPropData values = CUrlDefaults::Load(settings).Values();
    EXPECT_EQ(values.needAuth, u'N');
    EXPECT_EQ(values.authName, QString());
    EXPECT_EQ(values.authPwd, QString());
    EXPECT_EQ(values.name, QStringLiteral("kept"));
    // The "gone" fallbacks coming back prove that Load deleted these values instead of just
    // skipping them.
    EXPECT_EQ(settings.GetProfileString(section, "Authpwd", "gone"), "gone");
    EXPECT_EQ(settings.GetProfileString(section, "Authname", "gone"), "gone");
    EXPECT_EQ(settings.GetProfileInt(section, "Needauth", -1), -1);
    // The password is also removed from the secret store.
    EXPECT_EQ(CSecretStore().ReadSecret(section, "Authpwd", "gone"), "gone");
    EXPECT_EQ(settings.GetProfileString(section, "Name"), "kept");
}
