// DirectInput pads: every controller that is not XInput-class, in slots 4 to
// 11, through the mapping database.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Input/Gamepad.h"
#include "Files/Input/GamepadDevice.h"
#include "Files/Input/GamepadMapping.h"
#include "Platform/Console.h"
#include "Window/Window.h"
#include "host/input/Input.h"
#include "host/input/RawPads.h"

namespace {

constexpr int32_t kDInputPads = 8;
constexpr int32_t kOutputButtons = 17;
constexpr int32_t kOutputAxes = 4;

// One opened controller in a singly linked list. The record owns its device handle, which
// FreeDevice closes, but only borrows pad from g_DInputPads. A null pad means that no slot was
// free.
struct DInputDevice {
    DInputDevice* next = nullptr;
    host::RawPadInfo info{};
    host::RawPad* device = nullptr;
    GamepadDevice* pad = nullptr;
    int32_t buttonCount = 0;
    int32_t hatCount = 0;
    int32_t axisCount = 0;
};

DInputDevice* g_DInputDevices = nullptr;
// The eight pads in creation order, and the free ones: the top (back) is handed out next.
// Owned here, so that pads never shut down go with the process.
std::vector<std::unique_ptr<GamepadDevice>> g_DInputPads;
std::vector<GamepadDevice*> g_FreeSlots;

// Pushes the pads in reverse so that the first one created ends up at the back and is handed out
// first. DInput_FillSlots puts that pad in slot 4.
void ResetFreeSlots()
{
    g_FreeSlots.clear();
    for (auto pad = g_DInputPads.rbegin(); pad != g_DInputPads.rend(); ++pad)
        g_FreeSlots.push_back(pad->get());
}

// Raw values of one poll, in the device's counts.
struct RawValues {
    std::vector<float> buttons;
    std::vector<float> axes;
    std::vector<int32_t> hats;
};

void FreeDevice(DInputDevice* record)
{
    host::RawPad_Close(record->device);
    delete record;
}

// The device list of the attached pads, in the reverse of their order.
DInputDevice* EnumDevices()
{
    DInputDevice* list = nullptr;
    for (const host::RawPadInfo& info : host::RawPad_Enumerate()) {
        host::RawPad* device = host::RawPad_Open(info.instanceGuid);
        // A controller that fails to open is left out of the list, so each record has a device.
        if (!device)
            continue;
        auto* record = new DInputDevice;
        record->info = info;
        record->device = device;
        record->next = list;
        list = record;
    }
    return list;
}

// The counts read here set how many values ReadValues takes from each poll, so this must run
// before a record is polled.
void SetupDevice(DInputDevice* record)
{
    host::RawPad_GetCounts(record->device, &record->buttonCount, &record->axisCount, &record->hatCount);
}

// With all pads taken the record stays in the list without one, and PollDevice then discards its
// values.
void GiveSlot(DInputDevice* record)
{
    if (g_FreeSlots.empty())
        return;
    record->pad = g_FreeSlots.back();
    g_FreeSlots.pop_back();
    // SetGUID looks up the mapping that the next line reads, so it has to come first.
    record->pad->SetGUID(record->info.productGuid);
    record->pad->SetDescription(record->pad->mapping ? record->pad->mapping->name : record->info.productName.c_str());
}

// Does not put the pads back on g_FreeSlots; DInput_Init and DInput_Shutdown reset or clear that
// list right after.
void ReleaseDevices()
{
    while (g_DInputDevices) {
        DInputDevice* record = g_DInputDevices;
        g_DInputDevices = record->next;
        FreeDevice(record);
    }
}

// Gives the value of the raw input behind one binding, or 0 when the binding is empty or its index
// is beyond what the device has. Buttons read as buttons and axes read as axes are marked as used,
// which stops ApplyMapping from appending them again. An axis read as a button is not marked, so
// it also shows up among the extra axes.
float BoundButton(const GamepadBinding& binding, const RawValues& raw, std::vector<bool>* usedButtons,
                  std::vector<bool>* usedAxes, bool asButton)
{
    const int32_t index = binding.index;
    switch (binding.kind) {
    case GAMEPAD_BINDING_AXIS:
        if (index < 0 || size_t(index) >= raw.axes.size())
            return 0.0f;
        // Shifts an axis to the range of a button: -1 gives 0, 0 gives 0.5 and 1 gives 1.
        if (asButton)
            return (raw.axes[size_t(index)] + 1.0f) * 0.5f;
        (*usedAxes)[size_t(index)] = true;
        return raw.axes[size_t(index)];
    case GAMEPAD_BINDING_BUTTON:
        if (index < 0 || size_t(index) >= raw.buttons.size())
            return 0.0f;
        if (asButton)
            (*usedButtons)[size_t(index)] = true;
        return raw.buttons[size_t(index)];
    case GAMEPAD_BINDING_HAT:
        if (index < 0 || size_t(index) >= raw.hats.size())
            return 0.0f;
        // A hat is a set of direction bits, so a diagonal can satisfy two bindings: a value of 3
        // matches both mask 1 and mask 2.
        return (raw.hats[size_t(index)] & binding.hatMask) != 0 ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

// The raw values as a standard pad: 17 buttons and 4 axes, then what no binding uses.
void ApplyMapping(const RawValues& raw, GamepadDevice* pad, const GamepadMapping& mapping)
{
    std::vector<bool> usedButtons(raw.buttons.size());
    std::vector<bool> usedAxes(raw.axes.size());
    std::vector<float> buttons;
    std::vector<float> axes;
    for (int32_t b = 0; b < 16; ++b)
        buttons.push_back(BoundButton(mapping.Binding(b), raw, &usedButtons, &usedAxes, true));
    // The back binding lies outside the first sixteen and is added by itself as output button 16.
    buttons.push_back(BoundButton(mapping.Binding(GAMEPAD_BINDING_BACK), raw, &usedButtons, &usedAxes, true));
    for (int32_t a = 0; a < kOutputAxes; ++a)
        axes.push_back(BoundButton(mapping.Binding(GAMEPAD_BINDING_LEFTX + a), raw, &usedButtons, &usedAxes, false));
    // Unused inputs follow the standard ones in raw order. With 12 raw buttons of which 10 are
    // bound, the pad ends up with 17 + 2 = 19 buttons.
    for (size_t b = 0; b < raw.buttons.size(); ++b) {
        if (!usedButtons[b])
            buttons.push_back(raw.buttons[b]);
    }
    for (size_t a = 0; a < raw.axes.size(); ++a) {
        if (!usedAxes[a])
            axes.push_back(raw.axes[a]);
    }
    // SetState copies as many values as the pad's own counts say, so the pad must be resized to
    // these vectors first.
    pad->Resize(int32_t(buttons.size()), int32_t(axes.size()));
    pad->SetState(buttons.data(), axes.data());
}

RawValues ReadValues(const DInputDevice& record, const host::RawPadState& state)
{
    RawValues raw;
    for (int32_t b = 0; b < record.buttonCount; ++b)
        raw.buttons.push_back(state.buttons[b] ? 1.0f : 0.0f);
    raw.axes.assign(state.axes, state.axes + record.axisCount);
    raw.hats.assign(state.hats, state.hats + record.hatCount);
    return raw;
}

// A failed poll disconnects the pad but keeps the record, so the device is polled again next time
// and can come back in the same slot.
void PollDevice(DInputDevice* record)
{
    host::RawPadState state;
    const uint32_t result = host::RawPad_Poll(record->device, &state);
    if (result != host::RAWPAD_OK) {
        if (record->pad)
            record->pad->SetConnected(false);
        g_pOutputConsole->Output("Lost device -> %s - %08x\n", record->info.instanceName.c_str(), result);
        return;
    }
    if (!record->pad)
        return;
    const RawValues raw = ReadValues(*record, state);
    GamepadDevice* pad = record->pad;
    if (pad->mapping) {
        ApplyMapping(raw, pad, *pad->mapping);
    } else {
        pad->Resize(int32_t(raw.buttons.size()), int32_t(raw.axes.size()), int32_t(raw.hats.size()));
        pad->SetStateWithHats(raw.buttons.data(), raw.axes.data(), raw.hats.data());
    }
    // Runs on every good poll; SetConnected posts an event only when the state changes.
    pad->SetConnected(true);
}

// Unlinks and returns the record with this instance GUID, or gives null. Walking the links instead
// of the records lets the head be removed like any other record.
DInputDevice* TakeMatching(DInputDevice** list, const uint8_t instanceGuid[16])
{
    for (DInputDevice** link = list; *link; link = &(*link)->next) {
        if (memcmp((*link)->info.instanceGuid, instanceGuid, 16) == 0) {
            DInputDevice* found = *link;
            *link = found->next;
            return found;
        }
    }
    return nullptr;
}

// Disconnecting clears the pad's state and posts the lost event while the pad still sits in its
// table slot. The pad then goes on top of the free list, so the next new device reuses that slot.
void Forget(DInputDevice* record)
{
    if (record->pad) {
        record->pad->SetConnected(false);
        record->pad->SetDescription("");
        g_FreeSlots.push_back(record->pad);
    }
    FreeDevice(record);
}

}  // namespace

// A repeated call keeps the existing pads, since the table and the records hold plain pointers to
// them.
void DInput_CreatePads()
{
    if (!g_DInputPads.empty())
        return;
    for (int32_t i = 0; i < kDInputPads; ++i)
        g_DInputPads.push_back(std::make_unique<GamepadDevice>(128, 40));
    ResetFreeSlots();
}

// Gamepad_Init hands pads to the records in g_DInputDevices, so the list and its counts must be
// ready before it is called. Devices beyond the eight pads are still counted in the result.
int32_t DInput_Init()
{
    if (g_WindowSettings.noDirectInput) {
        Gamepad_Init(0);
        return -1;
    }
    ReleaseDevices();
    ResetFreeSlots();
    if (!host::Input_Start()) {
        // The pad table still gets its DirectInput pads, but no device is behind them.
        Gamepad_Init(kDInputPads);
        return -1;
    }
    g_DInputDevices = EnumDevices();
    int32_t count = 0;
    for (DInputDevice* record = g_DInputDevices; record; record = record->next) {
        SetupDevice(record);
        ++count;
    }
    Gamepad_Init(kDInputPads);
    return count;
}

// The list's devices take their slots; the eight pads fill slots 4 and up.
void DInput_FillSlots(int32_t n)
{
    int32_t given = 0;
    for (DInputDevice* record = g_DInputDevices; record && given < n; record = record->next, ++given)
        GiveSlot(record);
    // All n pads enter the table, including those without a device, so a controller plugged in
    // later needs no change to the table. Gamepad_SetCount must have made room for them.
    for (int32_t i = 0; i < n && size_t(i) < g_DInputPads.size(); ++i)
        g_Gamepads[size_t(4 + i)] = g_DInputPads[size_t(i)].get();
}

void DInput_Poll()
{
    for (DInputDevice* record = g_DInputDevices; record; record = record->next)
        PollDevice(record);
}

// Merges a fresh enumeration with the old list by instance GUID. A known device keeps its old
// record, and with it its handle, pad and slot; a new one is set up and given a free pad; what
// remains in the old list is gone and is forgotten.
void DInput_Rescan()
{
    if (!host::Input_IsStarted())
        return;
    host::Input_Update();
    DInputDevice* found = EnumDevices();
    DInputDevice* old = g_DInputDevices;
    DInputDevice* current = nullptr;
    DInputDevice** tail = &current;
    while (found) {
        DInputDevice* record = found;
        found = record->next;
        DInputDevice* kept = TakeMatching(&old, record->info.instanceGuid);
        if (kept) {
            // The enumeration opened this device a second time, so the duplicate handle is closed
            // and the old one stays in use.
            FreeDevice(record);
            record = kept;
        } else {
            SetupDevice(record);
            GiveSlot(record);
        }
        record->next = nullptr;
        *tail = record;
        // Appending at the tail keeps the order that EnumDevices gave.
        tail = &record->next;
    }
    g_DInputDevices = current;
    // Runs after the new devices took their pads, so a pad released here is available from the
    // next rescan on.
    while (old) {
        DInputDevice* record = old;
        old = record->next;
        Forget(record);
    }
}

// Closes the devices but leaves the pads, which DInput_DestroyPads frees once the table has let go
// of them.
void DInput_Shutdown()
{
    ReleaseDevices();
    g_FreeSlots.clear();
}

void DInput_DestroyPads()
{
    g_DInputPads.clear();
    g_FreeSlots.clear();
}
