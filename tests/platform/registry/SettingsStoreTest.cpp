/*
 * Tests CSettingsStore over an in-memory registry. Values written by section and name come back
 * through the typed getters. A value that is missing or of another type gives back the caller's
 * default, and a delete removes a value only once. Section and value names match without regard to
 * case, and each section is a subkey under the program's key in HKEY_CURRENT_USER.
 */
#include "platform/registry/SettingsStore.h"
#include "platform/registry/MemoryRegistry.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsStoreTest, ValuesLiveInTheirSectionUnderTheProgramKey)
{
    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    ASSERT_TRUE(settings.WriteProfileInt("SystemOption", "RecentFileNum", -3));
    ASSERT_TRUE(settings.WriteProfileString("General", "LastDir", "/tmp/x"));
    ASSERT_TRUE(settings.WriteProfileBinary("Settings", "WindowPlacement", QByteArray("\x01\x00", 2)));

    // Both names are read back in lowercase; had the lookup cared about case, the default 10 would
    // come back instead of -3.
    EXPECT_EQ(settings.GetProfileInt("systemoption", "recentfilenum", 10), -3);
    EXPECT_EQ(settings.GetProfileString("General", "LastDir"), "/tmp/x");
    QByteArray bytes;
    ASSERT_TRUE(settings.GetProfileBinary("Settings", "WindowPlacement", &bytes));
    EXPECT_EQ(bytes, QByteArray("\x01\x00", 2));

    // Reads the registry itself, not the store: the section is a subkey of the program's path and
    // a string is kept with the String type.
    SRegValue raw;
    ASSERT_EQ(
        registry.GetValue(HKEY_CURRENT_USER, "Software\\Belmoro Software\\Kestro\\General", "LastDir", &raw),
        ERegResult::Success);
    EXPECT_EQ(raw.type, ERegType::String);
}

TEST(SettingsStoreTest, MissingOrWronglyTypedValuesGiveTheDefault)
{
    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    settings.WriteProfileString("SystemOption", "Text", "12");
    settings.WriteProfileInt("SystemOption", "Number", 12);

    EXPECT_EQ(settings.GetProfileInt("SystemOption", "Missing", 10), 10);
    EXPECT_EQ(settings.GetProfileInt("NoSection", "Missing", -1), -1);
    // A string holding digits is not converted, so the type mismatch alone gives the default.
    EXPECT_EQ(settings.GetProfileInt("SystemOption", "Text", 10), 10);
    EXPECT_EQ(settings.GetProfileString("SystemOption", "Number", "dflt"), "dflt");
    EXPECT_EQ(settings.GetProfileString("SystemOption", "Missing"), "");
    QByteArray bytes("kept");
    // A failed read leaves the output buffer untouched, so the caller's prior content survives.
    EXPECT_FALSE(settings.GetProfileBinary("SystemOption", "Number", &bytes));
    EXPECT_EQ(bytes, "kept");
}

TEST(SettingsStoreTest, DeleteRemovesAValueOfAnyTypeOnce)
{
    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    settings.WriteProfileString("DefUrlProperty", "Authname", "me");
    settings.WriteProfileInt("DefUrlProperty", "Needauth", 'Y');
    EXPECT_TRUE(settings.DeleteProfileValue("defurlproperty", "AUTHNAME"));
    EXPECT_TRUE(settings.DeleteProfileValue("DefUrlProperty", "Needauth"));
    // A second delete of the same value returns false, as does a delete in a section that never
    // existed.
    EXPECT_FALSE(settings.DeleteProfileValue("DefUrlProperty", "Needauth"));
    EXPECT_FALSE(settings.DeleteProfileValue("NoSection", "Needauth"));
    EXPECT_EQ(settings.GetProfileString("DefUrlProperty", "Authname", "gone"), "gone");
}

} // namespace
