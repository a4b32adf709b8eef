// The row tables of the miscellaneous family's binding files, in the order
// the registrar adds them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_MiscEventRows;
extern const std::span<const BuiltinRow> g_MiscExternalRows;
extern const std::span<const BuiltinRow> g_MiscWindowRows;
extern const std::span<const BuiltinRow> g_MiscDebugRows;
extern const std::span<const BuiltinRow> g_MiscGifRows;
extern const std::span<const BuiltinRow> g_MiscAlarmRows;
extern const std::span<const BuiltinRow> g_MiscVariableRows;
extern const std::span<const BuiltinRow> g_MiscCollectorRows;
extern const std::span<const BuiltinRow> g_MiscClipboardRows;
extern const std::span<const BuiltinRow> g_MiscDateRows;
extern const std::span<const BuiltinRow> g_MiscGameSpeedRows;
extern const std::span<const BuiltinRow> g_MiscExtensionRows;
