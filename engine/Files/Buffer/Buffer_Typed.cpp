// Typed values at the cursor or at an explicit offset: aligned writes and
// reads, and peek and poke.
#include <algorithm>
#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Platform/MemoryManager.h"

namespace {

// A value turned into the bytes it is stored as: at most 8 in place, a
// string's bytes where the text lives.
struct Encoded {
    uint8_t local[8];
    // Points into local or at the caller's text, so an Encoded must stay where it was filled and
    // the source value must outlive its use.
    const uint8_t* bytes;
    int64_t length;
};

template <typename T>
void Store(Encoded* e, T value)
{
    memcpy(e->local, &value, sizeof(T));
    e->bytes = e->local;
    e->length = sizeof(T);
}

// False for an unknown type or a text that cannot be had.
bool Encode(int32_t dataType, const RValue* value, Encoded* e)
{
    switch (dataType) {
    case BUFFER_U8:
    case BUFFER_S8:
        // Signed and unsigned share this path because only the low byte is kept: -1 and 255 both
        // store as 0xFF.
        Store(e, uint8_t(Arg_GetInt32(value, 0)));
        return true;
    case BUFFER_U16:
        Store(e, uint16_t(Arg_GetUInt32(value, 0)));
        return true;
    case BUFFER_S16:
        Store(e, uint16_t(Arg_GetInt32(value, 0)));
        return true;
    case BUFFER_U32:
        Store(e, Arg_GetUInt32(value, 0));
        return true;
    case BUFFER_S32:
        Store(e, Arg_GetInt32(value, 0));
        return true;
    case BUFFER_F16:
        Store(e, Half_FromReal(Arg_GetReal(value, 0)));
        return true;
    case BUFFER_F32:
        Store(e, Arg_GetFloat(value, 0));
        return true;
    case BUFFER_F64:
        Store(e, Arg_GetReal(value, 0));
        return true;
    case BUFFER_BOOL:
        Store(e, uint8_t(Arg_GetBool(value, 0) ? 1 : 0));
        return true;
    case BUFFER_U64:
        Store(e, RValue_GetInt64(value));
        return true;
    case BUFFER_STRING:
    case BUFFER_TEXT: {
        const char* text = Arg_GetString(value, 0);
        if (!text)
            return false;
        e->bytes = reinterpret_cast<const uint8_t*>(text);
        // A string carries its zero terminator and a text does not: "abc" takes 4 bytes as one and
        // 3 as the other.
        e->length = int64_t(strlen(text)) + (dataType == BUFFER_STRING ? 1 : 0);
        return true;
    }
    default:
        return false;
    }
}

template <typename T>
T Load(const uint8_t* bytes)
{
    T value;
    memcpy(&value, bytes, sizeof(T));
    return value;
}

void SetInt32(RValue* out, int32_t value)
{
    out->v64 = 0;
    out->v32 = value;
    out->flags = 0;
    out->kind = VALUE_INT32;
}

void SetInt64(RValue* out, int64_t value)
{
    out->v64 = value;
    out->flags = 0;
    out->kind = VALUE_INT64;
}

// The value of a fixed-size type from its bytes.
void Decode(int32_t dataType, const uint8_t* bytes, RValue* out)
{
    switch (dataType) {
    case BUFFER_U8:
    case BUFFER_BOOL:
        SetInt32(out, bytes[0]);
        break;
    case BUFFER_S8:
        SetInt32(out, int8_t(bytes[0]));
        break;
    case BUFFER_U16:
        SetInt32(out, Load<uint16_t>(bytes));
        break;
    case BUFFER_S16:
        SetInt32(out, Load<int16_t>(bytes));
        break;
    case BUFFER_U32:
        // Widened to 64 bits, as values above 2147483647 do not fit the signed 32-bit kind.
        SetInt64(out, Load<uint32_t>(bytes));
        break;
    case BUFFER_S32:
        SetInt32(out, Load<int32_t>(bytes));
        break;
    case BUFFER_F16:
        RValue_SetReal(out, Half_ToFloat(Load<uint16_t>(bytes)));
        break;
    case BUFFER_F32:
        RValue_SetReal(out, Load<float>(bytes));
        break;
    case BUFFER_F64:
        RValue_SetReal(out, Load<double>(bytes));
        break;
    case BUFFER_U64:
        SetInt64(out, Load<int64_t>(bytes));
        break;
    default:
        break;
    }
}

// The text from offset up to a zero byte or the end of the block.
void DecodeText(const uint8_t* data, int32_t size, int32_t offset, RValue* out, int32_t* consumed)
{
    const auto* start = data + offset;
    // The search ends with the block, so offset must be below size, and text without a terminator
    // takes all that is left.
    const auto* zero = static_cast<const uint8_t*>(memchr(start, 0, size_t(size - offset)));
    const int32_t length = zero ? int32_t(zero - start) : size - offset;
    char* text = static_cast<char*>(LX_ALLOC(uint64_t(length) + 1, false));
    memcpy(text, start, size_t(length));
    text[length] = '\0';
    RValue_SetStringAdopt(out, text);
    *consumed = length + 1;
}

bool IsText(int32_t dataType)
{
    return dataType == BUFFER_STRING || dataType == BUFFER_TEXT;
}

}  // namespace

// Aligns the cursor, settles what happens at the end of the block, encodes the value, makes room
// if the type allows it, then copies. usedSize ends as the furthest position written, held to
// size.
int32_t IBuffer::Write(int32_t dataType, const RValue* value)
{
    AlignCursor();
    if (cursor >= size) {
        // An empty wrap buffer is reported full, so the wrap loop below does not index a block
        // without bytes.
        if (type == BUFFER_WRAP && size > 0)
            AdvanceWrap();
        else if (type != BUFFER_GROW)
            return BUFFER_FULL;
    }
    Encoded e;
    if (dataType < BUFFER_U8 || dataType > BUFFER_TEXT || !Encode(dataType, value, &e))
        return BUFFER_BAD_TYPE;
    const int64_t end = int64_t(cursor) + e.length;
    if (end > size) {
        if (type == BUFFER_GROW) {
            if (end > BUFFER_MAX_SIZE)
                return BUFFER_FULL;
            // Doubles until the value fits: size 10 with end 35 goes to 20, then 40. The check
            // above keeps end within the limit, so capping the result still leaves room.
            int64_t grown = size > 0 ? size : 4;
            while (grown < end)
                grown *= 2;
            Resize(int32_t(std::min<int64_t>(grown, BUFFER_MAX_SIZE)));
        } else if (type != BUFFER_WRAP) {
            return BUFFER_FULL;
        }
    }
    if (type == BUFFER_WRAP) {
        // Goes byte by byte so a value can run over the end: with size 8 and the cursor at 6, four
        // bytes land at 6, 7, 0 and 1. usedSize is raised inside the loop because the cursor falls
        // back; here it reaches 8 while the cursor ends at 2.
        for (int64_t i = 0; i < e.length; ++i) {
            AdvanceWrap();
            data[cursor++] = e.bytes[i];
            usedSize = std::max(usedSize, cursor);
        }
    } else {
        memcpy(data + cursor, e.bytes, size_t(e.length));
        cursor += int32_t(e.length);
    }
    usedSize = std::min(std::max(usedSize, cursor), size);
    return BUFFER_OK;
}

// Copies raw bytes with no alignment and, unlike Write, does not run over the end of a wrap
// buffer: an array that does not fit is refused whole.
int32_t IBuffer::WriteArray(int32_t dataType, const uint8_t* bytes, int32_t count)
{
    if (dataType != BUFFER_U8)
        return BUFFER_BYTES_ONLY;
    if (count <= 0)
        return BUFFER_OK;
    const int64_t end = int64_t(cursor) + count;
    if (end > size) {
        if (type != BUFFER_GROW || end > BUFFER_MAX_SIZE)
            return BUFFER_FULL;
        // Takes the larger of twice the size and the exact need: size 100 with end 140 gives 200,
        // and with end 390 gives 390.
        Resize(int32_t(std::min<int64_t>(std::max<int64_t>(int64_t(size) * 2, end), BUFFER_MAX_SIZE)));
    }
    memcpy(data + cursor, bytes, size_t(count));
    cursor += count;
    usedSize = std::min(std::max(usedSize, cursor), size);
    return BUFFER_OK;
}

// out must hold a valid value, as it is released first; it then holds 0 until a result or
// BUFFER_OUTSIDE replaces it, so a failed read still leaves a number.
int32_t IBuffer::Read(int32_t dataType, RValue* out)
{
    RValue_Free(out);
    RValue_SetReal(out, 0.0);
    AlignCursor();
    if (cursor >= size) {
        if (type != BUFFER_WRAP || size <= 0) {
            RValue_SetReal(out, BUFFER_OUTSIDE);
            return BUFFER_BAD_TYPE;
        }
        AdvanceWrap();
    }
    // Text stops at the block's end even in a wrap buffer; only fixed-size values run on from the
    // start.
    if (IsText(dataType)) {
        int32_t consumed = 0;
        DecodeText(data, size, cursor, out, &consumed);
        cursor += consumed;
        return BUFFER_OK;
    }
    const int32_t length = Buffer_TypeSize(dataType);
    if (length == 0)
        return BUFFER_BAD_TYPE;
    uint8_t local[8];
    if (type == BUFFER_WRAP) {
        for (int32_t i = 0; i < length; ++i) {
            AdvanceWrap();
            local[i] = data[cursor++];
        }
    } else {
        if (int64_t(cursor) + length > size) {
            RValue_SetReal(out, BUFFER_OUTSIDE);
            return BUFFER_BAD_TYPE;
        }
        memcpy(local, data + cursor, size_t(length));
        cursor += length;
    }
    Decode(dataType, local, out);
    return BUFFER_OK;
}

// Neither aligns nor moves the cursor. out is released only once the value is known to lie in the
// block, so a refused peek leaves it untouched.
void IBuffer::Peek(int32_t offset, int32_t dataType, RValue* out)
{
    if (offset < 0 || size <= 0 || dataType < BUFFER_U8 || dataType > BUFFER_TEXT)
        return;
    if (type == BUFFER_WRAP)
        offset %= size;
    if (offset >= size)
        return;
    if (IsText(dataType)) {
        int32_t consumed = 0;
        RValue_Free(out);
        DecodeText(data, size, offset, out, &consumed);
        return;
    }
    const int32_t length = Buffer_TypeSize(dataType);
    uint8_t local[8];
    if (type == BUFFER_WRAP) {
        for (int32_t i = 0; i < length; ++i)
            local[i] = data[(offset + i) % size];
    } else {
        if (int64_t(offset) + length > size)
            return;
        memcpy(local, data + offset, size_t(length));
    }
    RValue_Free(out);
    Decode(dataType, local, out);
}

// Changes bytes inside the block only: it does not grow the buffer, and outside a wrap buffer a
// value that does not fit is dropped whole.
void IBuffer::Poke(int32_t offset, int32_t dataType, const RValue* value)
{
    if (offset < 0 || size <= 0)
        return;
    if (type == BUFFER_WRAP)
        offset %= size;
    Encoded e;
    if (dataType < BUFFER_U8 || dataType > BUFFER_TEXT || !Encode(dataType, value, &e))
        return;
    const int64_t end = int64_t(offset) + e.length;
    if (type == BUFFER_WRAP) {
        for (int64_t i = 0; i < e.length; ++i)
            data[(offset + i) % size] = e.bytes[i];
    } else {
        if (end > size)
            return;
        memcpy(data + offset, e.bytes, size_t(e.length));
    }
    // A wrapped value has its end beyond size: offset 14 plus 4 bytes in a block of 16 gives 18,
    // held to 16.
    usedSize = int32_t(std::min<int64_t>(std::max<int64_t>(usedSize, end), size));
}

// Goes through Write, so the string follows the same alignment, growth and wrap rules. A null text
// is stored as a single byte 4 and its terminator; ReadString returns that as text, not as null.
int32_t IBuffer::WriteString(const char* text)
{
    RValue_SetString(&scratch, text ? text : "\x04");
    const int32_t result = Write(BUFFER_STRING, &scratch);
    RValue_Free(&scratch);
    RValue_SetUndefined(&scratch);
    return result;
}

char* IBuffer::ReadString()
{
    const int32_t result = Read(BUFFER_STRING, &scratch);
    char* text = nullptr;
    // Copied before scratch is released, because the text belongs to it; a failed read gives null.
    if (result == BUFFER_OK && RValue_Kind(&scratch) == VALUE_STRING)
        text = String_Duplicate(RValue_Text(&scratch));
    RValue_Free(&scratch);
    RValue_SetUndefined(&scratch);
    return text;
}

// Bytes only, one at the cursor, with no alignment, growth or wrapping.
int32_t Buffer_Fast::Write(int32_t dataType, const RValue* value)
{
    if (dataType != BUFFER_U8)
        return BUFFER_BYTES_ONLY;
    if (cursor >= size)
        return BUFFER_FULL;
    data[cursor++] = uint8_t(Arg_GetInt32(value, 0));
    usedSize = std::max(usedSize, cursor);
    return BUFFER_OK;
}

int32_t Buffer_Fast::Read(int32_t dataType, RValue* out)
{
    RValue_Free(out);
    RValue_SetReal(out, 0.0);
    if (dataType != BUFFER_U8)
        return BUFFER_BYTES_ONLY;
    if (cursor >= size)
        return BUFFER_FULL;
    RValue_SetReal(out, data[cursor++]);
    return BUFFER_OK;
}

// Sets out to 0 when the type or offset does not fit, where IBuffer::Peek leaves it as it was.
void Buffer_Fast::Peek(int32_t offset, int32_t dataType, RValue* out)
{
    RValue_Free(out);
    const bool inside = dataType == BUFFER_U8 && offset >= 0 && offset < size;
    RValue_SetReal(out, inside ? data[offset] : 0.0);
}

void Buffer_Fast::Poke(int32_t offset, int32_t dataType, const RValue* value)
{
    if (dataType != BUFFER_U8 || offset < 0 || offset >= size)
        return;
    data[offset] = uint8_t(Arg_GetInt32(value, 0));
    usedSize = std::max(usedSize, offset + 1);
}
