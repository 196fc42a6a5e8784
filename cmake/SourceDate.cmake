# The one time the outputs carry (the Windows program's header, the packages'
# files): SOURCE_DATE_EPOCH where it is set, else the time of the last commit,
# so that two clones of one commit build the same bytes wherever and whenever
# they are built. Outside a git checkout with no SOURCE_DATE_EPOCH the tools
# keep their own times.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(MEMORYGAME_SOURCE_DATE $ENV{SOURCE_DATE_EPOCH})
elseif(EXISTS ${PROJECT_SOURCE_DIR}/.git)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE MEMORYGAME_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A new commit is a new time: configured again when HEAD moves.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --symbolic-full-name HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_ref OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    foreach(f HEAD ${git_ref} packed-refs)
      if(git_dir AND EXISTS ${git_dir}/${f})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/${f})
      endif()
    endforeach()
  endif()
endif()
if(MEMORYGAME_SOURCE_DATE AND NOT MEMORYGAME_SOURCE_DATE MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${MEMORYGAME_SOURCE_DATE}")
endif()

# The packaging tools read it from their environment: set there when cpack runs,
# unless the one who runs it has set one of their own.
if(MEMORYGAME_SOURCE_DATE)
  file(WRITE ${CMAKE_BINARY_DIR}/CPackSourceDate.cmake
       "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${MEMORYGAME_SOURCE_DATE})\nendif()\n")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackSourceDate.cmake)
  # The linker writes it into a Windows program's header.
  if(WIN32)
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${MEMORYGAME_SOURCE_DATE})
  endif()
endif()
