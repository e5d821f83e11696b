# `cpack -G DEB` in the build directory: a Debian package of the installed tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvor)
set(CPACK_PACKAGE_VENDOR Talvor)
set(CPACK_PACKAGE_CONTACT "Talvor developers <dev@talvor.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Field toolkit for installers of video-surveillance systems")
set(CPACK_PACKAGE_INSTALL_DIRECTORY talvor)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The build keeps its debugging symbols; the package does not.
set(CPACK_STRIP_FILES ON)
# The libraries the programs link come from dpkg-shlibdeps; what they load at run time
# (libcurl, libVLC and FFmpeg's libraries by soname, libVLC's plugins, the Chinese font) is
# named here. FFmpeg's packages are named after their sonames: libavformat59 for 59.x.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(av_depends "")
foreach(lib AVFORMAT AVCODEC AVUTIL)
  string(REGEX MATCH "^[0-9]+" major "${${lib}_VERSION}")
  string(TOLOWER ${lib} name)
  string(APPEND av_depends ", lib${name}${major}")
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libvlc5, vlc-plugin-base${av_depends}, fonts-noto-cjk")
# The keyring keeps the password; Qt's Wayland platform opens the window in a Wayland session
# (without it the program falls back to X there), as Qt applications in Debian recommend it;
# talvor-peers' camera stand-in loads GStreamer's encoders and payloaders at run time.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gnome-keyring, qt6-wayland, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-ugly, gstreamer1.0-plugins-bad")
# Only the programs and their desktop files go in; nothing of tests or benchmarks has install
# rules.
include(CPack)
