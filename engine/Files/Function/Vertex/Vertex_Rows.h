// The row tables of the vertex family's binding files, in the order the
// family registers them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

// Creating, deleting, beginning and ending vertex buffers.
extern const std::span<const BuiltinRow> g_VertexBufferRows;
// The element writers, vertex_submit and vertex_freeze, checked forms.
extern const std::span<const BuiltinRow> g_VertexWriteRows;
// Counts and sizes, and vertex buffers from byte buffers.
extern const std::span<const BuiltinRow> g_VertexQueryRows;
extern const std::span<const BuiltinRow> g_VertexFormatRows;
