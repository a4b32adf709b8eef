// Shared fixture of the buffer table tests: the ds and buffer families
// registered, a writer-made game whose instances receive asynchronous
// events, a save area and a program folder in a temporary folder, and every
// buffer, request and structure freed after each test.
#pragma once

#include <unistd.h>

#include <cmath>
#include <functional>
#include <vector>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Function/Buffer/Buffer_Register.h"
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Run/Run_Handlers.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Lumbrix/GamePaths.h"
#include "tests/support/DsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TempGameFolder.h"
#include "tests/support/TestFiles.h"

namespace buffertest {

namespace fs = std::filesystem;
using dstest::Val;

// The number under a text key of a live map; NAN when absent.
inline double MapNumber(int32_t map, const char* key)
{
    Val name = dstest::Str(key);
    CDS_Map* found = DsMap_Get(map);
    const DsMapNode* node = found ? found->Find(&name.v) : nullptr;
    return node ? node->value.real : NAN;
}

// A buffer made through buffer_create; its id.
inline double NewBuffer(int size = 16, int type = BUFFER_GROW, int alignment = 1)
{
    return dstest::Number(
        dstest::Call("buffer_create", {dstest::Real(size), dstest::Real(type), dstest::Real(alignment)}));
}

class BufferTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        int32_t id;
        if (!Function_Find("ds_exists", &id))
            DS_Init();
        if (!Function_Find("buffer_create", &id))
            Buffer_Init();
    }

    void TearDown() override
    {
        Async_FreeAll();
        Buffer_FreeAll();
        DS_FreeAll();
        InstancesTest::TearDown();
    }

    // A game named "Game" (its save area under the temporary folder) whose
    // one instance logs each save/load event's map as "id/status/error".
    void StartWithListener()
    {
        lxdata::ObjectDesc listener = ObjectNamed(
            "listener", {On(EVENT_OTHER, ASYNC_EVENT_SAVE_LOAD, [this](CInstance*, VXObjectBase*) {
                seenMaps.push_back(g_AsyncLoad);
                g_TestEvents.log.push_back(std::to_string(int(MapNumber(g_AsyncLoad, "id"))) + "/" +
                                           std::to_string(int(MapNumber(g_AsyncLoad, "status"))) + "/" +
                                           std::to_string(int(MapNumber(g_AsyncLoad, "error"))));
                if (onEvent)
                    onEvent();
            })});
        Start({listener}, {RoomWith({Placed(0, 100001)})});
        GetSavePrePend_Reset();
        save = root / "data" / "Game";
    }

    TempGameFolder gameFolder;
    const fs::path& root = gameFolder.root;
    const fs::path& program = gameFolder.program;
    fs::path save;
    std::vector<int32_t> seenMaps;
    std::function<void()> onEvent;
};

}  // namespace buffertest
