// The vertex family of builtins: script vertex buffers (built element by
// element, frozen and submitted) and the custom vertex formats they use.
#pragma once

// The vertex-buffer builtins, with the checked element writers.
void InitVertexBufferFunctions();
// The vertex-format builtins.
void InitVertexFormatFunctions();
// Binds the checked (strict) or the unchecked forms of the element writers,
// vertex_submit and vertex_freeze.
void VertexBuffer_SetChecked(bool strict);
