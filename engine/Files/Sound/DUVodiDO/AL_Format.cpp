/*
 * Looks up what a sample format consists of in one constant table and answers three questions
 * about it: channels, bytes per sample and whether a buffer may hold it. The public functions
 * share one linear search, so an unknown value yields 0 or false in all three.
 */
#include "Files/Sound/DUVodiDO/AL_Format.h"

namespace {

struct FormatRow {
    uint32_t format;
    uint32_t channels;
    uint32_t bytes;
    bool bufferAccepts;
};

// A frame's size is the product of the two middle columns: AL_FORMAT_51CHN16 gives 6 x 2 = 12
// bytes.
constexpr FormatRow kFormatRows[] = {
    {AL_FORMAT_MONO8, 1, 1, true},           {AL_FORMAT_MONO16, 1, 2, true},
    {AL_FORMAT_STEREO8, 2, 1, true},         {AL_FORMAT_STEREO16, 2, 2, true},
    {AL_FORMAT_QUAD8, 4, 1, false},          {AL_FORMAT_QUAD16, 4, 2, false},
    {AL_FORMAT_QUAD32, 4, 4, false},         {AL_FORMAT_51CHN8, 6, 1, false},
    {AL_FORMAT_51CHN16, 6, 2, false},        {AL_FORMAT_51CHN32, 6, 4, false},
    {AL_FORMAT_61CHN8, 7, 1, false},         {AL_FORMAT_61CHN16, 7, 2, false},
    {AL_FORMAT_61CHN32, 7, 4, false},        {AL_FORMAT_71CHN8, 8, 1, false},
    {AL_FORMAT_71CHN16, 8, 2, false},        {AL_FORMAT_71CHN32, 8, 4, false},
    {AL_FORMAT_QUAD8_LOKI, 4, 1, false},     {AL_FORMAT_QUAD16_LOKI, 4, 2, false},
    {AL_FORMAT_MONO_FLOAT32, 1, 4, true},    {AL_FORMAT_STEREO_FLOAT32, 2, 4, true},
    {AL_FORMAT_MONO_DOUBLE_EXT, 1, 8, true}, {AL_FORMAT_STEREO_DOUBLE_EXT, 2, 8, true},
};

// Returns a pointer into the constant table, so callers free nothing, but they must test for null
// before reading a column.
const FormatRow* FormatRow_Find(uint32_t format)
{
    for (const FormatRow& row : kFormatRows) {
        if (row.format == format)
            return &row;
    }
    return nullptr;
}

}  // namespace

uint32_t AL_FormatChannels(uint32_t format)
{
    const FormatRow* row = FormatRow_Find(format);
    return row ? row->channels : 0;
}

uint32_t AL_FormatBytes(uint32_t format)
{
    const FormatRow* row = FormatRow_Find(format);
    return row ? row->bytes : 0;
}

bool AL_FormatBufferAccepts(uint32_t format)
{
    const FormatRow* row = FormatRow_Find(format);
    return row && row->bufferAccepts;
}
