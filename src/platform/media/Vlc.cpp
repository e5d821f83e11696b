/*
 * Resolves libVLC's functions by name into one static table and returns that table, or null when
 * any one of them cannot be resolved.
 */
#include "platform/media/Vlc.h"

#include "platform/foundation/LazyLibrary.h"

namespace platform {

const Vlc* Vlc::library() {
    // The lambda runs once, under C++'s thread-safe initialization of function-local statics, so
    // every caller on any thread gets the same pointer, and a failed resolve is never retried.
    static const Vlc* const vlc = []() -> const Vlc* {
        static const LazyLibrary lib(TALVOR_VLC_SONAME);
        static Vlc v;
        // The && chain stops at the first missing symbol and leaves the later fields unset, which
        // is why the table is handed out only when all sixteen functions resolve.
        const bool ok =
            lib.resolve(v.new_instance, "libvlc_new") &&
            lib.resolve(v.media_new_location, "libvlc_media_new_location") &&
            lib.resolve(v.media_new_callbacks, "libvlc_media_new_callbacks") &&
            lib.resolve(v.media_tracks_get, "libvlc_media_tracks_get") &&
            lib.resolve(v.media_tracks_release, "libvlc_media_tracks_release") &&
            lib.resolve(v.media_release, "libvlc_media_release") &&
            lib.resolve(v.media_parse_with_options, "libvlc_media_parse_with_options") &&
            lib.resolve(v.media_add_option, "libvlc_media_add_option") &&
            lib.resolve(v.media_player_new, "libvlc_media_player_new") &&
            lib.resolve(v.media_player_release, "libvlc_media_player_release") &&
            lib.resolve(v.media_player_set_media, "libvlc_media_player_set_media") &&
            lib.resolve(v.media_player_play, "libvlc_media_player_play") &&
            lib.resolve(v.media_player_stop, "libvlc_media_player_stop") &&
            lib.resolve(v.media_player_get_state, "libvlc_media_player_get_state") &&
            lib.resolve(v.video_set_callbacks, "libvlc_video_set_callbacks") &&
            lib.resolve(v.video_set_format_callbacks, "libvlc_video_set_format_callbacks");
        return ok ? &v : nullptr;
    }();
    return vlc;
}

}  // namespace platform
