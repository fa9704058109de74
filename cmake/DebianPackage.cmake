# The Debian package, made by `cpack -G DEB` in a Release build (scripts/package-deb.sh):
# tovrani_<version>_amd64.deb with the program, its menu entry and icons, the sample list,
# and the copyright file and changelog Debian asks of every package.
include(GNUInstallDirs)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/debian/copyright"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovrani)
# A native package (no Debian revision) carries its changelog as changelog.gz, compressed
# without a time stamp so that two builds give the same bytes.
execute_process(COMMAND gzip -9nc "${CMAKE_CURRENT_LIST_DIR}/debian/changelog"
                OUTPUT_FILE "${CMAKE_BINARY_DIR}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
install(FILES "${CMAKE_BINARY_DIR}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovrani)

set(CPACK_PACKAGE_NAME tovrani)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tovrani developers <maintainers@users.noreply.c-seed-da5ff280.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prize draw for a company party (抽奖)")
set(CPACK_PACKAGE_DESCRIPTION
    "Tovrani reads the entrants from a text file (GBK, UTF-8 or UTF-16) and draws\nwinners on a full-screen festive stage: Space rolls the names, Space stops on\na winner, who is written down in a record at once.")
# shlibdeps finds the libraries the program links; the rest it loads at run time: the X11
# platform plugin, Qt's Chinese translation, the two faces of the stage and the GStreamer
# plugins that play the organiser's music (MP3, OGG, WAV).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6widgets6, libqt6gui6, qt6-qpa-plugins, qt6-translations-l10n, fonts-lxgw-wenkai, fonts-wqy-zenhei, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_GENERATOR DEB)
include(CPack)
