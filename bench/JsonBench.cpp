// JSON reading and writing of a 10 MB document (an array of records with
// numbers, strings, nested arrays and objects), in megabytes a second: the
// engine's reader and writer next to RapidJSON's DOM reader and writer on
// the same text in the same binary. Then objects of 10k, 100k and 1M keys,
// in time per key: json_parse (text to a struct) and the ds_map that
// json_decode and ds_map_secure_load build, next to RapidJSON's DOM reader.
// Goal: the 10 MB parse and write each within 2x of RapidJSON's time.
// Last, the writer's number text ("%.32g") next to snprintf's, per number.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Function/File/File_Register.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/Json/Support_Json.h"
#include "Files/Support/Json/Support_JsonConvert.h"
#include "Files/Support/Json/Support_JsonNumber.h"
#include "Platform/MemoryManager.h"

namespace {

// Pairs each engine pass with a peer that does the same job on equal input, so the figures can be
// read side by side. The big document and the number list are function-local statics, built on
// first use, because the library may call a benchmark function several times while it settles the
// iteration count, and a filter may leave any one of them to run first. Document() and
// JsonParseBuiltin() also start the engine's memory manager, so the parse, write and key
// benchmarks call one of them before they touch engine values.
constexpr size_t kDocumentBytes = 10u << 20;

const std::string& Document()
{
    static const std::string text = [] {
        MemoryManager_Init();
        std::string json = "[";
        // The size is tested before a record is added, so the text ends up past 10,485,760 bytes
        // by less than one record plus the closing bracket.
        for (int i = 0; json.size() < kDocumentBytes; ++i) {
            if (i > 0)
                json += ",";
            // Record 481 gets active true, x 481 and y 1.5: the remainders keep coordinates in a
            // small range while id and score go on growing. std::to_string gives score six
            // decimals, so record 1 holds 0.370000.
            json += "{\"id\":" + std::to_string(i) + ",\"name\":\"record number " + std::to_string(i) +
                "\",\"score\":" + std::to_string(i * 0.37) +
                ",\"tags\":[\"a\",\"bc\",\"def\"],"
                "\"active\":" +
                (i % 2 ? "true" : "false") + ",\"pos\":{\"x\":" + std::to_string(i % 640) +
                ",\"y\":" + std::to_string(i % 480) + ".5}}";
        }
        return json + "]";
    }();
    return text;
}

// One untimed parse first: the allocator's pages are then in place, as in a running game.
void BM_EngineParse(benchmark::State& state)
{
    const std::string& text = Document();
    int32_t warmError = 0;
    json_value_put(json_tokener_parse(text.c_str(), &warmError));
    for (auto _ : state) {
        int32_t error = 0;
        json_value* value = json_tokener_parse(text.c_str(), &error);
        benchmark::DoNotOptimize(value);
        // Releasing the tree is part of the timed pass, to match the RapidJSON loop, where the
        // document's destructor runs at the end of each pass.
        json_value_put(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_RapidJsonParse(benchmark::State& state)
{
    const std::string& text = Document();
    rapidjson::Document().Parse(text.c_str(), text.size());
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(document.IsArray());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_EngineWrite(benchmark::State& state)
{
    int32_t error = 0;
    json_value* value = json_tokener_parse(Document().c_str(), &error);
    size_t written = 0;
    for (auto _ : state) {
        // A new buffer every pass makes its growth part of the cost, as the new StringBuffer does
        // in the RapidJSON loop.
        json_textbuf* text = json_textbuf_new();
        json_value_write(value, text);
        json_textbuf_free(text);
    }
    // The length is measured once, outside the loop and before the value is released. Each
    // writer's rate counts its own output, since the two may spell the same number at different
    // lengths.
    written = strlen(json_value_to_text(value));
    json_value_put(value);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(written));
}

void BM_RapidJsonWrite(benchmark::State& state)
{
    rapidjson::Document document;
    document.Parse(Document().c_str(), Document().size());
    size_t written = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        document.Accept(writer);
        written = text.GetSize();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(written));
}

// {"key0":0,"key1":1,...}
std::string ObjectOfKeys(int64_t count)
{
    std::string json = "{";
    // Only the first key goes without a comma, and a count of 0 gives {}. The keys are all
    // different, so the finished object holds exactly count entries.
    for (int64_t i = 0; i < count; ++i)
        json += (i ? ",\"key" : "\"key") + std::to_string(i) + "\":" + std::to_string(i);
    return json + "}";
}

// Sets up the memory manager, the global container, the data structures and the file builtins once
// per process, then looks up json_parse by name. The id starts at -1 and stays so if the lookup
// does not set it.
int32_t JsonParseBuiltin()
{
    static const int32_t id = [] {
        MemoryManager_Init();
        g_pGlobalContainer = new GCObjectContainer();
        DS_Init();
        File_Init();
        int32_t found = -1;
        Function_Find("json_parse", &found);
        return found;
    }();
    return id;
}

void BM_JsonParseKeys(benchmark::State& state)
{
    const int32_t parse = JsonParseBuiltin();
    const std::string text = ObjectOfKeys(state.range(0));
    RValue argument;
    RValue_SetUndefined(&argument);
    RValue_SetString(&argument, text.c_str());
    RValue* args[] = {&argument};
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        // Only this call is timed. The struct is released with the clock stopped, first the
        // result's hold on it and then a collection of the highest generation, so that structs of
        // earlier passes don't pile up and slow later ones.
        Builtin_Call(nullptr, nullptr, &result, 1, parse, args);
        benchmark::DoNotOptimize(result.obj);
        state.PauseTiming();
        RValue_Free(&result);
        GC_Collect(GC_GENERATIONS - 1);
        state.ResumeTiming();
    }
    RValue_Free(&argument);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_JsonToDsMapKeys(benchmark::State& state)
{
    // Called for its setup alone; the id is not needed, because the map is built by a direct call
    // and not through the builtin table.
    JsonParseBuiltin();
    const std::string text = ObjectOfKeys(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(DsMap_FromJsonText(text.c_str(), -1));
        state.PauseTiming();
        // Drops the map just built, so that each pass starts with no maps left from the one
        // before.
        DS_FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_RapidJsonParseKeys(benchmark::State& state)
{
    const std::string text = ObjectOfKeys(state.range(0));
    for (auto _ : state) {
        // Declared inside the loop, so its destruction is timed too, while the two engine key
        // benchmarks clean up with the clock stopped.
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// Scores and coordinates as a game keeps them, and a few of every magnitude.
const std::vector<double>& Numbers()
{
    static const std::vector<double> numbers = [] {
        std::vector<double> out;
        // The fixed seed gives both number benchmarks, and later runs of the same build, the same
        // values.
        std::mt19937_64 random(5);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // Every tenth value is a random fraction times a power of ten from -20 to 19; the other
        // 90,000 are multiples of 0.37, such as 2.59 for i = 7. The remainder is unsigned, so it
        // is cast to int before 20 is taken off; otherwise a remainder below 20 would wrap to a
        // huge exponent.
        for (int i = 0; i < 100000; ++i)
            out.push_back(i % 10 == 0 ? unit(random) * std::pow(10.0, int(random() % 40) - 20) : i * 0.37);
        return out;
    }();
    return numbers;
}

void BM_EngineNumberText(benchmark::State& state)
{
    char text[JSON_NUMBER_TEXT_MAX];
    for (auto _ : state) {
        for (double d : Numbers())
            benchmark::DoNotOptimize(JsonNumber_Print(d, text));
    }
    // One iteration prints the whole list, so it counts as 100,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Numbers().size()));
}

void BM_PrintfNumberText(benchmark::State& state)
{
    // Large enough for any finite double: with 32 significant digits the longest text has a sign,
    // a point and an exponent such as e-308, 39 characters in all.
    char text[64];
    for (auto _ : state) {
        for (double d : Numbers())
            benchmark::DoNotOptimize(snprintf(text, sizeof(text), "%.32g", d));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Numbers().size()));
}

BENCHMARK(BM_EngineParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond);
// Each Arg reaches the function as state.range(0), the number of keys. The time shown is for a
// whole pass: 20 ms at 100,000 keys would be 200 ns a key.
BENCHMARK(BM_JsonParseKeys)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonToDsMapKeys)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonParseKeys)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineNumberText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintfNumberText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
