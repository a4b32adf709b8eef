// FFmpeg's libraries are loaded when the first media file opens, not with the
// program: they and the codec libraries they pull in are more than half of
// what the dynamic loader would otherwise map and relocate before main. The
// functions the session calls are pointers of the same names in namespace
// host, so that the session's code reads as plain FFmpeg.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// The one list of FFmpeg functions in use, expanded with a different X for each job: declaring the
// pointers here, then defining, resolving and clearing them in FfmpegLibrary.cpp. The first
// argument must be the name of a member of Libraries there, since it picks the handle to search.
// The second serves as the pointer's name and, turned into a string, as the symbol looked up.
// Calling another FFmpeg function from namespace host therefore takes one more line here; without
// it the name means the global function, which has to be linked. One name that its library does
// not export makes the whole load fail.
#define LX_FFMPEG_FUNCTIONS(X)                                                                                         \
    X(avutil, av_channel_layout_compare)                                                                               \
    X(avutil, av_channel_layout_copy)                                                                                  \
    X(avutil, av_channel_layout_default)                                                                               \
    X(avutil, av_channel_layout_uninit)                                                                                \
    X(avutil, av_dict_free)                                                                                            \
    X(avutil, av_dict_set)                                                                                             \
    X(avutil, av_log_default_callback)                                                                                 \
    X(avutil, av_log_set_callback)                                                                                     \
    X(avutil, av_pix_fmt_desc_get)                                                                                     \
    X(avutil, av_strerror)                                                                                             \
    X(avutil, av_frame_alloc)                                                                                          \
    X(avutil, av_frame_free)                                                                                           \
    X(avutil, av_frame_get_buffer)                                                                                     \
    X(avutil, av_frame_move_ref)                                                                                       \
    X(avutil, av_frame_unref)                                                                                          \
    X(avutil, av_image_check_size)                                                                                     \
    X(avutil, av_image_fill_linesizes)                                                                                 \
    X(avutil, av_rescale_q)                                                                                            \
    X(avcodec, av_packet_alloc)                                                                                        \
    X(avcodec, av_packet_free)                                                                                         \
    X(avcodec, av_packet_unref)                                                                                        \
    X(avcodec, avcodec_alloc_context3)                                                                                 \
    X(avcodec, avcodec_flush_buffers)                                                                                  \
    X(avcodec, avcodec_free_context)                                                                                   \
    X(avcodec, avcodec_open2)                                                                                          \
    X(avcodec, avcodec_parameters_to_context)                                                                          \
    X(avcodec, avcodec_receive_frame)                                                                                  \
    X(avcodec, avcodec_send_packet)                                                                                    \
    X(avformat, av_find_best_stream)                                                                                   \
    X(avformat, av_guess_frame_rate)                                                                                   \
    X(avformat, av_read_frame)                                                                                         \
    X(avformat, av_seek_frame)                                                                                         \
    X(avformat, avformat_alloc_context)                                                                                \
    X(avformat, avformat_close_input)                                                                                  \
    X(avformat, avformat_find_stream_info)                                                                             \
    X(avformat, avformat_network_init)                                                                                 \
    X(avformat, avformat_open_input)                                                                                   \
    X(swresample, swr_alloc_set_opts2)                                                                                 \
    X(swresample, swr_convert)                                                                                         \
    X(swresample, swr_free)                                                                                            \
    X(swresample, swr_get_out_samples)                                                                                 \
    X(swresample, swr_init)                                                                                            \
    X(swscale, sws_freeContext)                                                                                        \
    X(swscale, sws_getCachedContext)                                                                                   \
    X(swscale, sws_scale)

namespace host {

// The type comes from FFmpeg's own declaration, so pointer and function cannot disagree:
// av_packet_alloc becomes a host variable of type AVPacket* (*)(). The leading :: is needed to
// reach the global function rather than the host name being declared, and decltype does not
// evaluate its operand, so no link to the library arises. Inside host a plain call finds the
// pointer first. Because that is a variable and not a function, argument-dependent lookup is not
// done, and an AVFrame* argument does not bring the global function back in. Code outside host
// that writes the plain name gets the global function instead.
#define LX_FFMPEG_POINTER(library, name) extern decltype(&::name) name;
LX_FFMPEG_FUNCTIONS(LX_FFMPEG_POINTER)
#undef LX_FFMPEG_POINTER

// Loads the libraries and fills the pointers; false (and the pointers left
// null) when a library or one of its functions is missing, and the next call
// tries again. Any thread.
bool Ffmpeg_Load();

}  // namespace host
