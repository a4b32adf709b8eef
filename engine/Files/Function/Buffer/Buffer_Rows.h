// The row tables of the buffer family's binding files, in the order
// Buffer_Init registers them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_BufferAccessRows;
extern const std::span<const BuiltinRow> g_BufferFileRows;
extern const std::span<const BuiltinRow> g_BufferAsyncRows;
extern const std::span<const BuiltinRow> g_BufferPropertiesRows;
extern const std::span<const BuiltinRow> g_BufferDigestRows;
extern const std::span<const BuiltinRow> g_BufferSurfaceRows;
extern const std::span<const BuiltinRow> g_BufferCompressRows;
extern const std::span<const BuiltinRow> g_BufferVertexRows;
