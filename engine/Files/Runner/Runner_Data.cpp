// "Do The Work": every chunk to the subsystem that owns it, in file order.
#include <algorithm>
#include <cstring>

#include "Files/AnimCurve/AnimCurve_Load.h"
#include "Files/Background/Background_Load.h"
#include "Files/Background/Background_Table.h"
#include "Files/Camera/Camera_Load.h"
#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/GameLink.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Extension/Extension.h"
#include "Files/Extension/Extension_Load.h"
#include "Files/Font/Font_Load.h"
#include "Files/Graphics/Graphics_Load.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Language/Language_Manager.h"
#include "Files/Layer/Layer_Load.h"
#include "Files/Object/Object_Load.h"
#include "Files/Option/Option_Chunk.h"
#include "Files/Option/Options_Ini.h"
#include "Files/Particle/ParticleShapes.h"
#include "Files/Path/Path_Load.h"
#include "Files/Room/Room_Load.h"
#include "Files/Runner/ChunkWalk.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Link.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/Sequence_Load.h"
#include "Files/Shader/EffectsManager.h"
#include "Files/Shader/Shader.h"
#include "Files/Shader/Shader_Load.h"
#include "Files/Sound/Sound_Load.h"
#include "Files/Sprite/Sprite_Atlas.h"
#include "Files/Sprite/Sprite_Load.h"
#include "Files/Tags/TagManager.h"
#include "Files/TimeLine/TimeLine_Load.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"
#include "Lumbrix/Options.h"
#include "Platform/Console.h"

// Starts all null and zero, the same state FreeLoadedChunks puts it back to.
LoadedChunks g_Chunks{};

namespace {

using ChunkReader = void (*)(uint8_t* chunk, uint32_t size, uint8_t* data);

// The header, and what the room, the surfaces and the frame start from.
void LoadGameHeader(const uint8_t* chunk, uint32_t size)
{
    // Must come first: the ids, window size and speed below are taken from the g_GameHeader this
    // call fills.
    GameHeader_LoadChunk(chunk, size);
    Room_CheckOrder();
    const GameHeader& h = g_GameHeader;
    Room_SetLastInstanceId(h.lastInstanceId);
    Room_SetLastTileId(h.lastTileId);
    // A header without these fields leaves the surface size as it was, and likewise the speed
    // below.
    if (GameHeader_HasWindowFields()) {
        // The application surface starts at the game's window size.
        g_Surfaces.applicationWidth = h.windowWidth;
        g_Surfaces.applicationHeight = h.windowHeight;
    }
    if (GameHeader_HasGameSpeed())
        GameSpeed_SetFPS(h.gameSpeed);
}

// One row per known tag. The lambdas in the table capture nothing, so they convert to plain
// function pointers and fit loaders of differing signatures to one type. The third argument is the
// start of the whole file, for loaders that need more than their own chunk.
struct ChunkOwner {
    const char* tag;
    ChunkReader read;
};

// For chunks that need no work in this pass. They still need a row, because a tag without one
// makes the load return false.
void Skip(uint8_t*, uint32_t, uint8_t*) { }

// The dispatcher does not look at the readers' results: a reader that fails
// reports its own error, and one that meets a corrupt file ends the load.
const ChunkOwner kOwners[] = {
    {"ACRV", [](uint8_t* c, uint32_t s, uint8_t* d) { AnimCurve_LoadChunk(c, s, d); }},
    {"AGRP",
     [](uint8_t* c, uint32_t s, uint8_t* d) {
         // Chunks are dispatched in file order, so this sees the defaults from ResetTables unless
         // the options chunk came earlier in the file.
         if (Option_Is(OPTION_AUDIO_GROUPS))
             AudioGroup_Load(c, s, d);
     }},
    {"AUDO", [](uint8_t* c, uint32_t s, uint8_t* d) { Audio_WAVs(c, s, d, 0); }},
    {"BGND", [](uint8_t* c, uint32_t s, uint8_t* d) { Background_LoadChunk(c, s, d); }},
    {"CODE",
     [](uint8_t* c, uint32_t s, uint8_t*) {
         // The entries are checked while the chunk is still as it was read; the conversion then
         // changes its bytes.
         Code_CheckEntries();
         Code_ConvertOldBytecode(c, s);
     }},
    {"DAFL", Skip},
    {"EMBI",
     [](uint8_t* c, uint32_t s, uint8_t* d) {
         EmbeddedImage_Load(c, s, d);
         // Looks for its images among the embedded ones, so it has to follow their loading.
         ParticleShapes_FindImages();
     }},
    {"EXTN", [](uint8_t* c, uint32_t s, uint8_t* d) { Extension_Load(c, s, d); }},
    {"FEAT", [](uint8_t* c, uint32_t s, uint8_t*) { Feature_LoadChunk(c, s); }},
    {"FEDS", [](uint8_t* c, uint32_t s, uint8_t* d) { EffectsManager_LoadChunk(c, s, d); }},
    {"FONT", [](uint8_t* c, uint32_t s, uint8_t* d) { Font_LoadChunk(c, s, d); }},
    {"FUNC", [](uint8_t* c, uint32_t s, uint8_t* d) { Function_LoadChunk(c, s, d); }},
    {"GEN8", [](uint8_t* c, uint32_t s, uint8_t*) { LoadGameHeader(c, s); }},
    {"GLOB", [](uint8_t* c, uint32_t s, uint8_t*) { GlobalInit_LoadChunk(c, s); }},
    {"HELP", Skip},
    {"LANG", [](uint8_t* c, uint32_t s, uint8_t*) { Language_LoadChunk(c, s); }},
    {"LXEN", [](uint8_t* c, uint32_t s, uint8_t*) { GameEnd_LoadChunk(c, s); }},
    {"NINE",
     [](uint8_t*, uint32_t, uint8_t*) { g_pErrorConsole->Output("Nine-slice resource type not handled yet\n"); }},
    {"OBJT", [](uint8_t* c, uint32_t s, uint8_t* d) { Object_LoadChunk(c, s, d); }},
    {"OPTN", [](uint8_t* c, uint32_t s, uint8_t*) { Option_LoadChunk(c, s); }},
    {"PATH", [](uint8_t* c, uint32_t s, uint8_t* d) { Path_LoadChunk(c, s, d); }},
    {"PSPS", Skip},
    {"RASP", Skip},
    {"ROOM", [](uint8_t* c, uint32_t s, uint8_t* d) { Room_LoadChunk(c, s, d); }},
    {"SCPT",
     [](uint8_t* c, uint32_t s, uint8_t* d) {
         // The check ends the load on a bad record before Script_Load gets to read it.
         Script_CheckChunk(c, s);
         Script_Load(d, c, nullptr, 0);
     }},
    {"SEQN", [](uint8_t* c, uint32_t s, uint8_t* d) { Sequence_LoadChunk(c, s, d); }},
    {"SHDR", [](uint8_t* c, uint32_t s, uint8_t* d) { Shader_LoadChunk(c, s, d); }},
    {"SOND", [](uint8_t* c, uint32_t s, uint8_t* d) { Audio_Load(c, s, d); }},
    {"SPRT", [](uint8_t* c, uint32_t s, uint8_t* d) { Sprite_LoadChunk(c, s, d); }},
    {"STAT", Skip},
    {"STRG", Skip},
    {"TAGS", [](uint8_t* c, uint32_t s, uint8_t*) { TagManager_LoadChunk(c, s); }},
    {"TGIN", [](uint8_t* c, uint32_t s, uint8_t* d) { TextureGroup_LoadChunk(c, s, d, Sprite_GetSkeletonAtlasPages); }},
    {"TMLN", [](uint8_t* c, uint32_t s, uint8_t* d) { TimeLine_LoadChunk(c, s, d); }},
    {"TPAG", [](uint8_t* c, uint32_t s, uint8_t*) { TexturePage_LoadChunk(c, s); }},
    {"TXTR", [](uint8_t* c, uint32_t s, uint8_t* d) { Texture_LoadChunk(c, s, d); }},
    {"VARI", Skip},
};

// Compares whole tags one by one; null means that no row matches, which the dispatcher counts as
// an unknown chunk.
const ChunkOwner* FindOwner(const char* tag)
{
    for (const ChunkOwner& owner : kOwners) {
        if (strcmp(owner.tag, tag) == 0)
            return &owner;
    }
    return nullptr;
}

// Puts the resource tables into their starting state before any chunk is read, so that a second
// pass does not add to the first one's content. The default camera is made after the old cameras
// are freed, and the option defaults are set here so that an options chunk can override them.
void ResetTables()
{
    Sprite_ClearTable();
    Background_FreeAll();
    Path_FreeAll();
    Script_Init();
    Font_Init();
    TimeLine_FreeAll();
    Object_InitTable();
    Room_InitTable();
    CameraManager_FreeAll();
    Camera_CreateDefault();
    Option_SetDefaults();
    Shader_FreeAll();
    EffectsManager_FreeInfos();
    // Tested before this pass dispatches the header chunk, so the flag must already be settled by
    // then.
    if (g_GameVersion2)
        LayerManager_Reset();
}

// Runs at the start of each pass and again in GameData_Free. Clearing the whole record after the
// frees keeps a second call from freeing the same lists twice, and takes a gameEndCount of -1 back
// to 0.
void FreeLoadedChunks()
{
    MemoryManager_Free(g_Chunks.globalInit);
    MemoryManager_Free(g_Chunks.gameEnd);
    MemoryManager_Free(g_Chunks.features);
    MemoryManager_Free(g_Chunks.texturePageIds);
    g_Chunks = LoadedChunks{};
    GR_TPE_SetChunk(nullptr);
}

}  // namespace

// Clears what an earlier pass left, builds the global object, hands each chunk to its owner and
// binds the link table last. A failure is remembered in the result instead of stopping the pass,
// except where a reader ends the load itself.
bool GameData_ProcessChunks(uint8_t* data, uint32_t size)
{
    g_pDebugConsole->Output("initialise everything! %p, %u\n", static_cast<void*>(data), size);
    // Set before any reader runs, because they look up file offsets through the GameData calls
    // without being given the image.
    GameData_SetImage(data, size);
    FreeLoadedChunks();
    ResetTables();
    const int32_t slotCount = GameLink_NameVariables();
    // Applies from the global object to the end of the load; both ways out of this function set it
    // back to 0.
    g_GC.allocationGeneration = GC_LOAD_GENERATION;
    VXObjectBase* globalObject = Variable_CreateGlobalObject(slotCount);
    if (g_GCSettings.active) {
        // The global object is entered in its generation before the collector thread starts, so
        // that no collection can run without knowing it.
        GCGen_Remember(&g_GC.generations[GC_LOAD_GENERATION], globalObject);
        GC_StartThread();
    }
    // Without a file the tables and the global object exist all the same, but no chunk is read and
    // the link table is not resolved.
    if (!data) {
        g_GC.allocationGeneration = 0;
        return false;
    }
    // A file whose size does not match its container is never a success.
    bool result = Chunk_SizeMatches(data, size);
    if (result) {
        Chunk_Walk(data, size, [&](const ChunkHeader& chunk) {
            g_pDebugConsole->Output("Process Chunk: %s   %u  (%4.2fMB)\n", chunk.tag, chunk.size,
                                    double(float(chunk.size) / float(1 << 20)));
            // Tested before the owner is looked up, so an empty chunk with an unknown tag does not
            // fail the load.
            if (chunk.size == 0)
                return;
            const ChunkOwner* owner = FindOwner(chunk.tag);
            if (!owner) {
                g_pErrorConsole->Output("unknown Chunk %s:%d\n", chunk.tag, int32_t(chunk.tagValue));
                result = false;
                // Leaves the lambda only; the walk goes on with the next chunk.
                return;
            }
            owner->read(chunk.body, chunk.size, data);
        });
        // The walk clears the current tag when it ends, so it is set by hand for each check to
        // name the right chunk in an error. The checks wait until here so that every chunk has
        // been dispatched, whatever its place in the file.
        Chunk_SetCurrent("FONT");
        Font_CheckEntries();
        Chunk_SetCurrent("BGND");
        Background_CheckEntries();
        Chunk_SetCurrent("");
    }
    // Runs after a failed walk too, and can turn the result to false but not back to true.
    if (!GameLink_Resolve())
        result = false;
    g_GC.allocationGeneration = 0;
    return result;
}

bool LoadGameData()
{
    g_pDebugConsole->Output("LoadGameData()\n");
    return GameData_ProcessChunks(g_pWadData, g_WadSize);
}

void GameData_Free()
{
    // The shaders' names are texts of the file: a device made again before
    // the next load would read them.
    Shader_FreeAll();
    Extension_Free();
    Path_FreeAll();
    TimeLine_FreeAll();
    GameLink_Free();
    DebugInfo_Free();
    FreeLoadedChunks();
    Language_Free();
    TagManager_Free();
    Variable_FreeCodeLocals();
    Option_Free();
    Options_FreeIni();
    GameHeader_Free();
    // Emptied so that nothing from the old file's pre-scan is taken for the next one's.
    g_PreScan = PreScanResult{};
    // Comes last, so the image stays set while the owners above let go of their data.
    GameData_SetImage(nullptr, 0);
}
