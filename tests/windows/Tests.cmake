# The Windows build's tests, run under Wine: the shared suites (above) and the
# Windows back end in the process, on a desktop of its own.
set(wine_env WINEDEBUG=-all)
set_tests_properties(test_bmp test_common PROPERTIES FIXTURES_REQUIRED wine_prefix SKIP_RETURN_CODE 77
  RESOURCE_LOCK wine_prefix)
# The prefix is made once, before the tests that share it.
add_test(NAME wine_prefix COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine.sh cmd /c exit 0)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix SKIP_RETURN_CODE 77 TIMEOUT 300
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

add_executable(test_win32 windows/test_win32.cpp GameRules.h GameState.h Pictures.h)
target_link_libraries(test_win32 PRIVATE game bmpfile test_main version uxtheme oleacc ole32 oleaut32 memorygame_flags)
# A capital first: the boxes' title shows the title rule (the first character
# kept, the rest in lower case) read from the real program file.
set_target_properties(test_win32 PROPERTIES OUTPUT_NAME Test_win32)
add_dependencies(test_win32 memorygame)

# Windows paths of files on this side, through Wine's drive Z:.
function(wine_path out path)
  string(REPLACE "/" "\\" p "${path}")
  set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()
wine_path(exe ${CMAKE_BINARY_DIR}/bin/memorygame.exe)
wine_path(manifest ${PROJECT_SOURCE_DIR}/resources/memorygame.manifest)
# Libraries of the names of system libraries that are not among its known
# DLLs (visual styles', accessibility's), for the test that plants them
# beside the program.
foreach(name uxtheme oleacc)
  add_library(planted_${name} SHARED windows/planted_library.cpp)
  set_target_properties(planted_${name} PROPERTIES OUTPUT_NAME ${name} PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/planted/${name} ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/planted/${name})
  target_link_options(planted_${name} PRIVATE -static)
  add_dependencies(test_win32 planted_${name})
endforeach()
wine_path(planted ${CMAKE_BINARY_DIR}/planted)
if(MEMORYGAME_XTOOL)
  add_test(NAME test_win32 COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/desktop.sh ${MEMORYGAME_XTOOL} $<TARGET_FILE:test_win32>)
  set_tests_properties(test_win32 PROPERTIES FIXTURES_REQUIRED wine_prefix SKIP_RETURN_CODE 77 TIMEOUT 600
    RESOURCE_LOCK wine_prefix ENVIRONMENT "MEMORYGAME_EXE=${exe};MEMORYGAME_MANIFEST=${manifest};MEMORYGAME_PLANTED=${planted}")
  # Processes whose window or timers' window the system refuses, on their own
  # (what they show takes the foreground for good under Wine 10).
  add_test(NAME wine_refused_windows COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/desktop.sh ${MEMORYGAME_XTOOL}
           $<TARGET_FILE:test_win32> "--test-case=without its window*")
  set_tests_properties(wine_refused_windows PROPERTIES FIXTURES_REQUIRED wine_prefix SKIP_RETURN_CODE 77 TIMEOUT 300
    RESOURCE_LOCK wine_prefix ENVIRONMENT "MEMORYGAME_REFUSALS=1")
  # Each caption whole on a machine with only one set of fonts, which Wine reads
  # too: a prefix of its own for each set, as Wine keeps what it knows of fonts.
  foreach(set dejavu liberation urw roboto faces unlisted unclassified bitmap empty)
    add_test(NAME wine_fonts_${set} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fontset.sh ${set}
             ${CMAKE_CURRENT_SOURCE_DIR}/windows/desktop.sh ${MEMORYGAME_XTOOL} $<TARGET_FILE:test_win32>
             "--test-case=captions*")
    set_tests_properties(wine_fonts_${set} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
      ENVIRONMENT "MEMORYGAME_FONT_SET=${set};MEMORYGAME_FRESH_PREFIX=1")
  endforeach()
  # The layout on a screen of 96, 120 and 144 dpi that the system does not
  # scale the program for: a prefix of its own for each density. On URW's
  # fonts the window font's stand-in (Nimbus Sans) is not 13 pixels high at
  # 96 dpi, as Tahoma is: the layout's ratio is the measured one.
  foreach(dpi 96 120 144)
    add_test(NAME wine_dpi_${dpi} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fontset.sh urw
             ${CMAKE_CURRENT_SOURCE_DIR}/windows/desktop.sh ${MEMORYGAME_XTOOL}
             $<TARGET_FILE:test_win32> "--test-case=the layout follows the screen's density")
    set_tests_properties(wine_dpi_${dpi} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
      ENVIRONMENT "MEMORYGAME_DPI=${dpi};MEMORYGAME_FRESH_PREFIX=1")
  endforeach()
endif()

# The program as a player meets it: X11 input, a prefix of its own.
add_executable(wintool windows/wintool.cpp)
target_link_libraries(wintool PRIVATE memorygame_flags)
target_compile_definitions(wintool PRIVATE UNICODE _UNICODE)
if(MEMORYGAME_XTOOL)
  add_test(NAME wine_smoke COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/smoke_wine.sh $<TARGET_FILE:memorygame>
           $<TARGET_FILE:wintool> ${MEMORYGAME_XTOOL})
  set_tests_properties(wine_smoke PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
  # The installer, built and run, and the game it installed.
  add_test(NAME windows_installer COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer.sh ${CMAKE_BINARY_DIR}
           ${MEMORYGAME_XTOOL})
  set_tests_properties(windows_installer PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RUN_SERIAL ON)
endif()
