/*
 * Tests the registry interface against two backends: CFileRegistry, which keeps each hive as a
 * text file under a directory, and CMemoryRegistry. The parameterised suite checks what both must
 * share. That covers case-insensitive key and value names that keep their first spelling, subkeys
 * listed by name, values in write order, refused control characters and root writes, and DeleteKey
 * versus DeleteTree. The file-only tests check that separate objects and threads over one
 * directory merge each other's writes, even when the file stamp hides a change, and that a damaged
 * file is set aside. CRegistryTree's text form is checked for round trips and rejected input.
 */
#include "platform/registry/FileRegistry.h"
#include "platform/registry/FileUtil.h"
#include "platform/registry/MemoryRegistry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

using testsupport::CTempDir;

namespace {

const QString kKey = QStringLiteral("Software\\Belmoro Software\\Kestro\\SystemOption");

// The same behaviour is asked of the file registry and of the in-memory stand-in.
class RegistryTest : public ::testing::TestWithParam<bool>
{
protected:
    // true selects the file backend in the fixture's own temporary directory and false the
    // in-memory one; each test gets a fresh directory, so file tests never see each other's hives.
    std::unique_ptr<CRegistry> Make()
    {
        if (GetParam())
            return std::make_unique<CFileRegistry>(m_dir.Path());
        return std::make_unique<CMemoryRegistry>();
    }
    CTempDir m_dir;
};

TEST_P(RegistryTest, ValuesOfEachTypeReadBackWithoutRegardToCase)
{
    auto registry = Make();
    // The explicit length keeps the leading NUL byte, which would otherwise end the literal's data
    // at zero bytes.
    const QByteArray bytes("\x00\x01\xff", 3);
    ASSERT_EQ(registry->SetValue(HKEY_CURRENT_USER, kKey, "RecentFileNum", SRegValue::Dword(10)),
              ERegResult::Success);
    // Quotes, a backslash and a newline inside string data must survive, unlike in names.
    ASSERT_EQ(registry->SetValue(HKEY_CURRENT_USER, kKey, "SvrName", SRegValue::String("proxy \"a\"\\b\nc")),
              ERegResult::Success);
    ASSERT_EQ(registry->SetValue(HKEY_CURRENT_USER, kKey, "Place", SRegValue::Binary(bytes)),
              ERegResult::Success);
    // An empty value name with empty data is a valid entry and counts among the four values
    // enumerated below.
    ASSERT_EQ(registry->SetValue(HKEY_CURRENT_USER, kKey, "", SRegValue::String("")), ERegResult::Success);

    SRegValue value;
    const QString upper = kKey.toUpper();
    // Key and value names are matched without regard to case, and a trailing backslash on the key
    // is ignored.
    ASSERT_EQ(registry->GetValue(HKEY_CURRENT_USER, upper, "recentfilenum", &value), ERegResult::Success);
    EXPECT_EQ(value, SRegValue::Dword(10));
    ASSERT_EQ(registry->GetValue(HKEY_CURRENT_USER, upper + "\\", "SVRNAME", &value), ERegResult::Success);
    EXPECT_EQ(value, SRegValue::String("proxy \"a\"\\b\nc"));
    ASSERT_EQ(registry->GetValue(HKEY_CURRENT_USER, upper, "place", &value), ERegResult::Success);
    EXPECT_EQ(value, SRegValue::Binary(bytes));
    ASSERT_EQ(registry->GetValue(HKEY_CURRENT_USER, kKey, "", &value), ERegResult::Success);
    EXPECT_EQ(value, SRegValue::String(""));

    // The hives are apart, and a rewrite keeps the name as first written.
    EXPECT_EQ(registry->GetValue(HKEY_LOCAL_MACHINE, kKey, "SvrName", &value), ERegResult::NotFound);
    // Rewriting SvrName in other casing and with another type replaces the value in place: it
    // stays second, keeps its first spelling and is now a DWORD.
    ASSERT_EQ(registry->SetValue(HKEY_CURRENT_USER, upper, "SVRNAME", SRegValue::Dword(1)),
              ERegResult::Success);
    const auto values = registry->EnumValues(HKEY_CURRENT_USER, kKey);
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[1].name, "SvrName");
    EXPECT_EQ(values[1].type, ERegType::Dword);
    // Subkey names come back in their stored case even when the parent is given in lower case.
    EXPECT_EQ(registry->EnumSubKeys(HKEY_CURRENT_USER, "software\\belmoro software"), QStringList{"Kestro"});
}

TEST_P(RegistryTest, DeleteKeyIsRefusedWithSubkeysWhereDeleteTreeRemovesThem)
{
    auto registry = Make();
    registry->SetValue(HKEY_CURRENT_USER, "A\\B\\C", "v", SRegValue::Dword(1));
    registry->CreateKey(HKEY_CURRENT_USER, "A\\Empty");

    // DeleteKey refuses a key with subkeys and leaves them in place, while an empty key is removed
    // and a missing one gives NotFound. DeleteTree removes the key with its descendants but not
    // the parent, and it refuses the hive root.
    EXPECT_EQ(registry->DeleteKey(HKEY_CURRENT_USER, "A\\B"), ERegResult::HasSubKeys);
    EXPECT_TRUE(registry->KeyExists(HKEY_CURRENT_USER, "a\\b\\c"));
    EXPECT_EQ(registry->DeleteKey(HKEY_CURRENT_USER, "A\\empty"), ERegResult::Success);
    EXPECT_EQ(registry->DeleteKey(HKEY_CURRENT_USER, "A\\Missing"), ERegResult::NotFound);
    EXPECT_EQ(registry->DeleteTree(HKEY_CURRENT_USER, "a\\B"), ERegResult::Success);
    EXPECT_FALSE(registry->KeyExists(HKEY_CURRENT_USER, "A\\B"));
    EXPECT_TRUE(registry->KeyExists(HKEY_CURRENT_USER, "A"));
    EXPECT_EQ(registry->DeleteTree(HKEY_CURRENT_USER, ""), ERegResult::AccessDenied);
}

TEST_P(RegistryTest, EnumerationListsSubkeysInNameOrderAndValuesInWriteOrder)
{
    auto registry = Make();
    // Keys are created out of order so that the listing proves sorting; values are written second,
    // then first, so that the listing proves write order is kept rather than name order.
    for (const char* name : {"zeta", "Alpha", "beta"})
        registry->CreateKey(HKEY_LOCAL_MACHINE, QStringLiteral("Root\\") + name);
    registry->SetValue(HKEY_LOCAL_MACHINE, "Root", "second", SRegValue::String("x"));
    registry->SetValue(HKEY_LOCAL_MACHINE, "Root", "first", SRegValue::Binary({}));

    EXPECT_EQ(registry->EnumSubKeys(HKEY_LOCAL_MACHINE, "root"), (QStringList{"Alpha", "beta", "zeta"}));
    const auto values = registry->EnumValues(HKEY_LOCAL_MACHINE, "Root");
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0].name, "second");
    EXPECT_EQ(values[1].type, ERegType::Binary);
    // A key with no values and a key that does not exist both enumerate as empty.
    EXPECT_TRUE(registry->EnumValues(HKEY_LOCAL_MACHINE, "Root\\zeta").isEmpty());
    EXPECT_TRUE(registry->EnumValues(HKEY_LOCAL_MACHINE, "Nowhere").isEmpty());
    EXPECT_TRUE(registry->EnumSubKeys(HKEY_LOCAL_MACHINE, "Nowhere").isEmpty());
}

TEST_P(RegistryTest, NamesWithControlCharactersAreRefused)
{
    auto registry = Make();
    // A newline in either a key or a value name gives InvalidName, and the failed write creates no
    // key.
    EXPECT_EQ(registry->SetValue(HKEY_CURRENT_USER, "Bad\nKey", "v", SRegValue::Dword(1)),
              ERegResult::InvalidName);
    EXPECT_EQ(registry->SetValue(HKEY_CURRENT_USER, "Key", "bad\n", SRegValue::Dword(1)),
              ERegResult::InvalidName);
    EXPECT_FALSE(registry->KeyExists(HKEY_CURRENT_USER, "Key"));
    // The hive's root is no key of its own: a value there could never be kept.
    for (const char* root : {"", "\\"})
        EXPECT_EQ(registry->SetValue(HKEY_CURRENT_USER, root, "v", SRegValue::Dword(1)),
                  ERegResult::AccessDenied);
    // Listing values at the root yields nothing.
    EXPECT_TRUE(registry->EnumValues(HKEY_CURRENT_USER, "").isEmpty());
}

// Names the instances File and Memory in test output.
INSTANTIATE_TEST_SUITE_P(Backends, RegistryTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(FileRegistryTest, ObjectsSharingTheFilesSeeEachOthersWrites)
{
    CTempDir dir;
    CFileRegistry first(dir.Path());
    CFileRegistry second(dir.Path());
    SRegValue value;
    // second reads before first writes, so this checks that an earlier read does not hide another
    // object's later change.
    ASSERT_EQ(second.GetValue(HKEY_CURRENT_USER, kKey, "Late", &value), ERegResult::NotFound); // cached empty

    // Non-ASCII data must survive the file's encoding.
    ASSERT_EQ(first.SetValue(HKEY_CURRENT_USER, kKey, "Late", SRegValue::String("é漢")), ERegResult::Success);
    ASSERT_EQ(second.GetValue(HKEY_CURRENT_USER, kKey, "late", &value), ERegResult::Success);
    EXPECT_EQ(value.text, "é漢");
    ASSERT_EQ(second.SetValue(HKEY_CURRENT_USER, kKey, "Other", SRegValue::Dword(7)), ERegResult::Success);
    EXPECT_EQ(first.EnumValues(HKEY_CURRENT_USER, kKey).size(), 2);

    // Readable by a person, and never holding another hive's data.
    const QString text = QString::fromUtf8(testsupport::ReadFile(first.HivePath(HKEY_CURRENT_USER)));
    // The hive file holds a bracketed key header and quoted-name lines, with DWORD 7 written as
    // eight hex digits; no machine hive file appears because only the user hive was written.
    EXPECT_TRUE(text.contains("[Software\\Belmoro Software\\Kestro\\SystemOption]"));
    EXPECT_TRUE(text.contains("\"Other\"=dword:00000007"));
    EXPECT_FALSE(QFile::exists(first.HivePath(HKEY_LOCAL_MACHINE)));
}

TEST(FileRegistryTest, TwoThreadsWritingAtOnceLoseNothing)
{
    CTempDir dir;
    constexpr int kCount = 60;
    // Each thread uses its own CFileRegistry on the shared directory and writes 60 distinct names,
    // so any lost update shows as fewer than 120 values in the final count.
    auto writer = [&](const QString& prefix) {
        CFileRegistry registry(dir.Path());
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(
                registry.SetValue(HKEY_CURRENT_USER, kKey, prefix + QString::number(i), SRegValue::Dword(i)),
                ERegResult::Success);
    };
    // QThread::create runs the lambda with its prefix argument, and both threads are waited on
    // before the check.
    std::unique_ptr<QThread> one(QThread::create(writer, QStringLiteral("one")));
    std::unique_ptr<QThread> two(QThread::create(writer, QStringLiteral("two")));
    one->start();
    two->start();
    one->wait();
    two->wait();

    CFileRegistry reader(dir.Path());
    EXPECT_EQ(reader.EnumValues(HKEY_CURRENT_USER, kKey).size(), 2 * kCount);
}

TEST(FileRegistryTest, AWriteKeepsAChangeThatLeftTheFileStampAsItWas)
{
    CTempDir dir;
    CFileRegistry first(dir.Path());
    ASSERT_EQ(first.SetValue(HKEY_CURRENT_USER, kKey, "Mine", SRegValue::Dword(1)), ERegResult::Success);
    ASSERT_EQ(first.SetValue(HKEY_CURRENT_USER, kKey, "Theirs", SRegValue::Dword(1)), ERegResult::Success);

    // Another writer's change of the same size, in a file with the same inode and times: what a
    // file replaced twice within one timestamp tick can look like.
    const QString path = first.HivePath(HKEY_CURRENT_USER);
    // The stamp is captured so the test can confirm that the edit below leaves it unchanged.
    const QByteArray stamp = kestro::files::FileStamp(path);
    struct stat before = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QByteArray text = testsupport::ReadFile(path);
    // Changing 1 to 2 keeps the length, and opening ReadWrite without truncating rewrites the
    // bytes in place, so size and inode stay the same.
    text.replace("\"Theirs\"=dword:00000001", "\"Theirs\"=dword:00000002");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(text), text.size());
    }
    // Restoring the old access and modification times with utimensat makes the stamp match the
    // earlier one.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    ASSERT_EQ(kestro::files::FileStamp(path), stamp);

    // This write must keep Theirs at 2 from the file rather than writing back the cached 1, so an
    // unchanged stamp alone must not decide that the cache is current.
    ASSERT_EQ(first.SetValue(HKEY_CURRENT_USER, kKey, "Mine", SRegValue::Dword(5)), ERegResult::Success);
    CFileRegistry reader(dir.Path());
    SRegValue value;
    ASSERT_EQ(reader.GetValue(HKEY_CURRENT_USER, kKey, "Theirs", &value), ERegResult::Success);
    EXPECT_EQ(value, SRegValue::Dword(2));
    ASSERT_EQ(reader.GetValue(HKEY_CURRENT_USER, kKey, "Mine", &value), ERegResult::Success);
    EXPECT_EQ(value, SRegValue::Dword(5));
}

TEST(FileRegistryTest, DamagedFileIsReportedAndKeptBesideAnEmptyHive)
{
    CTempDir dir;
    CFileRegistry registry(dir.Path());
    const QString path = registry.HivePath(HKEY_CURRENT_USER);
    const QByteArray damaged = "[Software]\n\"x\"=dword:zz\n";
    ASSERT_TRUE(testsupport::WriteFile(path, damaged));

    // The handler is a plain function pointer, so the captureless lambda can only reach a static
    // list; clearing it keeps repeated runs independent.
    static QStringList warnings;
    warnings.clear();
    // The previous handler is restored right after the two calls, so later tests log normally.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    const QStringList keys = registry.EnumSubKeys(HKEY_CURRENT_USER, "");
    const ERegResult written = registry.SetValue(HKEY_CURRENT_USER, "Software", "y", SRegValue::Dword(1));
    qInstallMessageHandler(previous);

    EXPECT_TRUE(keys.isEmpty());
    // Reading and then writing give exactly one warning naming the file; the damaged bytes are
    // kept unchanged at the path plus .damaged, and the write proceeds on an empty hive holding
    // only the new value.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(path));
    EXPECT_EQ(testsupport::ReadFile(path + ".damaged"), damaged);
    EXPECT_EQ(written, ERegResult::Success);
    EXPECT_EQ(registry.EnumValues(HKEY_CURRENT_USER, "Software").size(), 1);
}

TEST(RegistryTreeTest, TextFormSurvivesARoundTrip)
{
    CRegistryTree tree;
    // The default value holds a tab, a control character, quotes and a backslash, which the text
    // form must escape and restore; an empty binary value, the largest DWORD and an empty key with
    // brackets in its name round-trip too.
    tree.SetValue("K\\Sub", "", SRegValue::String("tab\there\x01 \"q\" \\"));
    tree.SetValue("K\\Sub", "bin", SRegValue::Binary({}));
    tree.SetValue("K\\Sub", "dw", SRegValue::Dword(0xffffffff));
    tree.CreateKey("K\\Empty [brackets]");

    CRegistryTree copy;
    QString error;
    ASSERT_TRUE(copy.Parse(tree.Serialize(), &error)) << error.toStdString();
    // Serialising the parsed copy must give the same text, so nothing is lost or reordered.
    EXPECT_EQ(copy.Serialize(), tree.Serialize());
    EXPECT_TRUE(copy.HasKey("k\\empty [brackets]"));
    SRegValue value;
    ASSERT_EQ(copy.GetValue("K\\Sub", "", &value), ERegResult::Success);
    EXPECT_EQ(value.text, "tab\there\x01 \"q\" \\");

    // The inputs are a value before any key, an unquoted name, an unclosed bracket, a one-digit
    // hex value, an unclosed string and raw non-text bytes; each failed Parse leaves the tree
    // empty, even though copy held keys before.
    for (const char* bad : {"\"v\"=1\n", "[K]\nnoquote=dword:00000001\n", "[K\n", "[K]\n\"v\"=hex:1\n",
                            "[K]\n\"v\"=\"open\n", "\xff\xfe"}) {
        EXPECT_FALSE(copy.Parse(bad, &error)) << bad;
        EXPECT_TRUE(copy.EnumSubKeys("").isEmpty());
    }
}

} // namespace
