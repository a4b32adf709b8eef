// The video builtins of the platform family over the single video player.
// video_draw keeps a surface and a fixed buffer of the video's frame size and
// brings the latest frame into the surface through the buffer. The buffer
// lives in the game's table, where the game may delete it by a stale id and
// have another take the id: video_draw writes into and frees only its own.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Vexa/Vexa_Rows.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Platform/Console.h"
#include "video/VideoPlayer.h"

namespace {

struct VideoDrawState {
    int32_t surface = -1;
    int32_t buffer = -1;
    // The buffer table slot's generation when video_draw made the buffer.
    uint32_t bufferGeneration = 0;
    int32_t width = -1;
    int32_t height = -1;
};
VideoDrawState g_VideoDraw;

void SetNothingDrawn(RValue& result)
{
    Array_CreateFromReals(result, {-1.0, -1.0, -1.0});
}

void FreeSurface(bool log)
{
    if (g_VideoDraw.surface < 0)
        return;
    Surface_Free(g_VideoDraw.surface, true);
    g_VideoDraw.surface = -1;
    if (log)
        g_pDebugConsole->Output("Surface Free");
}

// The kept buffer while it is still the one video_draw made.
IBuffer* OwnBuffer()
{
    return Buffer_GetIfGeneration(g_VideoDraw.buffer, g_VideoDraw.bufferGeneration);
}

// A buffer the game took over its id is the game's: it is only forgotten.
// The game may hold its own (an asynchronous save of it).
void DeleteBuffer(bool log)
{
    if (g_VideoDraw.buffer < 0)
        return;
    if (OwnBuffer())
        Buffer_FreeWhenReleased(g_VideoDraw.buffer);
    g_VideoDraw.buffer = -1;
    if (log)
        g_pDebugConsole->Output("Buffer delete");
}

int32_t MakeBuffer(int32_t size)
{
    g_VideoDraw.buffer = Buffer_Create(size, BUFFER_FIXED, 1);
    g_VideoDraw.bufferGeneration = Buffer_Generation(g_VideoDraw.buffer);
    return g_VideoDraw.buffer;
}

int64_t FrameBytes()
{
    return int64_t(g_VideoDraw.width) * g_VideoDraw.height * 4;
}

// None when the frame is larger than any buffer.
void MakeFrameBuffer()
{
    if (FrameBytes() > BUFFER_MAX_SIZE)
        return;
    const int32_t size = int32_t(FrameBytes());
    g_pDebugConsole->Output("CreateBuffer!!! %d; size: %d\n", MakeBuffer(size), size);
}

// Its own buffer of the frame's size; a new one when the game deleted or
// resized the last.
IBuffer* FrameBuffer()
{
    IBuffer* buffer = OwnBuffer();
    if (buffer && buffer->size == FrameBytes())
        return buffer->data ? buffer : nullptr;
    DeleteBuffer(false);
    MakeFrameBuffer();
    buffer = OwnBuffer();
    return buffer && buffer->data ? buffer : nullptr;
}

void MakeFirstSurface()
{
    g_VideoDraw.width = 1;
    g_VideoDraw.height = 1;
    g_VideoDraw.surface = Surface_Create(1, 1, -1);
    g_pDebugConsole->Output("Surface Created!!! %d", g_VideoDraw.surface);
    DeleteBuffer(false);
    g_pDebugConsole->Output("CreateBuffer!!! %d", MakeBuffer(4));
}

void MakeSizedSurface(int32_t width, int32_t height)
{
    g_VideoDraw.width = width;
    g_VideoDraw.height = height;
    FreeSurface(true);
    DeleteBuffer(true);
    // A video frame needs no depth buffer.
    const bool depth = g_SurfaceDepth;
    g_SurfaceDepth = false;
    g_VideoDraw.surface = Surface_Create(width, height, -1);
    g_SurfaceDepth = depth;
    g_pDebugConsole->Output("Surface Created!!! %d; W: %d H: %d\n", g_VideoDraw.surface, width, height);
    MakeFrameBuffer();
}

void F_VideoDraw(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (Video_GetPlayState() == -1) {
        FreeSurface(false);
        DeleteBuffer(false);
        g_VideoDraw = VideoDrawState{};
        SetNothingDrawn(result);
        return;
    }
    if (!Surface_Exists(g_VideoDraw.surface))
        MakeFirstSurface();
    const int32_t width = Video_GetWidth();
    const int32_t height = Video_GetHeight();
    if (width != 0 && height != 0 && (width != g_VideoDraw.width || height != g_VideoDraw.height))
        MakeSizedSurface(width, height);
    IBuffer* buffer = FrameBuffer();
    if (!buffer || !Video_CopyFrame(buffer->data, g_VideoDraw.width, g_VideoDraw.height)) {
        SetNothingDrawn(result);
        return;
    }
    buffer->SetSurface(g_VideoDraw.surface, 0);
    Array_CreateFromReals(result, {0.0, double(g_VideoDraw.surface), -1.0});
}

void F_VideoOpen(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, 0.0);
    if (argc > 0)
        Video_Open(Arg_GetString(args, 0));
}

void F_VideoClose(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, 0.0);
    Video_Close();
}

void F_VideoSetVolume(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, 0.0);
    if (argc > 0)
        Video_SetVolume(Arg_GetReal(args, 0));
}

void F_VideoPause(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, 0.0);
    Video_Pause();
}

void F_VideoResume(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, 0.0);
    Video_Resume();
}

void F_VideoEnableLoop(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, 0.0);
    if (argc > 0)
        Video_SetLoop(Arg_GetReal(args, 0) > 0.5);
}

// Milliseconds, the unit of the position and duration getters.
void F_VideoSeekTo(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, 0.0);
    if (argc > 0)
        Video_SeekTo(Arg_GetReal(args, 0));
}

void F_VideoGetDuration(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Video_GetDuration());
}

void F_VideoGetPosition(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Video_GetPosition());
}

void F_VideoGetStatus(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, double(Video_GetStatus()));
}

void F_VideoGetFormat(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, double(Video_GetFormat()));
}

void F_VideoIsLooping(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Video_IsLooping() ? 1.0 : 0.0);
}

void F_VideoGetVolume(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Video_GetVolume());
}

const BuiltinRow kVexaVideoRows[] = {
    {"video_open", F_VideoOpen, 1, 0},
    {"video_close", F_VideoClose, 0, 0},
    {"video_draw", F_VideoDraw, 0, 0},
    {"video_set_volume", F_VideoSetVolume, 1, 0},
    {"video_pause", F_VideoPause, 0, 0},
    {"video_resume", F_VideoResume, 0, 0},
    {"video_enable_loop", F_VideoEnableLoop, 1, 0},
    {"video_seek_to", F_VideoSeekTo, 1, 0},
    {"video_get_duration", F_VideoGetDuration, 0, 0},
    {"video_get_position", F_VideoGetPosition, 0, 0},
    {"video_get_status", F_VideoGetStatus, 0, 0},
    {"video_get_format", F_VideoGetFormat, 0, 0},
    {"video_is_looping", F_VideoIsLooping, 0, 0},
    {"video_get_volume", F_VideoGetVolume, 0, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_VexaVideoRows = kVexaVideoRows;
