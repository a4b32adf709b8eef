// The draw colour and alpha, corner colours, clearing the targets, and the
// colour arithmetic of the scripts (packing, merging, HSV).
#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Load.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"

// Colours here are packed with red in the low byte, then green, then blue, and alpha in the top
// byte where one is carried. The draw colour and alpha are file-wide state that the setters keep
// in step, while the corner builder takes its colour and alpha from the caller and returns one of
// two shared sets of four. This switch makes those four corners differ in their low bits. The
// merging and HSV functions touch no shared state and return colours with a zero top byte.
bool g_CornerIdEnabled = false;

namespace {

constexpr uint32_t kRGBMask = 0xFFFFFF;
// One step of the alpha byte is about 0.0039, some forty times this.
constexpr float kWhiteAlphaTolerance = 0.0001f;

// The top byte always equals g_DrawAlpha; both setters rebuild the whole value to keep it so.
uint32_t g_DrawColour = 0xFF000000u;
uint32_t g_DrawAlpha = 255;

struct CornerSet {
    uint32_t colours[4];
};
CornerSet g_Corners;
CornerSet g_WhiteCorners;
// No alpha within 0..1 is this close to -1, so the first such white request builds the set.
float g_WhiteAlpha = -1.0f;
bool g_WhiteCornerIds = false;

// With ids on, the lowest bits of red and blue number the corners 0 to 3, at a cost of at most one
// step in those channels. White at full alpha gives 0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE and
// 0xFFFFFFFF.
void Corners_Build(CornerSet* set, uint32_t colour, float alpha)
{
    const uint32_t value = (Colour_AlphaToByte(alpha) << 24) | (colour & kRGBMask);
    if (!g_CornerIdEnabled) {
        std::fill(set->colours, set->colours + 4, value);
        return;
    }
    const uint32_t c0 = value & ~0x10001u;
    set->colours[0] = c0;
    set->colours[1] = c0 | 0x1u;
    set->colours[2] = c0 | 0x10000u;
    set->colours[3] = value | 0x10001u;
}

uint32_t Channel(uint32_t colour, int shift)
{
    return (colour >> shift) & 0xFF;
}

uint32_t ToByte(double value)
{
    // Adding a half before the cut rounds to nearest: 0.5 gives 127.5, then 128. The clamp comes
    // after the conversion, so the scaled value must already fit an int32.
    const int32_t rounded = int32_t(value * 255.0 + 0.5);
    return uint32_t(std::clamp(rounded, 0, 255));
}

// The value within low .. high; NaN, which no comparison orders, as low.
float ClampNumber(float value, float low, float high)
{
    return value > low ? std::min(value, high) : low;
}

// The low 8 bits of the nearest integer, halves to even. A float of 2^32 or
// more is a multiple of 512, whose low bits are 0; NaN counts as 0.
uint32_t LowByte(float value)
{
    const float rounded = std::nearbyint(value);
    if (!(std::fabs(rounded) < 4294967296.0f))
        return 0;
    // Going through int64 keeps negative values defined, and they wrap: -1 gives 255.
    return uint32_t(int64_t(rounded)) & 0xFF;
}

}  // namespace

uint32_t Colour_AlphaToByte(float alpha)
{
    // Cuts the fraction instead of rounding, so 0.5 gives 127; NaN gives 0.
    return uint32_t(ClampNumber(alpha * 255.0f, 0.0f, 255.0f));
}

void GR_Draw_SetColour(uint32_t colour)
{
    // The top byte of the argument is dropped; the current draw alpha takes its place.
    g_DrawColour = (g_DrawAlpha << 24) | (colour & kRGBMask);
}

void Draw_SetColour(uint32_t colour)
{
    GR_Draw_SetColour(colour);
}

uint32_t GR_Draw_GetColour()
{
    return g_DrawColour;
}

void GR_Draw_SetAlpha(float alpha)
{
    g_DrawAlpha = uint32_t(ClampNumber(alpha, 0.0f, 1.0f) * 255.0f);
    g_DrawColour = (g_DrawAlpha << 24) | (g_DrawColour & kRGBMask);
}

float GR_Draw_GetAlpha()
{
    // Returns the stored byte's value, not the number that was set: 0.5 is kept as 127 and reads
    // back as about 0.498.
    return float(g_DrawAlpha) / 255.0f;
}

// The result points into shared storage that a later call may overwrite, so use or copy it before
// asking again. White has its own set, which calls for other colours leave intact.
const uint32_t* GR_Draw_CornerColours(uint32_t colour, float alpha)
{
    if ((colour & kRGBMask) != kRGBMask) {
        Corners_Build(&g_Corners, colour, alpha);
        return g_Corners.colours;
    }
    // Written so that a NaN alpha, equal to none, builds the corners anew.
    if (!(std::fabs(alpha - g_WhiteAlpha) <= kWhiteAlphaTolerance) || g_WhiteCornerIds != g_CornerIdEnabled) {
        Corners_Build(&g_WhiteCorners, colour, alpha);
        // Stored only on a rebuild, so an alpha creeping in tiny steps is still measured against
        // the one the set was built with and cannot drift past the tolerance.
        g_WhiteAlpha = alpha;
        g_WhiteCornerIds = g_CornerIdEnabled;
    }
    return g_WhiteCorners.colours;
}

void GR_Draw_Clear(uint32_t colour)
{
    // Geometry still queued belongs before the clear; flushed later, it would be drawn over the
    // cleared target.
    VertexBuilder_Flush();
    GR_D3D_Clear(colour, 1.0f, GR_CLEAR_COLOUR | GR_CLEAR_DEPTH);
}

void GR_Draw_ClearAlpha(uint32_t colour, float alpha)
{
    GR_Draw_Clear((colour & kRGBMask) | (Colour_AlphaToByte(alpha) << 24));
}

uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue)
{
    // Each channel wraps instead of clamping: 256 becomes 0 and -1 becomes 255.
    return (uint32_t(blue & 255) << 16) | (uint32_t(green & 255) << 8) | uint32_t(red & 255);
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, double amount)
{
    // Single precision, halves to even: the blend scripts have always seen.
    const float t = float(amount);
    uint32_t merged = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // The amount is not limited to 0..1. Channels 10 and 20 at 0.25 give 12.5, which becomes
        // 12; 0 and 200 at 2 give 400, which wraps to 144.
        const float value = float(Channel(a, shift)) * (1.0f - t) + float(Channel(b, shift)) * t;
        merged |= LowByte(value) << shift;
    }
    return merged;
}

// All three results are scaled to 0..255, hue included: pure green is 120 degrees, so its hue is
// 85, with saturation and value 255.
void Colour_RGBToHSV(uint32_t colour, float* hue, float* saturation, float* value)
{
    const float r = float(Channel(colour, 0)) / 255.0f;
    const float g = float(Channel(colour, 8)) / 255.0f;
    const float b = float(Channel(colour, 16)) / 255.0f;
    const float max = std::max({r, g, b});
    const float delta = max - std::min({r, g, b});
    float h = 0.0f;
    float s = 0.0f;
    if (max != 0.0f) {
        s = delta / max;
        // Greys have no spread between channels; skipping them avoids a division by zero and
        // leaves hue 0.
        if (s != 0.0f) {
            if (r == max)
                h = (g - b) * 60.0f / delta;
            else if (g == max)
                h = (b - r) * 60.0f / delta + 120.0f;
            else
                h = (r - g) * 60.0f / delta + 240.0f;
            // Only the red branch can go negative: full red and blue without green give -60, which
            // becomes 300.
            if (h < 0.0f)
                h += 360.0f;
        }
    }
    *hue = std::clamp(h * 255.0f / 360.0f, 0.0f, 255.0f);
    *saturation = std::clamp(s * 255.0f, 0.0f, 255.0f);
    *value = std::clamp(max * 255.0f, 0.0f, 255.0f);
}

void Colour_ClampHSV(float* hue, float* saturation, float* value)
{
    *hue = ClampNumber(*hue, 0.0f, 255.0f);
    *saturation = ClampNumber(*saturation, 0.0f, 255.0f);
    *value = ClampNumber(*value, 0.0f, 255.0f);
}

// Expects inputs already within 0..255, as Colour_ClampHSV leaves them. Hue 85 at full saturation
// and value is 120 degrees, sector 2 with f = 0, so green alone is 255.
uint32_t Colour_HSVToRGB(float hue, float saturation, float value)
{
    double h = double(hue) * 360.0 / 255.0;
    // Hue 255 is the full circle. Left at 360 it would be sector 6 and take the default branch,
    // giving magenta instead of red.
    if (h == 360.0)
        h = 0.0;
    const double s = saturation / 255.0;
    const double v = value / 255.0;
    double r = v;
    double g = v;
    double b = v;
    if (s != 0.0) {
        const int sector = int(h / 60.0);
        const double f = h / 60.0 - sector;
        const double p = v * (1.0 - s);
        const double q = v * (1.0 - f * s);
        const double t = v * (1.0 - (1.0 - f) * s);
        switch (sector) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        default:
            r = v, g = p, b = q;
            break;
        }
    }
    return ToByte(r) | (ToByte(g) << 8) | (ToByte(b) << 16);
}

// Stores the arguments in reverse, which Colour_FromBytes undoes: 1, 2, 3 are stored as 3, 2, 1
// and read back as 0x030201, the same as Colour_MakeRGB(1, 2, 3).
void Colour_ToBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t bytes[3])
{
    bytes[0] = c;
    bytes[1] = b;
    bytes[2] = a;
}

uint32_t Colour_FromBytes(const uint8_t bytes[3])
{
    return (uint32_t(bytes[0]) << 16) | (uint32_t(bytes[1]) << 8) | bytes[2];
}
