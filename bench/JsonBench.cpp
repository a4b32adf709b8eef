// JSON reading and writing of a 10 MB document (an array of records with
// numbers, strings, nested arrays and objects), in megabytes a second: the
// engine's reader and writer next to RapidJSON's DOM reader and writer on
// the same text in the same binary.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <string>

#include "Files/Support/Support_Json.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr size_t kDocumentBytes = 10u << 20;

const std::string& Document()
{
    static const std::string text = [] {
        MemoryManager_Init();
        std::string json = "[";
        for (int i = 0; json.size() < kDocumentBytes; ++i) {
            if (i > 0)
                json += ",";
            json += "{\"id\":" + std::to_string(i) + ",\"name\":\"record number " + std::to_string(i) +
                    "\",\"score\":" + std::to_string(i * 0.37) + ",\"tags\":[\"a\",\"bc\",\"def\"],"
                    "\"active\":" + (i % 2 ? "true" : "false") + ",\"pos\":{\"x\":" + std::to_string(i % 640) +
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
        json_textbuf* text = json_textbuf_new();
        json_value_write(value, text);
        json_textbuf_free(text);
    }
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

BENCHMARK(BM_EngineParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
