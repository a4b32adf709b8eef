// Pads in the table without a back end, the connection events they post, and
// the consoles captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Value/RValue.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Input/GamepadDevice.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "tests/support/DataFileTestSupport.h"

// One posted connection event: its "event_type" and "pad_index".
using PadEvent = std::pair<std::string, int32_t>;

// Takes every posted gamepad event off the asynchronous list, oldest first.
inline std::vector<PadEvent> TakePadEvents()
{
    std::vector<PadEvent> events;
    HTTP_REQ_CONTEXT** link = &g_pHttpRequests;
    while (*link) {
        HTTP_REQ_CONTEXT* record = *link;
        int32_t map = -1;
        if (record->resultCallback != Async_MapEventResult ||
            record->resultCallback(record, record->userData, &map) != GAMEPAD_SYSTEM_EVENT) {
            link = &record->next;
            continue;
        }
        Async_Unlink(link);
        RValue key;
        RValue_SetUndefined(&key);
        RValue_SetString(&key, "event_type");
        const DsMapNode* type = DsMap_Get(map)->Find(&key);
        RValue_Free(&key);
        RValue_SetString(&key, "pad_index");
        const DsMapNode* index = DsMap_Get(map)->Find(&key);
        RValue_Free(&key);
        events.emplace_back(type ? RValue_Text(&type->value) : "", index ? int32_t(index->value.real) : -99);
        record->finalizeCallback(record);
        delete record;
    }
    return events;
}

// A table of the given size whose pads the test makes; emptied afterwards.
class PadTableFixture : public testing::Test {
protected:
    void SetUp() override { TakePadEvents(); }
    void TearDown() override
    {
        for (GamepadDevice*& pad : g_Gamepads) {
            delete pad;
            pad = nullptr;
        }
        Gamepad_SetCount(0);
        TakePadEvents();
    }

    GamepadDevice* Place(int32_t slot, int32_t buttons, int32_t axes)
    {
        if (size_t(slot) >= g_Gamepads.size())
            Gamepad_SetCount(slot + 1);
        delete g_Gamepads[size_t(slot)];
        g_Gamepads[size_t(slot)] = new GamepadDevice(buttons, axes);
        return g_Gamepads[size_t(slot)];
    }

    ConsoleCapture consoles;
};
