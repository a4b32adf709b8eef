// "Get Resolution": the chunks that must be known before anything else exists.
#include <cstring>

#include "Files/Code/Code.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Runner/ChunkWalk.h"
#include "Files/Runner/Runner_Data.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// The offset table is not copied: g_PreScan and the VM receive pointers into the file image, so
// the image must outlive their use of it.
void ReadStrings(const ChunkHeader& chunk)
{
    const uint32_t count = GameData_ChunkU32(chunk.body, chunk.size, 0, "string count");
    GameData_CheckInChunk(chunk.body, chunk.size, chunk.body + 4, count, 4, "string offsets");
    g_PreScan.strings = chunk.body + 4;
    g_PreScan.stringCount = int32_t(count);
    // Every entry is a length and its text; bytecode pushes them.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(chunk.body + 4 + 4 * uint64_t(i));
        // An offset of 0 has no text to check.
        if (offset == 0)
            continue;
        const uint32_t length = GameData_ReadU32(GameData_At(offset, 4, "string length"));
        // For a length of 5 at offset 1000, the text checked is bytes 1004 to 1008.
        GameData_At(offset + 4, uint64_t(length), "string text");
    }
    // The file's start is passed along because the string offsets count from there, not from the
    // chunk.
    VM_SetStringTable(GameData_At(0, 0, "file"), g_PreScan.strings, g_PreScan.stringCount);
}

// As with the strings, the code module gets a pointer into the image, past the count word.
void ReadCode(const ChunkHeader& chunk)
{
    const uint32_t count = GameData_ChunkU32(chunk.body, chunk.size, 0, "code entry count");
    GameData_CheckInChunk(chunk.body, chunk.size, chunk.body + 4, count, 4, "code entries");
    Code_SetEntries(chunk.body + 4, int32_t(count));
}

// Stays null until Runner_SetBuiltinRegistrar is called, which must happen before GameData_PreScan
// for the builtins to be registered during the scan.
BuiltinRegistrar g_BuiltinRegistrar = nullptr;

// The header is read before the registrar runs, so registration can depend on the header's values.
void ReadHeader(const ChunkHeader& chunk)
{
    g_pDebugConsole->Output("Get Header Information\n");
    GameHeader_PreScan(chunk.body, chunk.size);
    g_pDebugConsole->Output("InitLXLFunctions\n");
    if (g_BuiltinRegistrar)
        g_BuiltinRegistrar();
    g_PreScan.hasHeader = true;
}

}  // namespace

void Runner_SetBuiltinRegistrar(BuiltinRegistrar registrar)
{
    g_BuiltinRegistrar = registrar;
}

void GameData_PreScan(uint8_t* data, uint32_t size)
{
    // Drops the results of an earlier scan first, so that neither g_PreScan, the code entries nor
    // the VM's strings still point into a previous image if this one is refused.
    g_PreScan = PreScanResult{};
    Code_SetEntries(nullptr, 0);
    VM_SetStringTable(nullptr, nullptr, 0);
    // Set before the walk, because the chunk readers resolve file offsets through GameData_At.
    GameData_SetImage(data, size);
    if (!data || !Chunk_SizeMatches(data, size)) {
        Error_Print("Error attempting to load wad file with unexpected size %d\n", int32_t(size));
        GameData_Exit();
    }
    Chunk_Walk(data, size, [&](const ChunkHeader& chunk) {
        // An empty chunk lacks even a count word. An empty header chunk is passed over as well and
        // so does not count as a header.
        if (chunk.size == 0)
            return;
        if (strcmp(chunk.tag, "VARI") == 0) {
            g_pDebugConsole->Output("VARI_Load()\n");
            VARI_Load(chunk.body, chunk.size, data);
            g_PreScan.variables = chunk.body;
            // Counted in 4-byte words, not bytes or variables: a chunk of 60 bytes gives 15.
            g_PreScan.variableWords = int32_t(chunk.size / 4);
        } else if (strcmp(chunk.tag, "STRG") == 0) {
            g_pDebugConsole->Output("ID_STRG\n");
            ReadStrings(chunk);
        } else if (strcmp(chunk.tag, "CODE") == 0) {
            g_pDebugConsole->Output("Code_Load()\n");
            g_PreScan.hasCode = true;
            ReadCode(chunk);
        } else if (Chunk_IsGameHeader(chunk.tag)) {
            ReadHeader(chunk);
        }
    });
    // Can only be decided after the walk, since chunks are taken in file order and the header may
    // come after others.
    if (!g_PreScan.hasHeader)
        GameData_Fail("the file has no game header (GEN8)");
}
