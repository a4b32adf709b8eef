// The built-in shader pairs, as GLSL for the graphics layer: plain
// (position and colour), textured, unlit 3-D and lit 3-D. Constant buffers
// keep the byte layouts the state flush uploads: vertex slot 0 matrices
// (row vectors, used as v * M), slot 1 lighting and fog flags, slot 2
// lights; pixel slot 0 fog colour and alpha test.
#pragma once

extern const char* const g_BuiltinVSPlain;
extern const char* const g_BuiltinVSTextured;
extern const char* const g_BuiltinVSUnlit3D;
extern const char* const g_BuiltinVSLit3D;
extern const char* const g_BuiltinPSPlain;
extern const char* const g_BuiltinPSTextured;
extern const char* const g_BuiltinPSUnlit3D;
extern const char* const g_BuiltinPSLit3D;
// The plain and textured pixel shaders without fog and alpha test, for
// draws that have both off.
extern const char* const g_BuiltinPSPlainUnfinished;
extern const char* const g_BuiltinPSTexturedUnfinished;
