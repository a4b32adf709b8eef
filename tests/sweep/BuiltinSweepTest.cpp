// Every registered builtin, with each argument position in turn given a
// struct whose valueOf and toString free what the other arguments name, and
// then an array whose items are such structs: the conversion empties the
// game's arrays, destroys its ds structures, buffer, instance, camera and
// layer, and collects. The other arguments name those things: all 0 (the
// first ds structure of each kind, the buffer, the camera), the instance,
// the layer or an array (the array of structs beside 0 only). A builtin must
// finish with an answer or a message; under the address and undefined
// checkers, nothing it reads may be freed. LX_SWEEP_TRACE=1 prints each
// builtin's name before its calls, for a checker's report that stops the run.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/Camera/Camera_Register.h"
#include "Files/Function/Function_Families.h"
#include "Files/Graphics/Image/Graphics_GifWriter.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Queue.h"
#include "Files/Sound/Audio_Runtime.h"
#include "Files/Variable/Variable_Rows.h"
#include "host/dialogs/Dialogs.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TempGameFolder.h"
#include "tests/support/TestValues.h"

namespace {

// Builtins the sweep leaves out, each for what it does outside the process
// or to the harness itself.
const std::set<std::string> kLeftOut = {
    // They start another program (the desktop's browser).
    "url_open",
    "url_open_ext",
    "url_open_full",
    // It blocks for as long as it is told.
    "sleep",
    // They reach the network at an address made of the other arguments
    // (the instance's id as a host is an address off this machine).
    "network_connect",
    "network_connect_async",
    "network_connect_raw",
    "network_connect_raw_async",
    "network_send_udp",
    "network_send_udp_raw",
    "network_send_broadcast",
    "http_get",
    "http_get_file",
    "http_post_string",
    "http_request",
};

constexpr int32_t kSlices = 8;
constexpr int32_t kItems = 16;

// What the conversion frees, made again before every call.
struct Victims {
    Val array;
    Val nested;
    double ds[6] = {};
    double buffer = -1;
    double instance = -1;
    double camera = -1;
    double layer = -1;
};

const char* const kDsCreate[6] = {"ds_list_create",  "ds_map_create",   "ds_grid_create",
                                  "ds_stack_create", "ds_queue_create", "ds_priority_create"};
const char* const kDsDestroy[6] = {"ds_list_destroy",  "ds_map_destroy",   "ds_grid_destroy",
                                   "ds_stack_destroy", "ds_queue_destroy", "ds_priority_destroy"};

// A struct whose valueOf and toString run the hook, the first time in a call.
class Hostile {
public:
    Hostile()
    {
        JS_NewPlainObject(&m_value.v);
        for (const char* method : {"valueOf", "toString"}) {
            Val function = Typed(
                VALUE_OBJECT,
                reinterpret_cast<intptr_t>(Function_CreateNative(method[0] == 'v' ? ValueOf : ToString, 0, false)));
            JS_PutProperty(m_value.v.obj, &function.v, method, false);
        }
    }

    const Val& Value() const { return m_value; }

    static inline std::function<void()> s_hook;

private:
    static void Fire()
    {
        if (std::function<void()> hook = std::exchange(s_hook, nullptr))
            hook();
    }

    static void ValueOf(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
    {
        Fire();
        RValue_SetReal(&result, 0.0);
    }

    static void ToString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
    {
        Fire();
        RValue_SetString(&result, "0");
    }

    Val m_value;
};

// Calls a builtin by name as compiled code calls it, the name looked up once.
Val Sweep_Call(const char* name, std::initializer_list<Val> args = {})
{
    static std::unordered_map<std::string, int32_t> ids;
    auto [found, added] = ids.try_emplace(name, -1);
    if (added && !Function_Find(name, &found->second))
        ADD_FAILURE() << "no builtin " << name;
    std::vector<RValue*> argv;
    for (const Val& arg : args)
        argv.push_back(const_cast<RValue*>(&arg.v));
    Val result;
    if (found->second >= 0)
        Builtin_Call(nullptr, nullptr, &result.v, int32_t(argv.size()), found->second, argv.data());
    return result;
}

// A handle or an instance as a number.
double IdOf(const Val& value)
{
    return RValue_GetReal(&value.v);
}

// The rows calls by name reach: the first of each name.
std::vector<int32_t> FirstRows()
{
    std::unordered_set<std::string> names;
    std::vector<int32_t> rows;
    for (int32_t id = 0; id < g_FunctionCount; ++id) {
        if (names.insert(g_Functions[id].name).second)
            rows.push_back(id);
    }
    return rows;
}

class BuiltinSweep : public InstancesTest, public testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        int32_t id;
        if (!Function_Find("layer_create", &id))
            InitLXLFunctions();
        if (!Function_Find("camera_create", &id))
            Camera_RegisterBuiltins();
        if (Variable_BuiltIn_Find("view_xport") < 0)
            Variable_BuiltIn_Init();
        host::Dialogs_SetProvider(std::make_unique<NoAnswers>());
        // Freed at once, on this thread: the conversion's collection waits for nothing.
        GC_SetThreadedFreeing(false);
        Start({ObjectNamed("o")}, {RoomWith({})});
    }

    void TearDown() override
    {
        Hostile::s_hook = nullptr;
        host::Dialogs_SetProvider(nullptr);
        FreeOpenedRecords();
        GC_SetThreadedFreeing(true);
        InstancesTest::TearDown();
    }

    // The streams, queues, buffer sounds, open GIFs and sockets the sweep's
    // calls made: a game's end leaves them to the game.
    static void FreeOpenedRecords()
    {
        for (int32_t gif = 0; gif < 64; ++gif)
            Buffer_Free(Gif_Finish(gif));
        for (int32_t socket = 0; socket < 64; ++socket)
            Sweep_Call("network_destroy", {Real(socket)});
        for (uint64_t i = 0; i < g_AudioStreams.length; ++i)
            Audio_DestroyStream(AUDIO_STREAM_BASE + int32_t(i));
        for (uint64_t i = 0; i < g_AudioQueues.length; ++i)
            Audio_FreePlayQueue(AUDIO_QUEUE_BASE + int32_t(i));
        for (uint64_t i = 0; i < g_AudioBufferSounds.length; ++i)
            Audio_FreeBufferSound(AUDIO_BUFFER_SOUND_BASE + int32_t(i));
    }

    // Dialogs answer at once, as cancelled.
    class NoAnswers : public host::DialogProvider {
    public:
        void ShowMessage(const char*, const char*) override { }
        int ShowErrorDialog(const char*, const char*, bool) override { return host::kErrorDialogIgnore; }
        bool OpenFile(const char*, const std::vector<host::FileFilter>&, std::string*) override { return false; }
    };

    void MakeVictims()
    {
        std::vector<Val> items;
        for (int32_t i = 0; i < kItems; ++i)
            items.push_back(Real(i));
        m_victims.nested = ArrayOf({Real(1), Real(2), Real(3)});
        items[0] = m_victims.nested;
        m_victims.array = ArrayOf({items[0], items[1], items[2], items[3], items[4], items[5], items[6], items[7],
                                   items[8], items[9], items[10], items[11], items[12], items[13], items[14],
                                   items[15]});
        for (int32_t kind = 0; kind < 6; ++kind) {
            m_victims.ds[kind] = Number(kind == 2 ? Sweep_Call(kDsCreate[kind], {Real(4), Real(4)})
                                                  : Sweep_Call(kDsCreate[kind]));
        }
        Sweep_Call("ds_list_add", {Real(m_victims.ds[0]), m_victims.nested, Real(2)});
        Sweep_Call("ds_map_add", {Real(m_victims.ds[1]), Real(0), m_victims.nested});
        m_victims.buffer = Number(Sweep_Call("buffer_create", {Real(64), Real(1), Real(1)}));
        m_victims.instance = IdOf(Sweep_Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(0)}));
        m_victims.camera = Number(Sweep_Call("camera_create"));
        m_victims.layer = Number(Sweep_Call("layer_create", {Real(0)}));
    }

    // What the struct's conversion does; also the clean-up after each call.
    void FreeVictims(bool collect)
    {
        for (const Val* array : {&m_victims.array, &m_victims.nested}) {
            if (array->Kind() == VALUE_ARRAY && array->v.arr)
                Array_Resize(array->v.arr, 0);
        }
        for (int32_t kind = 0; kind < 6; ++kind)
            Sweep_Call(kDsDestroy[kind], {Real(m_victims.ds[kind])});
        Sweep_Call("buffer_delete", {Real(m_victims.buffer)});
        Sweep_Call("instance_destroy", {Real(m_victims.instance)});
        Sweep_Call("camera_destroy", {Real(m_victims.camera)});
        Sweep_Call("camera_destroy", {Real(0)});
        Sweep_Call("layer_destroy", {Real(m_victims.layer)});
        // What the victims and the call made is young: the youngest generation's collection frees it.
        if (collect) {
            GC_Collect(0);
            GC_WaitForThread();
        }
    }

    // An instance as self and other that the conversion leaves alone.
    CInstance* Self()
    {
        CInstance* self = Instance_FindById(m_self);
        if (!self) {
            m_self = int32_t(IdOf(Sweep_Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(0)})));
            self = Instance_FindById(m_self);
        }
        return self;
    }

    void CallWith(int32_t id, std::vector<Val>& args)
    {
        // The values are the game's own, which its running code holds.
        std::vector<RValue> held;
        for (const Val& arg : args)
            held.push_back(arg.v);
        held.push_back(m_victims.array.v);
        held.push_back(m_victims.nested.v);
        const GCHeldValues hold(held.data(), int32_t(held.size()));
        std::vector<RValue*> argv;
        for (Val& arg : args)
            argv.push_back(&arg.v);
        Hostile::s_hook = [this] { FreeVictims(true); };
        CInstance* self = Self();
        Val result;
        try {
            Builtin_Call(self, self, &result.v, int32_t(argv.size()), id, argv.data());
        } catch (...) {
        }
        Hostile::s_hook = nullptr;
        g_pCurrentSelf = nullptr;
        GC_Enable(true);
        // What the frame's end does: instances destroyed in the call go.
        if (Room_Current)
            Room_Current->DeleteMarkedInstances(false);
    }

    // Every position of the builtin, given the struct and then the array of structs.
    void Sweep(int32_t id)
    {
        const RFunction& row = g_Functions[id];
        const int32_t count = row.argc < 0 ? 3 : row.argc;
        const Hostile hostile;
        std::vector<Val> items(size_t(kItems), hostile.Value());
        const Val hostileItems = ArrayOf({items[0], items[1], items[2], items[3], items[4], items[5], items[6],
                                          items[7], items[8], items[9], items[10], items[11], items[12], items[13],
                                          items[14], items[15]});
        const RValue kept[] = {hostile.Value().v, hostileItems.v};
        const GCHeldValues hold(kept, 2);
        for (int32_t position = 0; position < count; ++position) {
            for (const Val* form : {&hostile.Value(), &hostileItems}) {
                // With no other argument there is no filler to vary; the items
                // are tried beside the first filler only.
                const int32_t fillers = count > 1 && form == &hostile.Value() ? 4 : 1;
                for (int32_t filler = 0; filler < fillers; ++filler) {
                    MakeVictims();
                    const Val fill = Filler(filler);
                    std::vector<Val> args(size_t(count), fill);
                    args[size_t(position)] = *form;
                    CallWith(id, args);
                    FreeVictims(false);
                    // Let go while they live: no collection holds them after the call.
                    m_victims.array = Val();
                    m_victims.nested = Val();
                }
            }
        }
    }

    Val Filler(int32_t which) const
    {
        switch (which) {
        case 1:
            return Real(m_victims.instance);
        case 2:
            return Real(m_victims.layer);
        case 3:
            return m_victims.array;
        default:
            return Real(0);
        }
    }

    // Files the calls write go to a save area of the test's own.
    TempGameFolder m_folder;
    Victims m_victims;
    int32_t m_self = -1;
};

TEST_P(BuiltinSweep, EveryBuiltinOutlivesArgumentsThatFreeWhatItWasHanded)
{
    const int32_t slice = GetParam();
    const std::vector<int32_t> firstRows = FirstRows();
    const size_t count = firstRows.size();
    int32_t swept = 0;
    for (size_t i = count * size_t(slice) / kSlices; i < count * size_t(slice + 1) / kSlices; ++i) {
        const RFunction& row = g_Functions[firstRows[i]];
        if (!row.function || kLeftOut.count(row.name))
            continue;
        SCOPED_TRACE(row.name);
        if (getenv("LX_SWEEP_TRACE"))
            fprintf(stderr, "sweep %s at %lld ms\n", row.name,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count()));
        Sweep(firstRows[i]);
        // The calls' survivors grow old; a whole collection now and then keeps each collection small.
        if (++swept % 32 == 0) {
            GC_Collect(GC_LOAD_GENERATION);
            GC_WaitForThread();
        }
    }
    EXPECT_GT(swept, 0);
}

INSTANTIATE_TEST_SUITE_P(Slices, BuiltinSweep, testing::Range(0, kSlices));

}  // namespace
