// SDL2's virtual joysticks as the controllers the back ends find: attached
// and detached by the tests, their values set directly.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "Files/Input/Gamepad.h"
#include "Files/Input/GamepadDevice.h"
#include "GamepadTestSupport.h"
#include "Lumbrix/RunnerState.h"
#include "Window/MessagePump.h"
#include "Window/Window.h"
#include "Window/WindowDisplay.h"
#include "host/window/MessageQueue.h"
#include "host/window/Window.h"

// The motor speeds the last rumble call asked for.
struct RumbleSeen {
    static inline int calls = 0;
    static inline uint16_t low = 0;
    static inline uint16_t high = 0;
    // The signature is the one SDL calls through the descriptor's Rumble field. Returning 0
    // reports success to SDL. The counters are static, so pads made by XInputClass share them and
    // they keep their values from one test to the next.
    static int Rumble(void*, Uint16 lowSpeed, Uint16 highSpeed)
    {
        ++calls;
        low = lowSpeed;
        high = highSpeed;
        return 0;
    }
};

// Owns an attached virtual device and the handle open on it. A non-null m_joystick marks the
// object that still has to detach the device, so after a move just one object does it.
class VirtualPad {
public:
    // An XInput-class pad: an Xbox 360 controller with SDL2's standard layout.
    static VirtualPad XInputClass()
    {
        SDL_VirtualJoystickDesc desc = Describe(0x045E, 0x028E, SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Virtual 360");
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        // One bit for each standard control, counted from bit 0: six axes give (1 << 6) - 1 =
        // 0x3F.
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.Rumble = RumbleSeen::Rumble;
        VirtualPad pad(desc);
        // Triggers rest at the bottom of their axes.
        pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        // An axis value of 0 is the middle of the range, which for a trigger means half pressed.
        pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        return pad;
    }

    // Any other controller: raw buttons, axes and hats.
    static VirtualPad Raw(uint16_t product, int buttons = 20, int axes = 4, int hats = 1)
    {
        // The control masks stay zero from Describe, so SDL gets plain counts and no word on which
        // standard control each one is.
        SDL_VirtualJoystickDesc desc = Describe(0x1209, product, SDL_JOYSTICK_TYPE_UNKNOWN, "Virtual Raw Pad");
        desc.naxes = uint16_t(axes);
        desc.nbuttons = uint16_t(buttons);
        desc.nhats = uint16_t(hats);
        return VirtualPad(desc);
    }

    // The source gives up its handle. Without that, its destructor would detach the device while
    // the new object still uses it.
    VirtualPad(VirtualPad&& other) noexcept : m_joystick(other.m_joystick), m_id(other.m_id)
    {
        other.m_joystick = nullptr;
    }
    VirtualPad& operator=(VirtualPad&&) = delete;
    ~VirtualPad() { Detach(); }

    // May run twice, once from a test that unplugs the pad and again from the destructor: the null
    // handle makes the second run do nothing.
    void Detach()
    {
        if (!m_joystick)
            return;
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        // Device indices shift as devices come and go, so the index is looked up again by the
        // instance id, which stays fixed. With pads at 0 and 1, detaching the first moves the
        // other to 0.
        const int index = IndexOf(m_id);
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
    }

    // The three setters write to the virtual device. SDL passes the values on at its next joystick
    // update, so a reader sees nothing new before then.
    void Axis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(m_joystick, axis, value); }
    void Button(int button, bool down) { SDL_JoystickSetVirtualButton(m_joystick, button, down ? 1 : 0); }
    void Hat(int hat, uint8_t value) { SDL_JoystickSetVirtualHat(m_joystick, hat, value); }

    // The product GUID as mapping lines write it.
    std::string ProductGuid() const
    {
        SDL_JoystickGUID guid = SDL_JoystickGetGUID(m_joystick);
        // These two bytes can hold a checksum of the device name. Zeroed, the text depends on the
        // bus, vendor, product and the rest of the GUID alone.
        guid.data[2] = guid.data[3] = 0;
        std::string text;
        for (uint8_t byte : guid.data) {
            // Two hex digits and the terminating zero. The leading zero is kept (5 gives "05"), so
            // 16 bytes always make 32 characters.
            char digits[3];
            snprintf(digits, sizeof digits, "%02x", byte);
            text += digits;
        }
        return text;
    }

private:
    static SDL_VirtualJoystickDesc Describe(uint16_t vendor, uint16_t product, SDL_JoystickType type, const char* name)
    {
        SDL_VirtualJoystickDesc desc;
        // Fields not set below, such as the masks and the callbacks, must be zero rather than
        // stack contents.
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = uint16_t(type);
        desc.vendor_id = vendor;
        desc.product_id = product;
        // Only the pointer is stored, so the text must outlive the attach call; both callers pass
        // literals.
        desc.name = name;
        return desc;
    }

    static int IndexOf(SDL_JoystickID id)
    {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                return i;
        }
        return -1;
    }

    explicit VirtualPad(const SDL_VirtualJoystickDesc& desc)
    {
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_GE(index, 0) << SDL_GetError();
        m_joystick = SDL_JoystickOpen(index);
        m_id = SDL_JoystickInstanceID(m_joystick);
    }

    SDL_Joystick* m_joystick = nullptr;
    SDL_JoystickID m_id = -1;
};

// An offscreen game window with the pads made as window creation makes them;
// device changes reach the window procedure through the message pump.
class BackendFixture : public testing::Test {
protected:
    void SetUp() override
    {
        Runner_RecordMainThread();
        host::MessageQueue_Clear();
        g_WindowSettings = WindowSettings{};
        g_WindowSettings.offscreen = true;
        g_WindowSettings.featureFlags = WINDOW_FEATURE_XINPUT;
        g_WindowDisplay = WindowDisplay{};
        Window_SharedFlags = WindowSharedFlags{};
        g_RunFlag = 1;
        XInput_Load();
        // A fatal failure here skips the test body, but TearDown still runs, so it has to cope
        // with a window that was never made.
        ASSERT_TRUE(XInput_IsLoaded());
        TakePadEvents();
    }

    // The pads detach first, while the window and the back ends still exist; the back ends then
    // shut down before their window is destroyed.
    void TearDown() override
    {
        pads.clear();
        Gamepad_Shutdown();
        if (Window_Handle())
            Win32_DestroyWindow(Window_Handle());
        host::MessageQueue_Clear();
        g_RunFlag = 0;
        g_WindowSettings = WindowSettings{};
        TakePadEvents();
    }

    // Left to the test and not done in SetUp, so that pads can be attached before the window
    // exists as well as after.
    void OpenWindow()
    {
        Win32_CreateMainWindow(320, 240);
        Window_Handle()->InputActivate(true);
        ProcessMessages();
    }

    // Between two frames (device changes arrive here), then the pads' poll.
    void Frame()
    {
        ProcessMessages();
        Gamepad_Update();
    }

    VirtualPad& Attach(VirtualPad pad)
    {
        pads.push_back(std::move(pad));
        return pads.back();
    }

    // A list, because Attach hands out references: adding another pad to a list leaves the earlier
    // ones where they are.
    std::list<VirtualPad> pads;
    ConsoleCapture consoles;
};
