// The row tables of the platform family's binding files, in the order the
// registrars add them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_VexaVirtualKeyRows;
extern const std::span<const BuiltinRow> g_VexaSystemRows;
extern const std::span<const BuiltinRow> g_VexaDisplayRows;
extern const std::span<const BuiltinRow> g_VexaDeviceRows;
extern const std::span<const BuiltinRow> g_VexaPauseRows;
extern const std::span<const BuiltinRow> g_VexaHashRows;
extern const std::span<const BuiltinRow> g_VexaNetworkRows;
extern const std::span<const BuiltinRow> g_VexaSurfaceRows;
extern const std::span<const BuiltinRow> g_VexaPlaybackRows;
extern const std::span<const BuiltinRow> g_VexaCloudRows;
extern const std::span<const BuiltinRow> g_VexaUrlRows;
extern const std::span<const BuiltinRow> g_VexaAnalyticsRows;
extern const std::span<const BuiltinRow> g_VexaVideoRows;

// The stub blocks between them: five of results 0, three of results -1.
extern const std::span<const BuiltinRow> g_VexaRealStubRows[5];
extern const std::span<const BuiltinRow> g_VexaStringStubRows;
extern const std::span<const BuiltinRow> g_VexaMinusOneStubRows[3];
extern const std::span<const BuiltinRow> g_Win8StubRows;
extern const std::span<const BuiltinRow> g_UWPStubRows;
