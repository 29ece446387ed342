/*
 * Loads a shared module, looks up and calls one of its exports, and checks that failures show up
 * as null pointers, not exceptions. The function pointer is valid while the library object lives.
 */
#include "brontil/base/CLibrary.h"

#include <gtest/gtest.h>

TEST(CLibrary, LoadsByNameAndFindsExports)
{
    CLibrary library(HEMRA_BINARY_DIR "/testmodules/testmodule_complete.so");
    ASSERT_NE(static_cast<void *>(library), nullptr);
    auto desc = reinterpret_cast<const char *(*)()>(library.GetProcAddress("GetDevDesc"));
    ASSERT_NE(desc, nullptr);
    EXPECT_STREQ(desc(), "测试模块");
    EXPECT_EQ(library.GetProcAddress("NoSuchExport"), nullptr);

    CLibrary nothing(nullptr);
    EXPECT_EQ(static_cast<void *>(nothing), nullptr);
    // The module loaded above does have this export, but an object without a handle must not find
    // it.
    EXPECT_EQ(nothing.GetProcAddress("GetDevDesc"), nullptr);
    CLibrary missing("libno-such-library.so");
    EXPECT_EQ(static_cast<void *>(missing), nullptr);
}
