// libcurl, loaded when the first URL or transfer needs it, comes with every
// function the transfers call.
#include <gtest/gtest.h>

#include "host/net/curl/CurlLibrary.h"

namespace {

TEST(CurlLibrary, TheLoadedFunctionsAreAllThere)
{
    ASSERT_TRUE(host::Curl_Load());
#define LX_EXPECT_LOADED(name) EXPECT_NE(host::name, nullptr) << #name;
    LX_CURL_FUNCTIONS(LX_EXPECT_LOADED)
#undef LX_EXPECT_LOADED
    EXPECT_TRUE(host::Curl_Load());
}

}  // namespace
