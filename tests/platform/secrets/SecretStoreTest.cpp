/*
 * Tests CSecretStore with its file backend. Secrets round-trip through a file in the given
 * directory with mode 0600, and none of their text reaches the settings files written beside it.
 * After a delete, a fresh store reads nothing. A file that cannot be parsed makes reads give the
 * default and leave an error text, and the next write keeps the old content in a file with the
 * .damaged suffix. ChooseBackend picks the file when no session bus address is set, and also when
 * the backend variable names it.
 */
#include "platform/secrets/SecretStore.h"
#include "platform/registry/FileRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "platform/secrets/FileSecretBackend.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using testsupport::CTempDir;

namespace {

TEST(SecretStoreTest, FileFallbackKeepsValuesInAFileOnlyTheUserCanRead)
{
    CTempDir dir;
    CSecretStore secrets(ESecretBackend::File, dir.Path());
    CFileRegistry registry(dir.Path());
    CSettingsStore settings(registry);
    settings.WriteProfileString("SystemOption", "SvrName", "proxy.local");

    EXPECT_EQ(secrets.ReadSecret("SystemOption", "Passwd", "none"), "none");
    ASSERT_TRUE(secrets.WriteSecret("SystemOption", "Passwd", "s3cret-Ünïcode"));
    // An empty secret is stored as such, so the later read returns it rather than the default.
    ASSERT_TRUE(secrets.WriteSecret("DefUrlProperty", "Authpwd", ""));
    EXPECT_EQ(secrets.ReadSecret("SystemOption", "Passwd"), "s3cret-Ünïcode");
    EXPECT_EQ(secrets.ReadSecret("DefUrlProperty", "Authpwd", "dflt"), "");

    const QString path = CFileSecretBackend(dir.Path()).FilePath();
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Only the permission bits are compared: 0600 is read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nothing of the secret reaches the settings files.
    for (const QString& name : QDir(dir.Path()).entryList(QDir::Files)) {
        if (dir.FilePath(name) != path) {
            EXPECT_FALSE(testsupport::ReadFile(dir.FilePath(name)).contains("s3cret")) << name.toStdString();
        }
    }

    ASSERT_TRUE(secrets.DeleteSecret("SystemOption", "Passwd"));
    // Deleting a secret that is already gone still returns true.
    EXPECT_TRUE(secrets.DeleteSecret("SystemOption", "Passwd"));
    // A new store on the same directory shows the delete reached the file.
    EXPECT_EQ(CSecretStore(ESecretBackend::File, dir.Path()).ReadSecret("SystemOption", "Passwd", "gone"),
              "gone");
}

TEST(SecretStoreTest, DamagedFileIsKeptAndReadsGiveTheDefault)
{
    CTempDir dir;
    const QString path = CFileSecretBackend(dir.Path()).FilePath();
    ASSERT_TRUE(testsupport::WriteFile(path, "{not json"));
    CSecretStore secrets(ESecretBackend::File, dir.Path());

    EXPECT_EQ(secrets.ReadSecret("SystemOption", "Passwd", "dflt"), "dflt");
    EXPECT_FALSE(secrets.GetLastError().isEmpty());
    ASSERT_TRUE(secrets.WriteSecret("SystemOption", "Passwd", "new"));
    EXPECT_EQ(testsupport::ReadFile(path + ".damaged"), "{not json");
    EXPECT_EQ(secrets.ReadSecret("SystemOption", "Passwd"), "new");
}

TEST(SecretStoreTest, WithoutASessionBusTheFileIsChosenAndNothingWaits)
{
    {
        // Both variables are set empty for this block: no bus address and no forced backend, so
        // the choice is automatic.
        CScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", QByteArray());
        CScopedEnv automatic("KESTRO_SECRET_BACKEND", QByteArray());
        EXPECT_EQ(CSecretStore::ChooseBackend(), ESecretBackend::File);
    }
    CScopedEnv forced("KESTRO_SECRET_BACKEND", "file");
    EXPECT_EQ(CSecretStore::ChooseBackend(), ESecretBackend::File);
}

} // namespace
