# The Windows installer, built with Debian's nsis:
#   (cd build-windows && cpack -G NSIS)
# It installs the program with a Start menu entry, and copies the game's own
# pictures into C:\imagens\, making the folder and never replacing a picture
# that is already there. Uninstalling removes the program, never the pictures.
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME memorygame)
set(CPACK_PACKAGE_VENDOR "Memory Game developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Memory card game: twelve cards, six pairs")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Memory Game")
set(CPACK_PACKAGE_EXECUTABLES memorygame "Memory Game")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_NSIS_PACKAGE_NAME "Memory Game")
set(CPACK_NSIS_DISPLAY_NAME "Memory Game")
set(CPACK_NSIS_INSTALLED_ICON_NAME memorygame.exe)
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/memorygame.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/memorygame.ico)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer, like the program (Wine's 64-bit builds run nothing else).
# The files carry no time of their own in it: the installed ones get the time
# they are installed.
set(CPACK_NSIS_DEFINES "Target amd64-unicode\nSetDateSave off")
# Backslashes twice over: once for this file, once for CPack's own.
set(pictures ${MEMORYGAME_DATA_DIR}/drive_c/imagens)
set(copy "")
foreach(name "imagem.bmp" "images (1).bmp" "images (2).bmp" "images (3).bmp" "images (4).bmp" "images (5).bmp"
        "images (6).bmp")
  string(APPEND copy "  File \\\"${pictures}/${name}\\\"\n")
endforeach()
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  CreateDirectory \\\"C:\\\\imagens\\\"
  SetOutPath \\\"C:\\\\imagens\\\"
  SetOverwrite off
${copy}  SetOverwrite on
  SetOutPath \\\"$INSTDIR\\\"
")
include(CPack)
