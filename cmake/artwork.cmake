include_guard(GLOBAL)

# ovix_add_artwork(<target> SOURCE_DIR <dir> OUTPUT_DIR <dir>)
#
# Adds a target that renders every SVG file of SOURCE_DIR (not of its sub-folders) into
# OUTPUT_DIR, and sets <target>_FILES to the outputs. Relative folders start at the current
# source and binary folder. See docs/artwork.md.
function(ovix_add_artwork target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE_DIR;OUTPUT_DIR" "")
  if(NOT arg_SOURCE_DIR OR NOT arg_OUTPUT_DIR OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "Usage: ovix_add_artwork(<target> SOURCE_DIR <dir> OUTPUT_DIR <dir>)")
  endif()
  cmake_path(ABSOLUTE_PATH arg_SOURCE_DIR BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
  cmake_path(ABSOLUTE_PATH arg_OUTPUT_DIR BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE)

  find_program(OVIX_PYTHON python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  # What is on the path may be a version manager's wrapper, slower to start than a picture is
  # to render.
  execute_process(COMMAND "${OVIX_PYTHON}" -c "import sys; print(sys.executable)"
    OUTPUT_VARIABLE python OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  cmake_path(GET CMAKE_CURRENT_FUNCTION_LIST_DIR PARENT_PATH root)
  set(tool "${root}/tools/render_artwork")
  set(theme "${root}/common/artwork/theme.svg")

  file(GLOB sources CONFIGURE_DEPENDS "${arg_SOURCE_DIR}/*.svg")
  if(NOT sources)
    message(FATAL_ERROR "No SVG files in ${arg_SOURCE_DIR}")
  endif()

  set(outputs "")
  foreach(source IN LISTS sources)
    cmake_path(GET source STEM LAST_ONLY name)
    if(NOT name MATCHES "\\.(bmp|ico|cur|gif)$")
      string(APPEND name ".bmp")
    endif()
    cmake_path(APPEND arg_OUTPUT_DIR "${name}" OUTPUT_VARIABLE output)
    add_custom_command(
      OUTPUT "${output}"
      COMMAND "${python}" "${tool}" --theme "${theme}" -o "${arg_OUTPUT_DIR}" "${source}"
      DEPENDS "${source}" "${theme}" "${tool}"
      COMMENT "Rendering ${name}"
      VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()

  add_custom_target(${target} ALL DEPENDS ${outputs})
  set(${target}_FILES "${outputs}" PARENT_SCOPE)
endfunction()
