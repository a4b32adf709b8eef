// The row tables of the file family's binding files, in the order File_Init
// registers them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_FileBinRows;
extern const std::span<const BuiltinRow> g_FileTextRows;
extern const std::span<const BuiltinRow> g_FileSystemRows;
extern const std::span<const BuiltinRow> g_FileFindRows;
extern const std::span<const BuiltinRow> g_FileNameRows;
extern const std::span<const BuiltinRow> g_FileParametersRows;
extern const std::span<const BuiltinRow> g_FileIniRows;
extern const std::span<const BuiltinRow> g_FileHttpRows;
extern const std::span<const BuiltinRow> g_FileJsonRows;
extern const std::span<const BuiltinRow> g_FileZipRows;
extern const std::span<const BuiltinRow> g_FileCsvRows;
