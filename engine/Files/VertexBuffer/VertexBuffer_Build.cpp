/*
 * Fills a vertex buffer element by element, with checks, between a begin and an end. Begin binds a
 * format and rewinds the buffer, each element request then returns the address to write to, and
 * end accepts the buffer when no vertex is half written. The calls share their state through the
 * VertexBuffer: buildingFormat tells that a build is open, and writtenMask holds the bits of the
 * current vertex's elements handed out so far.
 */
#include "Files/VertexBuffer/VertexBuffer.h"
#include "Files/VertexBuffer/VertexFormat.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// The first element of the format with the type (and the usage, unless 0);
// unwritten only, when unwritten is set. -1 for none.
int32_t BuildFindElement(const VertexFormat& format, int32_t usage, int32_t type, int32_t written)
{
    // Passing 0 as written lets every element through the last test. With two elements of the same
    // type, the second is found once the first one's bit is set.
    for (int32_t e = 0; e < format.elementCount; ++e) {
        const VertexFormatElement& element = format.elements[e];
        if (element.type == type && (usage == 0 || element.usage == usage) && !(element.bit & written))
            return e;
    }
    return -1;
}

void BuildWarnOutOfOrder(const VertexFormat& format, int32_t chosen, int32_t written, const char* builtin)
{
    // Warns once per skipped element: choosing element 2 while 0 and 1 are missing prints two
    // warnings.
    for (int32_t e = 0; e < chosen; ++e) {
        if (!(format.elements[e].bit & written))
            g_pDebugConsole->Output("warning - %s - vertex buffer is being filled out of order, should be filled in "
                                    "same order as format declaration\n",
                                    builtin);
    }
}

}  // namespace

void VertexBuffer_Begin(int32_t index, int32_t formatId)
{
    VertexBuffer* buffer = VertexBuffer_Get(index);
    if (!buffer || buffer->frozen) {
        Error_Print("Illegal vertex buffer specified");
        return;
    }
    const VertexFormat* format = VertexFormat_Find(formatId);
    if (!format) {
        Error_Print("Illegal vertex format specified");
        return;
    }
    // Rewinds without freeing, so the allocated bytes are reused and overwritten. The format of an
    // earlier build stays set until VertexBuffer_End replaces it.
    buffer->writtenMask = 0;
    buffer->buildingFormat = format->id;
    buffer->position = 0;
    buffer->vertexCount = 0;
    buffer->elementIndex = 0;
    buffer->elementsPerVertex = uint32_t(format->elementCount);
}

void VertexBuffer_End(int32_t index)
{
    VertexBuffer* buffer = VertexBuffer_Get(index);
    if (!buffer || buffer->frozen) {
        Error_Print("Illegal vertex buffer specified.");
        return;
    }
    // The mask returns to 0 when a vertex is complete, so any bit left means a partial one.
    if (buffer->writtenMask != 0) {
        Error_Print("Must finish writing vertex before end.");
        return;
    }
    buffer->format = buffer->buildingFormat;
    buffer->buildingFormat = -1;
}

uint8_t* VertexBuffer_CheckedElement(int32_t index, const char* builtin, int32_t usage, int32_t type)
{
    VertexBuffer* buffer = VertexBuffer_Get(index);
    if (!buffer || buffer->frozen) {
        Error_Print("VERTEX BUILDER: Illegal vertex buffer specified.");
        return nullptr;
    }
    if (buffer->buildingFormat == -1) {
        Error_Print("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    const VertexFormat* format = VertexFormat_Find(buffer->buildingFormat);
    if (!format) {
        Error_Print("VERTEX BUILDER: vertex format invalid\n\n");
        return nullptr;
    }
    const uint32_t stride = uint32_t(format->stride);
    // Space for the whole vertex is secured at its first element, so the later ones need no test
    // and the data does not move within a vertex. With stride 24, capacity 256 and position 240,
    // 264 bytes are needed and the data grows to 256 + 128 + 24 = 408.
    if (buffer->writtenMask == 0 && uint64_t(buffer->position) + stride > buffer->capacity &&
        !VertexBuffer_Grow(buffer, stride, uint64_t(buffer->position) + stride)) {
        Error_Print("VERTEX BUILDER: could not grow vertex buffer");
        return nullptr;
    }
    const int32_t chosen = BuildFindElement(*format, usage, type, buffer->writtenMask);
    if (chosen < 0) {
        // Searching again as if nothing were written separates an element already used from a type
        // the format lacks.
        const bool present = BuildFindElement(*format, usage, type, 0) >= 0;
        Error_Print(present ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                            : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
        return nullptr;
    }
    const VertexFormatElement& element = format->elements[chosen];
    buffer->writtenMask |= element.bit;
    if (usage != 0)
        BuildWarnOutOfOrder(*format, chosen, buffer->writtenMask, builtin);
    // Position stays at the start of the vertex until it is complete, so the address must be taken
    // before the step below moves it.
    uint8_t* at = buffer->data + buffer->position + element.offset;
    if (buffer->writtenMask == format->elementMask) {
        buffer->writtenMask = 0;
        ++buffer->vertexCount;
        buffer->position += stride;
    }
    return at;
}
