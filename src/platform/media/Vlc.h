#pragma once

#include <vlc/vlc.h>

namespace platform {

// libVLC's functions, from the library opened when the first stream is set up (see
// LazyLibrary).
struct Vlc {
    decltype(&::libvlc_new) new_instance;
    decltype(&::libvlc_media_new_location) media_new_location;
    decltype(&::libvlc_media_new_callbacks) media_new_callbacks;
    decltype(&::libvlc_media_tracks_get) media_tracks_get;
    decltype(&::libvlc_media_tracks_release) media_tracks_release;
    decltype(&::libvlc_media_release) media_release;
    decltype(&::libvlc_media_parse_with_options) media_parse_with_options;
    decltype(&::libvlc_media_add_option) media_add_option;
    decltype(&::libvlc_media_player_new) media_player_new;
    decltype(&::libvlc_media_player_release) media_player_release;
    decltype(&::libvlc_media_player_set_media) media_player_set_media;
    decltype(&::libvlc_media_player_play) media_player_play;
    decltype(&::libvlc_media_player_stop) media_player_stop;
    decltype(&::libvlc_media_player_get_state) media_player_get_state;
    decltype(&::libvlc_video_set_callbacks) video_set_callbacks;
    decltype(&::libvlc_video_set_format_callbacks) video_set_format_callbacks;

    // The functions; null if libVLC cannot be opened. Safe from any thread.
    static const Vlc* library();
};

}  // namespace platform
