# ovix_add_test(<name> LABEL <deliverable> SOURCES ... [LINK ...]
#               [SOUND] [WINDOW_MANAGER] [TASKBAR_TOP] [ENGLISH] [SMALL_DISK] [READ_ONLY_FOLDER]
#               [X64_ONLY])
#
# One GoogleTest program, which is one CTest test. It runs from a private copy of the program folder
# in a sandbox of its own (see tools/sandbox, also for SOUND, WINDOW_MANAGER, TASKBAR_TOP, ENGLISH,
# SMALL_DISK and READ_ONLY_FOLDER), so it may write settings files and the registry and move the
# cursor.
# X64_ONLY is for tests that must wait out long real timers.
# `./test -L <deliverable>` selects by these, so a misspelt one would hide a test.
set(OVIX_TEST_LABELS common player marlet seekra cantil haulder hubrin tallo metrel skiffen verlon
  callwire platform suite)

function(ovix_add_test name)
  cmake_parse_arguments(arg
    "SOUND;WINDOW_MANAGER;TASKBAR_TOP;ENGLISH;SMALL_DISK;READ_ONLY_FOLDER;X64_ONLY" "LABEL"
    "SOURCES;LINK" ${ARGN})
  if(NOT arg_LABEL IN_LIST OVIX_TEST_LABELS)
    list(JOIN OVIX_TEST_LABELS ", " labels)
    message(FATAL_ERROR "The test ${name} needs a LABEL that names its deliverable: ${labels}.")
  endif()
  if(arg_X64_ONLY AND NOT OVIX_TARGET STREQUAL x64)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINK} ovix_test_main)
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O0>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)

  set(options)
  foreach(option SOUND WINDOW_MANAGER TASKBAR_TOP ENGLISH SMALL_DISK READ_ONLY_FOLDER)
    if(arg_${option})
      string(TOLOWER --${option} option)
      string(REPLACE _ - option ${option})
      list(APPEND options ${option})
    endif()
  endforeach()
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/tools/sandbox ${OVIX_TARGET} ${options} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS ${arg_LABEL} TIMEOUT 900)
endfunction()

# ovix_add_benchmark(<name> SOURCES ... [LINK ...]): the program behind `./bench <name>`.
function(ovix_add_benchmark name)
  cmake_parse_arguments(arg "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name}_benchmark ${arg_SOURCES})
  target_link_libraries(${name}_benchmark PRIVATE ${arg_LINK} ovix_benchmark_support)
  set_target_properties(${name}_benchmark PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/benchmarks)
endfunction()

# ovix_add_test_media(<file name> <ffmpeg arguments>): a real media file among the fixtures.
function(ovix_add_test_media file)
  add_custom_command(OUTPUT ${OVIX_FIXTURES_DIR}/${file} VERBATIM
    COMMAND ffmpeg -nostdin -loglevel error -y ${ARGN} ${OVIX_FIXTURES_DIR}/${file})
  string(MAKE_C_IDENTIFIER media_${file} target)
  add_custom_target(${target} DEPENDS ${OVIX_FIXTURES_DIR}/${file})
  add_dependencies(fixtures ${target})
endfunction()
