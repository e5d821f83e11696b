/*
 * Loads the util, codec and format libraries on first use and resolves the functions the app calls
 * into one static table, which library() returns. If any symbol fails to resolve, library()
 * returns nullptr. The result comes from a static initializer, so later calls return the same
 * pointer and never retry. On success, FFmpeg logging is silenced and network support is
 * initialized, both once.
 */
#include "platform/media/AvFormat.h"

#include <cstdarg>

#include "platform/foundation/LazyLibrary.h"

namespace platform {

namespace {
// Receives every FFmpeg log line and discards it.
void dropLogLine(void*, int, const char*, va_list) {}
}  // namespace

const AvFormat* AvFormat::library() {
    // The lambda runs once; concurrent first calls wait for that one initialization, and a failure
    // stays cached as nullptr.
    static const AvFormat* const av = []() -> const AvFormat* {
        // Opened in the order they link each other.
        static const LazyLibrary util(TALVOR_AVUTIL_SONAME);
        // These are static, so the libraries stay loaded for as long as the returned table can be
        // used.
        static const LazyLibrary codec(TALVOR_AVCODEC_SONAME);
        static const LazyLibrary format(TALVOR_AVFORMAT_SONAME);
        static AvFormat f;
        // These two are only needed during setup, so they are held locally rather than in the
        // table.
        decltype(&::av_log_set_level) log_set_level;
        decltype(&::av_log_set_callback) log_set_callback;
        // && stops at the first symbol not found and leaves the later members unresolved; the
        // table is then never handed out.
        const bool ok = util.resolve(log_set_level, "av_log_set_level") &&
                        util.resolve(log_set_callback, "av_log_set_callback") &&
                        util.resolve(f.dict_set, "av_dict_set") &&
                        util.resolve(f.dict_free, "av_dict_free") &&
                        util.resolve(f.malloc, "av_malloc") && util.resolve(f.freep, "av_freep") &&
                        codec.resolve(f.parameters_copy, "avcodec_parameters_copy") &&
                        codec.resolve(f.packet_alloc, "av_packet_alloc") &&
                        codec.resolve(f.packet_free, "av_packet_free") &&
                        codec.resolve(f.packet_unref, "av_packet_unref") &&
                        codec.resolve(f.packet_move_ref, "av_packet_move_ref") &&
                        codec.resolve(f.grow_packet, "av_grow_packet") &&
                        codec.resolve(f.packet_rescale_ts, "av_packet_rescale_ts") &&
                        format.resolve(f.network_init, "avformat_network_init") &&
                        format.resolve(f.alloc_context, "avformat_alloc_context") &&
                        format.resolve(f.open_input, "avformat_open_input") &&
                        format.resolve(f.find_stream_info, "avformat_find_stream_info") &&
                        format.resolve(f.close_input, "avformat_close_input") &&
                        format.resolve(f.read_frame, "av_read_frame") &&
                        format.resolve(f.alloc_output_context2, "avformat_alloc_output_context2") &&
                        format.resolve(f.free_context, "avformat_free_context") &&
                        format.resolve(f.new_stream, "avformat_new_stream") &&
                        format.resolve(f.write_header, "avformat_write_header") &&
                        format.resolve(f.write_frame, "av_write_frame") &&
                        format.resolve(f.avio_alloc_context, "avio_alloc_context") &&
                        format.resolve(f.avio_context_free, "avio_context_free");
        if (!ok) return nullptr;
        // The quiet level together with the discarding callback keeps FFmpeg from printing its own
        // log lines.
        log_set_level(AV_LOG_QUIET);
        log_set_callback(&dropLogLine);
        // This runs once, before any user of the table can open a network input.
        f.network_init();
        return &f;
    }();
    return av;
}

}  // namespace platform
