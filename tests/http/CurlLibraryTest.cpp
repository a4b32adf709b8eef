// libcurl, loaded when the first URL or transfer needs it, comes with every
// function the transfers call, also when the first load found no descriptor
// free.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/net/curl/CurlLibrary.h"
#include "tests/support/DescriptorShortage.h"

namespace {

TEST(CurlLibrary, TheLoadedFunctionsAreAllThere)
{
    ASSERT_TRUE(host::Curl_Load());
#define LX_EXPECT_LOADED(name) EXPECT_NE(host::name, nullptr) << #name;
    LX_CURL_FUNCTIONS(LX_EXPECT_LOADED)
#undef LX_EXPECT_LOADED
    EXPECT_TRUE(host::Curl_Load());
}

// In a process of its own, where libcurl is not loaded yet: the first load
// fails while every descriptor is taken, and the next, with descriptors
// back, loads it.
TEST(CurlLibrary, ALoadThatFoundNoDescriptorFreeIsTriedAgain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fdtest::DescriptorShortage shortage;
            const bool taken = shortage.TakeAll();
            const bool loadedWithout = host::Curl_Load();
            shortage.GiveBack();
            const bool loadedAfter = host::Curl_Load();
            std::exit(!taken || loadedWithout ? 2 : loadedAfter ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
