#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace platform {

// The parts of FFmpeg the camera streams need, from its libraries opened when the first
// RTSP address is played (see LazyLibrary): a program that never plays one never loads them.
struct AvFormat {
    decltype(&::avformat_network_init) network_init;
    decltype(&::avformat_alloc_context) alloc_context;
    decltype(&::avformat_open_input) open_input;
    decltype(&::avformat_find_stream_info) find_stream_info;
    decltype(&::avformat_close_input) close_input;
    decltype(&::av_read_frame) read_frame;
    decltype(&::avformat_alloc_output_context2) alloc_output_context2;
    decltype(&::avformat_free_context) free_context;
    decltype(&::avformat_new_stream) new_stream;
    decltype(&::avformat_write_header) write_header;
    decltype(&::av_write_frame) write_frame;
    decltype(&::avio_alloc_context) avio_alloc_context;
    decltype(&::avio_context_free) avio_context_free;
    decltype(&::avcodec_parameters_copy) parameters_copy;
    decltype(&::av_packet_alloc) packet_alloc;
    decltype(&::av_packet_free) packet_free;
    decltype(&::av_packet_unref) packet_unref;
    decltype(&::av_packet_move_ref) packet_move_ref;
    decltype(&::av_grow_packet) grow_packet;
    decltype(&::av_packet_rescale_ts) packet_rescale_ts;
    decltype(&::av_dict_set) dict_set;
    decltype(&::av_dict_free) dict_free;
    decltype(&::av_malloc) malloc;
    decltype(&::av_freep) freep;

    // The functions; null if a library cannot be opened. Safe from any thread. FFmpeg's own
    // log is off: it would print the addresses it opens, with their passwords.
    static const AvFormat* library();
};

}  // namespace platform
