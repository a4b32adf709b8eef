// Cloud saves and analytics events of the platform family, handed to the
// platform's service hooks. Cloud requests take the id the next asynchronous
// request would take; the answer, when a service gives one, becomes a cloud
// event.
#include "Files/Function/Vexa/Vexa_Cloud.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Vexa/Vexa_Rows.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// Size in bytes of the buffer that receives a resolved path; the resolvers are given the same
// number as their limit.
constexpr int kCloudPathCapacity = 1024;

// Two arguments, not both of them other than strings.
bool SaveArgumentsValid(int argc, RValue* args)
{
    if (argc != 2) {
        Error_Print("Illegal argument count");
        return false;
    }
    // One string is enough: a string with a number passes and the number is left to Arg_GetString,
    // while two numbers are refused.
    if (RValue_Kind(&args[0]) != VALUE_STRING && RValue_Kind(&args[1]) != VALUE_STRING) {
        Error_Print("Illegal argument type");
        return false;
    }
    return true;
}

void FailedToOpen(const char* name)
{
    g_pDebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
}

// The whole file with a zero byte after it; empty when it cannot be read.
bool ReadFile(const char* path, std::vector<char>* contents)
{
    FILE* file = LoadSave_OpenFile(path, "rb");
    if (!file)
        return false;
    contents->clear();
    char chunk[4096];
    size_t n;
    // fread returns 0 both at the end of the file and on an error, so the loop alone cannot tell a
    // whole file from a broken one.
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0)
        contents->insert(contents->end(), chunk, chunk + n);
    // Has to be asked before fclose, after which the stream may no longer be used.
    const bool complete = !ferror(file);
    fclose(file);
    // Makes data() usable as a C string, and gives even an empty file one element to point at.
    contents->push_back('\0');
    return complete;
}

// Returns the request id, or 0 when the arguments are wrong or the file cannot be found or read.
// The file is read in full before the hand-over, so a failed read sends nothing.
void F_CloudFileSave(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, 0.0);
    if (!SaveArgumentsValid(argc, args))
        return;
    // Both texts are copied into strings of their own, so they do not depend on how long the
    // getters' pointers stay valid.
    const std::string name = Arg_GetString(args, 0);
    const std::string description = Arg_GetString(args, 1);
    char path[kCloudPathCapacity];
    // A file in the save area wins over one of the same name in the bundle. Each test is paired
    // with its own resolver, since the two places have different paths.
    if (LoadSave_SaveFileExists(name.c_str())) {
        LoadSave_ResolveWritePath(path, kCloudPathCapacity, name.c_str());
    } else if (LoadSave_FileExistsInBundle(name.c_str())) {
        LoadSave_ResolveReadPath(path, kCloudPathCapacity, name.c_str());
    } else {
        FailedToOpen(name.c_str());
        return;
    }
    std::vector<char> contents;
    if (!ReadFile(path, &contents)) {
        FailedToOpen(path);
        return;
    }
    // The id is read before the save is handed over, so it cannot be changed by anything the hook
    // does.
    const int32_t id = Async_NextRequestId();
    Cloud_Save(contents.data(), description.c_str(), CloudFuncAsync);
    Result_SetReal(result, double(id));
}

// Sends the first argument itself as the data, without looking for a file; otherwise the same
// steps and results as F_CloudFileSave.
void F_CloudStringSave(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, 0.0);
    if (!SaveArgumentsValid(argc, args))
        return;
    const std::string data = Arg_GetString(args, 0);
    const std::string description = Arg_GetString(args, 1);
    const int32_t id = Async_NextRequestId();
    Cloud_Save(data.c_str(), description.c_str(), CloudFuncAsync);
    Result_SetReal(result, double(id));
}

void F_CloudSynchronise(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    const int32_t id = Async_NextRequestId();
    Cloud_Synchronise(CloudFuncAsync);
    Result_SetReal(result, double(id));
}

void F_AnalyticsEvent(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc > 0)
        Arg_GetString(args, 0);
}

// Collects the arguments after the name as key and number pairs. One malformed pair drops the
// whole event, because nothing is sent until the loop has finished.
void F_AnalyticsEventExt(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc < 1)
        return;
    const std::string name = Arg_GetString(args, 0);
    std::vector<AnalyticsPair> pairs;
    // The test on i + 1 keeps the value's index inside args. With argc 5 the pairs start at 1 and
    // 3; with argc 4 only the pair at 1 is taken.
    for (int i = 1; i + 1 < argc; i += 2) {
        // The key is not copied, so the pairs are good only while args keeps its strings, which
        // covers the call below.
        const char* key = RValue_Text(&args[i]);
        if (!key || RValue_Kind(&args[i + 1]) != VALUE_REAL) {
            Error_Print("malformed analytics parameter must be string, number pair");
            return;
        }
        pairs.push_back({key, args[i + 1].real});
    }
    if (pairs.empty())
        Analytics_Event(name.c_str());
    else
        Analytics_EventExt(name.c_str(), int32_t(pairs.size()), pairs.data());
}

}  // namespace

// Turns a finished cloud request into an event: the map goes out through asyncLoad and the return
// value names the event kind. The buffer holds the description in its first offset bytes and the
// payload after them. The status decides whether the payload is reported as an error, as a result
// or not at all.
int32_t CloudFuncAsync(const CloudCompletion* completion, void*, int32_t* asyncLoad)
{
    // A null buffer or negative size counts as 0. A negative size cast to size_t would be huge and
    // make the string constructor throw.
    const int32_t size = std::max(completion->buffer ? completion->size : 0, 0);
    // std::clamp needs a lower bound no greater than the upper, which the line above ensures. The
    // offset then fits substr, which throws when it starts past the end.
    const int32_t offset = std::clamp(completion->offset, 0, size);
    const std::string bytes = completion->buffer ? std::string(completion->buffer, size_t(size)) : std::string();
    g_pOutputConsole->Output("CloudFuncAsync. nDownloadBufferSize: %d. nDownloadOffset: %d. Buffer: %s.\n",
                             completion->size, completion->offset, bytes.c_str());
    // With size 10 and offset 4, the description is bytes 0 to 3 and the payload the remaining 6.
    // With offset 10 there is no payload.
    std::string description = bytes.substr(0, size_t(offset));
    const bool hasPayload = size - offset >= 1;
    const std::string payload = hasPayload ? bytes.substr(size_t(offset)) : std::string();
    // These pointers refer to local strings, so they are valid only until this function returns.
    const char* errorText = nullptr;
    const char* resultText = nullptr;
    const char* descriptionText = description.c_str();
    // A negative status reports the payload as the error and withholds the description; zero
    // reports it as the result. A positive status keeps the description but passes neither text.
    if (completion->status < 0) {
        errorText = hasPayload ? payload.c_str() : nullptr;
        descriptionText = nullptr;
    } else if (completion->status == 0) {
        resultText = hasPayload ? payload.c_str() : nullptr;
    }
    *asyncLoad = DsMap_CreateFromPairs(5, "id", double(completion->id), nullptr, "errorString", 0.0, errorText,
                                       "resultString", 0.0, resultText, "status", double(completion->status), nullptr,
                                       "description", 0.0, descriptionText);
    return ASYNC_EVENT_CLOUD;
}

namespace {

// The cloud and analytics builtins have separate tables, so they can be registered independently
// of each other.
const BuiltinRow kVexaCloudRows[] = {
    {"cloud_file_save", F_CloudFileSave, 2, 0},
    {"cloud_string_save", F_CloudStringSave, 2, 0},
    {"cloud_synchronise", F_CloudSynchronise, 0, 0},
};

const BuiltinRow kVexaAnalyticsRows[] = {
    {"analytics_event", F_AnalyticsEvent, 1, 0},
    {"analytics_event_ext", F_AnalyticsEventExt, -1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_VexaCloudRows = kVexaCloudRows;
const std::span<const BuiltinRow> g_VexaAnalyticsRows = kVexaAnalyticsRows;
