#include "host/video/ffmpeg/FfmpegLibrary.h"

#include <mutex>

#include "host/system/Library.h"

namespace host {

#define LX_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
LX_FFMPEG_FUNCTIONS(LX_FFMPEG_POINTER)
#undef LX_FFMPEG_POINTER

namespace {

#define LX_STRING(x) #x
#define LX_SONAME(library, major) "lib" library ".so." LX_STRING(major)

// The versions the program was built against, by the names the system's
// loader would have used.
struct Libraries {
    void* avutil = Library_Open(LX_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), nullptr);
    void* swresample = Library_Open(LX_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR), nullptr);
    void* swscale = Library_Open(LX_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), nullptr);
    void* avcodec = Library_Open(LX_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), nullptr);
    void* avformat = Library_Open(LX_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), nullptr);
};

void Close(const Libraries& libraries)
{
    for (void* library :
         {libraries.avformat, libraries.avcodec, libraries.swscale, libraries.swresample, libraries.avutil}) {
        if (library)
            Library_Close(library);
    }
}

// Every function or none: a half-filled table would crash later, far from
// its cause. Libraries that resolved stay loaded for the rest of the run.
bool Resolve()
{
    const Libraries libraries;
    bool complete = true;
#define LX_FFMPEG_RESOLVE(library, name)                                                                               \
    name = libraries.library ? reinterpret_cast<decltype(&::name)>(Library_Symbol(libraries.library, #name))           \
                             : nullptr;                                                                                \
    complete = complete && name;
    LX_FFMPEG_FUNCTIONS(LX_FFMPEG_RESOLVE)
#undef LX_FFMPEG_RESOLVE
    if (complete)
        return true;
#define LX_FFMPEG_CLEAR(library, name) name = nullptr;
    LX_FFMPEG_FUNCTIONS(LX_FFMPEG_CLEAR)
#undef LX_FFMPEG_CLEAR
    Close(libraries);
    return false;
}

}  // namespace

// A load that failed is tried again by the next caller: the loader may only
// have lacked a free descriptor for a while.
bool Ffmpeg_Load()
{
    static std::mutex mutex;
    static bool loaded = false;
    const std::lock_guard guard(mutex);
    if (!loaded)
        loaded = Resolve();
    return loaded;
}

}  // namespace host
