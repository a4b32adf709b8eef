// The engine's own blob format: "fioq" (runs, a table of 64 recent pixels
// and channel differences) and "2zoq" (a bzip2-packed "fioq" blob).
#include "Files/Graphics_API/Image_Codec.h"

#include <bzlib.h>

#include <cstring>

#include "Platform/MemoryManager.h"

int32_t g_TextureGlobalScale = 1;

namespace {

constexpr uint32_t kHeaderSize = 12;
// The longest op (a new value for each channel) takes five bytes per pixel.
constexpr uint64_t kMaxBytesPerPixel = 5;

uint32_t ReadU32(const uint8_t* bytes)
{
    // Copied because a blob may start at any address, aligned or not.
    uint32_t word;
    memcpy(&word, bytes, 4);
    return word;
}

// A two's complement field of the given width.
int32_t Signed(uint32_t value, int bits)
{
    // Flipping the sign bit and subtracting it extends the sign: in 2 bits, 3 becomes 1 - 2 = -1,
    // and 1 becomes 3 - 2 = 1.
    const uint32_t sign = 1u << (bits - 1);
    value &= (1u << bits) - 1;
    return int32_t(value ^ sign) - int32_t(sign);
}

struct Pixel {
    uint8_t r, g, b, a;
};

class OpStream {
public:
    OpStream(const uint8_t* ops, uint32_t size, uint8_t* pixels, uint64_t count)
        : ops_(ops), size_(size), out_(pixels), count_(count)
    { }

    void Run()
    {
        // Ends at whichever runs out first, pixels or bytes; pixels not reached stay as they were
        // allocated.
        while (written_ < count_ && at_ < size_) {
            if (!Op(ops_[at_++]))
                return;
        }
    }

private:
    // at_ never passes size_, so the subtraction cannot wrap.
    bool Need(uint32_t bytes) const { return size_ - at_ >= bytes; }

    void Write(uint64_t times)
    {
        // The count check cuts off a run that is longer than the image has room for.
        for (; times > 0 && written_ < count_; --times, ++written_)
            memcpy(out_ + written_ * 4, &p_, 4);
    }

    // The slot is the XOR of the channels, low six bits: opaque black (0, 0, 0, 255) goes to slot
    // 63. A later pixel with the same slot replaces it. Runs and table hits skip this step.
    void WriteAndRemember()
    {
        Write(1);
        table_[(p_.r ^ p_.g ^ p_.b ^ p_.a) & 63] = p_;
    }

    // Channels wrap modulo 256, so 250 + 10 gives 4 and 0 - 1 gives 255.
    void Add(int32_t r, int32_t g, int32_t b, int32_t a)
    {
        p_.r = uint8_t(p_.r + r);
        p_.g = uint8_t(p_.g + g);
        p_.b = uint8_t(p_.b + b);
        p_.a = uint8_t(p_.a + a);
    }

    // False when the stream ends inside the op.
    bool Op(uint8_t op)
    {
        if ((op & 0xC0) == 0x00) {
            p_ = table_[op & 63];
            Write(1);
        } else if ((op & 0xE0) == 0x40) {
            // Repeats the current pixel 1 to 32 times; the long form below carries on from 33, up
            // to 8224.
            Write(1 + (op & 31));
        } else if ((op & 0xE0) == 0x60) {
            if (!Need(1))
                return false;
            Write(33 + (uint64_t(op & 31) << 8) + ops_[at_++]);
        } else if ((op & 0xC0) == 0x80) {
            // Differences of -2 to 1, alpha kept: 0x9B adds 1 to red, -2 to green and -1 to blue.
            Add(Signed(op >> 4, 2), Signed(op >> 2, 2), Signed(op, 2), 0);
            WriteAndRemember();
        } else if ((op & 0xE0) == 0xC0) {
            if (!Need(1))
                return false;
            const uint8_t gb = ops_[at_++];
            // Red has five bits (-16 to 15), green and blue four each (-8 to 7).
            Add(Signed(op, 5), Signed(gb >> 4, 4), Signed(gb, 4), 0);
            WriteAndRemember();
        } else if ((op & 0xF0) == 0xE0) {
            if (!Need(2))
                return false;
            // Twenty bits, the op's low four first, hold five for each channel, alpha included.
            const uint32_t bits = (uint32_t(op & 15) << 16) | (uint32_t(ops_[at_]) << 8) | ops_[at_ + 1];
            at_ += 2;
            Add(Signed(bits >> 15, 5), Signed(bits >> 10, 5), Signed(bits >> 5, 5), Signed(bits, 5));
            WriteAndRemember();
        } else {
            // Bits 8, 4, 2 and 1 announce new red, green, blue and alpha bytes, in that order;
            // 0xF5 replaces green and alpha and keeps the rest.
            uint8_t* channels[4] = {&p_.r, &p_.g, &p_.b, &p_.a};
            for (int i = 0; i < 4; ++i) {
                if (!(op & (8 >> i)))
                    continue;
                if (!Need(1))
                    return false;
                *channels[i] = ops_[at_++];
            }
            WriteAndRemember();
        }
        return true;
    }

    const uint8_t* ops_;
    uint32_t size_;
    uint32_t at_ = 0;
    uint8_t* out_;
    uint64_t count_;
    uint64_t written_ = 0;
    // The first difference or run starts from opaque black, while the table starts as all zeros.
    Pixel p_ = {0, 0, 0, 255};
    Pixel table_[64] = {};
};

// The "fioq" blob a "2zoq" blob packs, of the outer blob's size; null when it does not unpack.
uint8_t* Unpack(const uint8_t* blob, uint32_t size, uint32_t* unpackedSize)
{
    int32_t width;
    int32_t height;
    QOIF_GetSize(blob, &width, &height);
    const uint32_t packedSize = ReadU32(blob + 8);
    // Bounds the declared size before allocating: a 2 x 2 image may claim at most 12 + 5 * 4 = 32
    // bytes.
    if (packedSize < kHeaderSize || packedSize > kHeaderSize + kMaxBytesPerPixel * uint64_t(width) * uint64_t(height))
        return nullptr;
    auto* unpacked = static_cast<uint8_t*>(LX_ALLOC(packedSize, false));
    if (!unpacked)
        return nullptr;
    // Goes in as the room available and comes back as the bytes actually produced.
    unsigned int length = packedSize;
    const int result = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(unpacked), &length,
                                                  const_cast<char*>(reinterpret_cast<const char*>(blob + kHeaderSize)),
                                                  size - kHeaderSize, 1, 0);
    if (result != BZ_OK || length < kHeaderSize) {
        MemoryManager_Free(unpacked);
        return nullptr;
    }
    *unpackedSize = length;
    return unpacked;
}

}  // namespace

void QOIF_GetSize(const uint8_t* blob, int32_t* width, int32_t* height)
{
    uint16_t sides[2];
    memcpy(sides, blob + 4, sizeof(sides));
    *width = sides[0];
    *height = sides[1];
}

uint8_t* QOIF_Decode(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height)
{
    *width = -1;
    *height = -1;
    // Also keeps the later size - kHeaderSize from wrapping.
    if (!blob || size < kHeaderSize)
        return nullptr;
    const uint32_t magic = ReadU32(blob);
    if (magic != IMAGE_MAGIC_FIOQ && magic != IMAGE_MAGIC_2ZOQ)
        return nullptr;
    int32_t w;
    int32_t h;
    QOIF_GetSize(blob, &w, &h);
    if (w == 0 || h == 0)
        return nullptr;
    const uint8_t* image = blob;
    uint32_t imageSize = size;
    uint8_t* unpacked = nullptr;
    if (magic == IMAGE_MAGIC_2ZOQ) {
        unpacked = Unpack(blob, size, &imageSize);
        if (!unpacked)
            return nullptr;
        image = unpacked;
        // The pixel block is the outer blob's size: the inner one must agree.
        int32_t innerWidth;
        int32_t innerHeight;
        QOIF_GetSize(image, &innerWidth, &innerHeight);
        // Requiring "fioq" here also rules out a packed blob inside another.
        if (ReadU32(image) != IMAGE_MAGIC_FIOQ || innerWidth != w || innerHeight != h) {
            MemoryManager_Free(unpacked);
            return nullptr;
        }
    }
    const uint64_t count = uint64_t(w) * uint64_t(h);
    auto* pixels = static_cast<uint8_t*>(LX_ALLOC(count * 4, true));
    if (pixels)
        OpStream(image + kHeaderSize, imageSize - kHeaderSize, pixels, count).Run();
    // Null for a plain "fioq" blob, whose ops were read straight from the caller's bytes.
    MemoryManager_Free(unpacked);
    if (!pixels)
        return nullptr;
    *width = w;
    *height = h;
    return pixels;
}

void Image_Downscale2x(int32_t width, int32_t height, uint8_t* destination, int32_t sourceWidth, int32_t sourceHeight,
                       const uint8_t* source)
{
    if (width <= 0 || height <= 0)
        return;
    const uint64_t stepY = (uint64_t(uint16_t(sourceHeight)) << 16) / uint64_t(height);
    // Steps are 16.16 fixed point: 5 columns into 2 step by 2.5, so output column 1 averages
    // source columns 2 and 3. A step below 2 could take the right or lower neighbour past the
    // source's edge.
    const uint64_t stepX = (uint64_t(sourceWidth) << 16) / uint64_t(width);
    const size_t pitch = size_t(sourceWidth) * 4;
    for (int32_t i = 0; i < height; ++i) {
        const uint8_t* top = source + size_t((uint64_t(i) * stepY) >> 16) * pitch;
        // Working in place holds because output is written at or before the pixels still to be
        // read.
        const uint8_t* bottom = top + pitch;
        uint8_t* out = destination + size_t(i) * size_t(width) * 4;
        for (int32_t j = 0; j < width; ++j) {
            const size_t c = size_t((uint64_t(j) * stepX) >> 16) * 4;
            for (int k = 0; k < 4; ++k)
                out[j * 4 + k] = uint8_t((top[c + k] + top[c + 4 + k] + bottom[c + k] + bottom[c + 4 + k]) >> 2);
        }
    }
}

void Image_FreePixels(uint8_t* pixels)
{
    MemoryManager_Free(pixels);
}
