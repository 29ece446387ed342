/*
 * Checks registry-style access that is kept in a settings store, with SetKey choosing the section
 * all later reads and writes go to. Values written through one class are read through the other to
 * show that both share the same data. Paths that do not lead to a section of a known program are
 * refused.
 */
#include "brontil/base/CRegistry.h"
#include "platform/CSettingsStore.h"

#include <gtest/gtest.h>

TEST(CRegistry, ValuesRoundTripThroughTheSettingsStore)
{
    CRegistry registry;
    EXPECT_EQ(registry.GetInt("Volume", 5), 5u);   // no key held yet
    ASSERT_NE(registry.SetKey("Software\\Tovra\\Varnel自动血流变平台\\Fill"), nullptr);

    EXPECT_TRUE(registry.SetInt("Volume", 250));
    EXPECT_TRUE(registry.SetString("Unit", "ul"));
    EXPECT_TRUE(registry.SetFloat("Factor", 1.25f));
    EXPECT_TRUE(registry.SetString("NotANumber", "abc"));
    // The length is given because the data contains a zero byte, which would end a plain string.
    EXPECT_TRUE(registry.SetBinaray("Blob", QByteArray("\x01\x00\x02", 3)));

    // The workstation's own profile functions see the same values.
    CSettingsStore store(CSettingsStore::kWorkstation);
    EXPECT_EQ(store.GetProfileInt("Fill", "Volume", 0), 250);
    // Floats are held as text, so unreadable text makes GetFloat return the default.
    EXPECT_EQ(store.GetProfileString("Fill", "Factor"), "1.25");

    EXPECT_EQ(registry.GetInt("Volume", 0), 250u);
    // The default passes through an unsigned result, so -1 comes back as 0xFFFFFFFF.
    EXPECT_EQ(registry.GetInt("Missing", -1), 0xFFFFFFFFu);
    EXPECT_EQ(registry.GetString("Unit", "步"), "ul");
    EXPECT_EQ(registry.GetString("Missing", "步"), "步");
    EXPECT_FLOAT_EQ(registry.GetFloat("Factor", 0), 1.25f);
    EXPECT_FLOAT_EQ(registry.GetFloat("NotANumber", 7.5f), 7.5f);
    EXPECT_FLOAT_EQ(registry.GetFloat("Missing", 7.5f), 7.5f);
    QByteArray blob;
    EXPECT_TRUE(registry.GetBinary("Blob", &blob));
    EXPECT_EQ(blob, QByteArray("\x01\x00\x02", 3));
    // A failed read also empties the output, which still held the three bytes from the call
    // before.
    EXPECT_FALSE(registry.GetBinary("Missing", &blob));
    EXPECT_TRUE(blob.isEmpty());

    EXPECT_TRUE(registry.SetString("Unit", QString()));   // a null text deletes
    EXPECT_FALSE(store.HasValue("Fill", "Unit"));
}

TEST(CRegistry, KeysOutsideTheStoreAreRefused)
{
    CRegistry registry;
    const HKEY held = registry.SetKey("Software\\Tovra\\Talvo\\Settings");
    ASSERT_NE(held, nullptr);
    // The first path stops at the program without a section, the second has a different vendor
    // part, and the third lies outside the software branch.
    for (const char *path : {"Software\\Tovra\\Talvo", "Software\\Other\\App\\Settings", "HARDWARE\\DEVICEMAP\\SERIALCOMM"})
        EXPECT_EQ(registry.SetKey(path), nullptr) << path;
    // A path that is otherwise accepted fails under a different root key.
    EXPECT_EQ(registry.SetKey("Software\\Tovra\\Talvo\\Settings", reinterpret_cast<HKEY>(quintptr(0x80000002))), nullptr);
    EXPECT_EQ(registry.key(), held);   // a failed SetKey keeps the key held so far

    // A section path with a sub-key of its own stays one section.
    ASSERT_NE(registry.SetKey("Software\\Tovra\\Talvo\\BCGSettings\\Pane"), nullptr);
    registry.SetInt("Width", 3);
    EXPECT_EQ(CSettingsStore("Talvo").GetProfileInt("BCGSettings\\Pane", "Width", 0), 3);
    registry.CloseKey();
    // With no key held, writing reports failure, just as reading falls back to the default.
    EXPECT_FALSE(registry.SetInt("Width", 4));
}
