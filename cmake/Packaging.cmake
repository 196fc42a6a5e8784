# The packages: for Linux a Debian package, the program in /usr/games, its
# data in /usr/share/memorygame, with the documentation Debian asks for; for
# Windows an installer (NSIS) that puts the game's pictures in C:\imagens\.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake)
  return()
endif()

# Compressed as Debian wants them: the most, and without a time stamp.
set(doc_dir ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${doc_dir})
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/resources/debian/changelog > ${doc_dir}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/debian/changelog)
add_custom_command(OUTPUT ${doc_dir}/memorygame.6.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/resources/memorygame.6 > ${doc_dir}/memorygame.6.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/memorygame.6)
add_custom_target(memorygame_docs ALL DEPENDS ${doc_dir}/changelog.gz ${doc_dir}/memorygame.6.gz)
install(FILES ${doc_dir}/changelog.gz ${PROJECT_SOURCE_DIR}/resources/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/memorygame)
install(FILES ${doc_dir}/memorygame.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_PACKAGE_NAME memorygame)
set(CPACK_PACKAGE_VENDOR "Memory Game developers")
set(CPACK_PACKAGE_CONTACT "Memory Game developers <maintainers@users.noreply.github.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "memory card game: twelve cards, six pairs")
# Lines as Debian shows them: under 80 characters, paragraphs apart.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A one-window game of concentration. Twelve cards lie face down in three"
  "rows of four, with six pictures dealt onto them in pairs. Turn two cards"
  "at a time: a pair stays face up and leaves play, two different pictures"
  "turn face down again after a second. Find all six pairs to win; New Game"
  "deals a fresh arrangement at any time."
  "."
  "The game brings its own pictures. Any of them may be replaced by a Windows"
  "bitmap of the player's own, put in ~/.local/share/memorygame/drive_c/imagens"
  "under the same name.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform plugins live outside libqt6widgets6: X11's (xcb) in qt6-qpa-plugins,
# Wayland's in qt6-wayland, without which no window opens on a session with no XWayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-extra, fonts-roboto-slab, fonts-roboto-unhinted")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
