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
# (libcurl and libVLC by soname, libVLC's plugins, the Chinese font) is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libvlc5, vlc-plugin-base, fonts-noto-cjk")
# The keyring keeps the password; Qt's Wayland platform opens the window in a Wayland session
# (without it the program falls back to X there), as Qt applications in Debian recommend it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, qt6-wayland")
# Only the programs and their desktop files go in; nothing of tests or benchmarks has install
# rules.
include(CPack)
