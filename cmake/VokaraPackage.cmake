# Installation as a Linux desktop program and its Debian package (cpack -G DEB):
# the client and the terminator, the menu entry with its icons, the AppStream metadata,
# the manual pages, the package's documents and its lintian overrides; nothing else. Paths are the ones Debian's
# own Qt desktop programs take.
include(GNUInstallDirs)

set(vk_desktop "${PROJECT_SOURCE_DIR}/resources/desktop")
set(vk_app_id org.vokara.Vokara)
set(vk_staged "${PROJECT_BINARY_DIR}/desktop")

install(TARGETS vokara terminator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program's feature module, in its companion folder.
install(TARGETS vokara-features LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/vokara)
# The package needs only what it holds: cpack and the install target build no test or benchmark
# (scripts/package builds the targets below first).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(FILES "${vk_desktop}/${vk_app_id}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES "${vk_desktop}/icons/${size}x${size}/${vk_app_id}.png"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES "${vk_desktop}/icons/scalable/${vk_app_id}.svg"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

configure_file("${vk_desktop}/${vk_app_id}.metainfo.xml.in" "${vk_staged}/${vk_app_id}.metainfo.xml" @ONLY)
install(FILES "${vk_staged}/${vk_app_id}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog are compressed without a time stamp, as Debian wants them.
find_program(VK_GZIP gzip REQUIRED)
set(vk_gzipped)
foreach(page vokara.1 vokara-terminator.1 changelog)
  configure_file("${vk_desktop}/${page}.in" "${vk_staged}/${page}" @ONLY)
  add_custom_command(OUTPUT "${vk_staged}/${page}.gz"
    COMMAND ${VK_GZIP} -9n -c "${vk_staged}/${page}" > "${vk_staged}/${page}.gz"
    DEPENDS "${vk_staged}/${page}" VERBATIM)
  list(APPEND vk_gzipped "${vk_staged}/${page}.gz")
endforeach()
add_custom_target(vokara_docs ALL DEPENDS ${vk_gzipped})
install(FILES "${vk_staged}/vokara.1.gz" "${vk_staged}/vokara-terminator.1.gz"
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${vk_desktop}/copyright" "${vk_staged}/changelog.gz"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vokara)
install(FILES "${vk_desktop}/lintian-overrides" DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME vokara)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vokara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vokara developers")
set(CPACK_PACKAGE_CONTACT "The Vokara developers <packaging@vokara.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "enterprise messenger for chats, notices and documents")
set(CPACK_PACKAGE_DESCRIPTION "Vokara is the desktop client of an enterprise messaging service.
A user signs in with a mobile number and password or a QR code; the client
connects to each of the user's organisations and keeps their directory and
conversations in an encrypted local database. It offers chats with text,
emoticons, pictures, files and voice clips, the organisation tree and cards,
invitations, groups, notices, documents and favourites, audio conferences and a
work bench.
.
The package also holds vokara-terminator, which ends the user's running
clients.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}/package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vokara.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binaries do not name but the client needs when it runs: Chinese faces, Qt's own
# Chinese catalogues and the sound back end with what of the media framework plays the voice
# clips (its player and converters, the WAV reader and the sound server's output); a secret
# store to remember passwords in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, qttranslations5-l10n, libqt5multimedia5-plugins, \
gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "poppler-data, gnome-keyring")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
