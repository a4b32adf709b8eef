// INI writes as a game makes them: 10,000 and then 40,000 new keys written
// with ini_write_string into one open INI in one go, as one frame would.
// Goal: 40,000 writes within 8 times the time of 10,000 (each write costs
// what its entry does, not what the file holds).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/File/File_Register.h"
#include "Files/Support/Ini/IniFile_Open.h"
#include "Platform/MemoryManager.h"

namespace {

int32_t Builtin(const char* name)
{
    static const bool ready = [] {
        MemoryManager_Init();
        File_Init();
        return true;
    }();
    (void)ready;
    int32_t id = -1;
    Function_Find(name, &id);
    return id;
}

struct Strings {
    explicit Strings(const std::vector<std::string>& texts) : values(texts.size())
    {
        for (size_t i = 0; i < texts.size(); ++i) {
            RValue_SetUndefined(&values[i]);
            RValue_SetString(&values[i], texts[i].c_str());
        }
    }
    ~Strings()
    {
        for (RValue& value : values)
            RValue_Free(&value);
    }
    std::vector<RValue> values;
};

void BM_IniWriteNewKeys(benchmark::State& state)
{
    const int32_t write = Builtin("ini_write_string");
    const int64_t count = state.range(0);
    std::vector<std::string> texts{"section", "value"};
    for (int64_t i = 0; i < count; ++i)
        texts.push_back("key_" + std::to_string(i));
    Strings strings(texts);
    RValue* section = &strings.values[0];
    RValue* value = &strings.values[1];
    for (auto _ : state) {
        state.PauseTiming();
        IniFile_OpenFromString("");
        state.ResumeTiming();
        for (int64_t i = 0; i < count; ++i) {
            RValue* args[] = {section, &strings.values[size_t(i) + 2], value};
            RValue result;
            RValue_SetUndefined(&result);
            Builtin_Call(nullptr, nullptr, &result, 3, write, args);
        }
        state.PauseTiming();
        MemoryManager_Free(IniFile_CloseOpen());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

}  // namespace

BENCHMARK(BM_IniWriteNewKeys)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
