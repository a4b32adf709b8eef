// What an X display shows, read from the server as a screenshot would be.
// libX11 is loaded at run time (and stays loaded), so the tests need nothing
// beyond what SDL2 brings; kept apart from the tests because Xlib's macros clash with them.
#pragma once

#include <cstdint>
#include <vector>

class ScreenCapture {
public:
    explicit ScreenCapture(const char* display);
    ~ScreenCapture();
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    bool Ready() const { return display_ != nullptr; }
    // 0xRRGGBB pixels of a screen rectangle, rows from the top; empty on failure.
    std::vector<uint32_t> Read(int32_t x, int32_t y, int32_t width, int32_t height);

private:
    void* library_ = nullptr;
    void* display_ = nullptr;
};
