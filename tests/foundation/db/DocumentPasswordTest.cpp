/*
 * Checks that an empty password setting falls back to the built-in default and stores nothing. It
 * also checks that a set value is written to the file-backed secret store and returned.
 */
#include "foundation/db/DocumentPassword.h"
#include "platform/secrets/SecretStore.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentPasswordTest, DocumentDatabasePasswordIsTheSettingWithTheBuiltInDefault)
{
    CScopedEnv forced("KESTRO_SECRET_BACKEND", "file");
    CSecretStore secrets(ESecretBackend::File);
    ASSERT_TRUE(SetDocumentDatabasePassword(QString()));
    EXPECT_EQ(GetDocumentDatabasePassword(), BuiltInDocumentDatabasePassword());
    // The "none" fallback shows that clearing leaves no DBPassword entry.
    EXPECT_EQ(secrets.ReadSecret("SystemOption", "DBPassword", "none"), "none");

    // A new value is kept protected, and it is what opens files from then on.
    ASSERT_TRUE(SetDocumentDatabasePassword("other-password"));
    EXPECT_EQ(secrets.ReadSecret("SystemOption", "DBPassword", "none"), "other-password");
    EXPECT_EQ(GetDocumentDatabasePassword(), "other-password");

    // Clears the value again before the test ends.
    ASSERT_TRUE(SetDocumentDatabasePassword(QString()));
    EXPECT_EQ(GetDocumentDatabasePassword(), BuiltInDocumentDatabasePassword());
}

} // namespace
