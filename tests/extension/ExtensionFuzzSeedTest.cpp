// The EXTN fuzz harness's seeds are what the writer makes now. With
// LX_WRITE_FUZZ_SEEDS=1 this test writes them into tests/fuzz/corpus/extension.
#include <fstream>
#include <iterator>

#include "tests/extension/ExtensionTestSupport.h"

namespace {

using namespace exttest;

// Builds the seed files in memory as pairs of file name and bytes, which the test below either
// compares with the committed corpus or writes over it. Both ways use this one list, so a change
// here or in the writer makes the comparison fail until the files are written again.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds()
{
    lxdata::ExtensionFileDesc library = LibraryFile("lib.dll", {Function("f", 0, "f_export", {1, 0}, 1)});
    library.initFunction = "f";
    library.finalFunction = "f";
    // A file without any functions, beside the library that has one.
    lxdata::ExtensionFileDesc scripts;
    scripts.fileName = "scripts.lxl";
    lxdata::ExtensionPackageDesc package = Package("pkg", {library, scripts});
    package.options = {lxdata::ExtensionOptionDesc{"flag", "True", 0}, lxdata::ExtensionOptionDesc{"size", "0.1", 1},
                       lxdata::ExtensionOptionDesc{"name", "text", 2}};
    package.files.push_back(std::nullopt);
    // Ids far apart and past what a call's number carries, one of them twice.
    lxdata::ExtensionFileDesc far = LibraryFile("far.dll",
                                                {Function("a", 1 << 29, "a"), Function("b", INT32_MAX, "b"),
                                                 Function("c", INT32_MAX - 1, "c"), Function("d", 1 << 29, "d"),
                                                 Function("e", -1, "e")});
    return {
        {"empty.win", ExtensionFile({})},
        {"packages.win", ExtensionFile({package, std::nullopt, Package("builtin", {}, EXTENSION_LABEL_BUILTIN)})},
        {"far_ids.win", ExtensionFile({Package("far", {far})})},
    };
}

TEST(ExtensionFuzzSeeds, CommittedCorpusMatchesTheWriter)
{
    const fs::path corpus = fs::path(LX_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "extension";
    // Null when the variable is unset, hence the check before a string is made of it. Values other
    // than "1" leave the test comparing.
    const char* write = getenv("LX_WRITE_FUZZ_SEEDS");
    for (const auto& [name, bytes] : Seeds()) {
        if (write && std::string(write) == "1") {
            fs::create_directories(corpus);
            std::ofstream(corpus / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            // A writing run compares nothing, so it takes a second run without the variable to
            // check the files.
            continue;
        }
        std::ifstream in(corpus / name, std::ios::binary);
        // A missing file reads as no bytes and so shows up as a mismatch under its name. The extra
        // parentheses keep this from being parsed as a function declaration.
        const std::vector<uint8_t> committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, bytes) << name;
    }
}

}  // namespace
