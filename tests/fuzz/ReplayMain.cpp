// Runs a fuzz harness over every file of its corpus directory, so that the
// regular build keeps the harnesses compiling and their findings fixed.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    // As libFuzzer does: an empty input first, and never a null pointer.
    const uint8_t empty = 0;
    LLVMFuzzerTestOneInput(&empty, 0);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.empty() ? &empty : bytes.data(), bytes.size());
        ++count;
    }
    printf("replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
