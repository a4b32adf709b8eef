// The platform services read from injected system facts: the locale's
// language and region, the kernel release and the machine identifier.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Files/Platform/OS_Language.h"
#include "Files/Platform/OS_MachineId.h"
#include "Files/Platform/OS_System.h"
#include "Platform/MemoryManager.h"
#include "host/system/MachineId.h"

namespace {

// Several rows can share an id, and the first one supplies the code, which is why "hsb" comes back
// as "dsb". Locales without a known language give "--".
TEST(OSLanguage, TheLocaleCodeReadsThroughTheFirstRowOfItsId)
{
    const struct {
        const char* locale;
        const char* language;
    } cases[] = {
        {"da_DK.UTF-8", "da"},          {"cs_CZ", "cs"}, {"C", "--"}, {"POSIX", "--"}, {"hsb_DE.UTF-8", "dsb"},
        {"ca_ES.UTF-8@valencia", "ca"}, {"en", "en"},    {"", "--"},  {"xx_YY", "--"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(OS_LanguageOfLocale(c.locale), c.language) << c.locale;
    EXPECT_EQ(OS_LanguageTable.size(), 120u);
}

TEST(OSLanguage, TheRegionIsTheLocalesTerritory)
{
    const struct {
        const char* locale;
        const char* region;
    } cases[] = {{"da_DK.UTF-8", "DK"}, {"pt_BR", "BR"}, {"sr_RS@latin", "RS"}, {"C", ""}, {"en", ""}};
    // The region is allocated for the caller, even when it is empty, and ends before an encoding
    // or a modifier: "sr_RS@latin" gives "RS".
    for (const auto& c : cases) {
        char* region = OS_RegionOfLocale(c.locale);
        EXPECT_STREQ(region, c.region) << c.locale;
        MemoryManager_Free(region);
    }
}

TEST(OSVersion, TheReleaseGivesMajorTimes65536PlusMinor)
{
    // 6 * 65536 + 1 = 393217. Anything after the minor number is ignored, but a release without
    // one, such as "6", gives -1.
    EXPECT_EQ(OS_VersionOfRelease("6.1.0-18-amd64"), 393217.0);
    EXPECT_EQ(OS_VersionOfRelease("10.0"), 655360.0);
    EXPECT_EQ(OS_VersionOfRelease("5.15.133.1-microsoft-standard"), 5.0 * 65536 + 15);
    EXPECT_EQ(OS_VersionOfRelease(""), -1.0);
    EXPECT_EQ(OS_VersionOfRelease("six"), -1.0);
    EXPECT_EQ(OS_VersionOfRelease("6"), -1.0);
    EXPECT_GT(OS_GetVersion(), 0.0) << "the running kernel's release reads";
    EXPECT_EQ(OS_GetType(), 0.0);
}

// Works out the expected digest directly with OpenSSL, as two lower-case digits a byte, so 40 for
// SHA-1.
std::string Sha1Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        snprintf(pair, sizeof(pair), "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Copies the text so that the allocated id can be freed at once.
std::string GameId()
{
    char* id = OS_GetMachineId();
    std::string text = id;
    MemoryManager_Free(id);
    return text;
}

// Points the id lookup at a file named after the process, so that test processes running side by
// side do not share it. The file does not exist until WriteId is called, and the paths are emptied
// again afterwards.
class MachineIdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = "/tmp/lx_machine_id_" + std::to_string(getpid());
        host::MachineId_SetPaths({path});
    }
    void TearDown() override
    {
        host::MachineId_SetPaths({});
        std::remove(path.c_str());
    }
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. The line break must not reach the digest.
    void WriteId(const std::string& id) { std::ofstream(path) << id << "\n"; }

    std::string path;
};

TEST_F(MachineIdTest, AnUnreadableIdIsNotSupported)
{
    EXPECT_EQ(GameId(), "NOT SUPPORTED");
    // The fallback text is salted and hashed like a real id.
    EXPECT_EQ(OS_MachineIdDigest("salt:"), Sha1Hex("salt:NOT SUPPORTED"));
}

TEST_F(MachineIdTest, TheGameIdIsAStableGuidShapedDigestThatHidesTheSystemId)
{
    const std::string raw = "0123456789abcdef0123456789abcdef";
    WriteId(raw);
    const std::string id = GameId();
    // 32 hex digits and 4 dashes, in groups of 8, 4, 4, 4 and 12.
    ASSERT_EQ(id.size(), 36u);
    for (size_t i = 0; i < id.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(id[i], '-') << i;
        else
            EXPECT_NE(std::string("0123456789abcdef").find(id[i]), std::string::npos) << id;
    }
    EXPECT_EQ(GameId(), id) << "the same machine always gives the same id";
    std::string digits = id;
    std::erase(digits, '-');
    // The id keeps the first 32 of the 40 digits.
    EXPECT_EQ(digits, Sha1Hex("lx-os-machine-id:" + raw).substr(0, 32));
    EXPECT_EQ(digits.find(raw.substr(0, 8)), std::string::npos);

    // The id has to follow the file's new contents, so a value kept from the earlier calls would
    // fail here.
    WriteId("fedcba9876543210fedcba9876543210");
    EXPECT_NE(GameId(), id) << "another machine, another id";
}

TEST_F(MachineIdTest, TheDigestIsTheSha1OfTheSaltAndTheSystemId)
{
    // A shorter id of 12 digits is hashed as it stands, without padding.
    WriteId("4c4c4544003a");
    EXPECT_EQ(OS_MachineIdDigest("lx-ds-map-secure-0:"), Sha1Hex("lx-ds-map-secure-0:4c4c4544003a"));
}

}  // namespace
