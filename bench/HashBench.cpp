// md5_file and sha1_file of a 256 MB file through the builtins beside
// OpenSSL's digest loop over the same file (goal: the builtins at 0.9 of its
// speed or better), and base64_encode of 16 MB beside EVP_EncodeBlock.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Vexa/Vexa_Register.h"
#include "Lumbrix/Options.h"
#include "Platform/MemoryManager.h"

namespace {

// Each builtin is found by name and called through Builtin_Call, while its counterpart calls
// OpenSSL directly on the same bytes. The first call to Shared() registers the builtins and writes
// the temporary file, so it must come before a Caller is built. Every benchmark reports the bytes
// of one pass times its iterations, so the rates within a pair compare directly.
constexpr size_t kFileBytes = size_t(256) << 20;
constexpr size_t kTextBytes = size_t(16) << 20;

struct Fixture {
    std::string path;
    Fixture()
    {
        MemoryManager_Init();
        VexaFunctions_Init();
        // Absolute paths reach the file as they are.
        g_Options.flags |= OPTION_SANDBOX_OFF;
        path = "/tmp/lx_hash_bench_" + std::to_string(getpid()) + ".bin";
        // The size in kFileBytes must stay a multiple of this 1 MiB chunk: whole chunks are
        // written, so any other size would make the file longer than the bytes reported.
        std::vector<char> chunk(size_t(1) << 20);
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = char(i * 131 + 7);
        FILE* file = fopen(path.c_str(), "wb");
        for (size_t written = 0; written < kFileBytes; written += chunk.size())
            fwrite(chunk.data(), 1, chunk.size(), file);
        fclose(file);
    }
    ~Fixture() { std::remove(path.c_str()); }
};

// The fixture is built on the first call and destroyed at normal program exit, which removes the
// file.
Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// The builtin's text result for one argument made before the timing.
class Caller {
public:
    Caller(const char* name, const char* argument)
    {
        Function_Find(name, &m_id);
        RValue_SetString(&m_argument, argument);
    }
    ~Caller() { RValue_Free(&m_argument); }
    // A copy would free the same m_argument a second time.
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    // Making the result, measuring it with strlen and freeing it all fall inside the timed call.
    // The length is read before the free because the text may belong to the result.
    size_t Call()
    {
        RValue* argv[] = {&m_argument};
        RValue result;
        RValue_SetUndefined(&result);
        Builtin_Call(nullptr, nullptr, &result, 1, m_id, argv);
        const char* text = RValue_Text(&result);
        const size_t length = text ? strlen(text) : 0;
        RValue_Free(&result);
        return length;
    }

private:
    int32_t m_id = -1;
    RValue m_argument;
};

void BM_FileBuiltin(benchmark::State& state, const char* name)
{
    // Shared() is evaluated before the constructor body runs, so the name is looked up after the
    // builtins are registered.
    Caller caller(name, Shared().path.c_str());
    for (auto _ : state) {
        if (caller.Call() == 0)
            state.SkipWithError("the builtin found no file");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

// The plain loop: fread in 64 KB blocks into the digest.
void BM_FileEvp(benchmark::State& state, const EVP_MD* kind)
{
    const std::string& path = Shared().path;
    std::vector<unsigned char> block(size_t(1) << 16);
    for (auto _ : state) {
        // The context is made and freed in every pass, so a pass covers a whole digest from setup
        // to result.
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, kind, nullptr);
        FILE* file = fopen(path.c_str(), "rb");
        size_t read = 0;
        while ((read = fread(block.data(), 1, block.size(), file)) > 0)
            EVP_DigestUpdate(context, block.data(), read);
        fclose(file);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

std::string Text()
{
    std::string text(kTextBytes, 'a');
    // The characters run from '!' (33) to 'z' (122), so no zero byte cuts the C string short.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char('!' + i % 90);
    return text;
}

void BM_Base64Builtin(benchmark::State& state)
{
    // Called only for its setup, since the lookup below needs the builtins registered.
    Shared();
    Caller caller("base64_encode", Text().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(caller.Call());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}

void BM_Base64Evp(benchmark::State& state)
{
    const std::string text = Text();
    // For 16777216 bytes this gives 4 * 16777218 / 3 + 1 = 22369625: the 22369624 encoded
    // characters and the closing zero EVP_EncodeBlock writes.
    std::vector<unsigned char> out(4 * (text.size() + 2) / 3 + 1);
    for (auto _ : state) {
        EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}

BENCHMARK_CAPTURE(BM_FileBuiltin, md5_file, "md5_file")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileEvp, md5_evp, EVP_md5())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileBuiltin, sha1_file, "sha1_file")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileEvp, sha1_evp, EVP_sha1())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Builtin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Evp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
