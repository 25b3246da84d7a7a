# Libraries and binaries. The binaries make up the program folder, build/<target>/stage.
#
#   ovix_add_library(<name> SOURCES ... [LINK ...])    a static library: a deliverable's inside
#   ovix_add_dll(<Name> <options>)
#   ovix_add_program(<Name> [CONSOLE] <options>)       starts at wWinMain, or at wmain with CONSOLE
#   ovix_add_com_server(<Name> [IDL <idl target>] [LOCAL] [UNREGISTERED] <options>)
#
# Options of a binary:
#   SOURCES ...  LINK ...
#   EXPORTS ...           the exported names of a library, and no others
#   DESCRIPTION <text>    for its version resource
#   FOLDER <name>         a sub-folder of the program folder
#   FIXTURE               a tests' own binary: built into build/<target>/fixtures instead

set(OVIX_STAGE_DIR ${PROJECT_BINARY_DIR}/stage)
set(OVIX_FIXTURES_DIR ${PROJECT_BINARY_DIR}/fixtures)
file(MAKE_DIRECTORY ${OVIX_FIXTURES_DIR})

# The program folder, and what the tests need beside it.
add_custom_target(suite ALL)
add_custom_target(fixtures ALL)

function(ovix_add_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC ${arg_LINK})
endfunction()

function(ovix_set_up_binary name file_type)
  cmake_parse_arguments(arg "FIXTURE;CONSOLE" "DESCRIPTION;FOLDER" "SOURCES;LINK;EXPORTS" ${ARGN})
  target_sources(${name} PRIVATE ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINK})

  if(arg_EXPORTS)
    list(JOIN arg_EXPORTS "\n" exports)
    file(CONFIGURE OUTPUT ${name}.def CONTENT "EXPORTS\n${exports}\n")
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
  endif()

  string(REPLACE "." "," version_numbers ${PROJECT_VERSION})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${name}_version.rc)
  target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc)

  if(arg_FIXTURE)
    set(folder ${OVIX_FIXTURES_DIR})
    add_dependencies(fixtures ${name})
  else()
    set(folder ${OVIX_STAGE_DIR})
    add_dependencies(suite ${name})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder}/${arg_FOLDER})
endfunction()

function(ovix_add_dll name)
  add_library(${name} SHARED)
  ovix_set_up_binary(${name} VFT_DLL ${ARGN})
endfunction()

function(ovix_add_program name)
  if(CONSOLE IN_LIST ARGN)
    add_executable(${name})
  else()
    add_executable(${name} WIN32)
  endif()
  target_link_options(${name} PRIVATE -municode)
  ovix_set_up_binary(${name} VFT_APP ${ARGN})
endfunction()

# A COM server: a library with the four standard exports, or with LOCAL a program. One of its SOURCES
# defines com::ThisServer. It carries the IDL's type library, and register.cmd registers it unless it
# is UNREGISTERED.
function(ovix_add_com_server name)
  cmake_parse_arguments(arg "LOCAL;UNREGISTERED" "IDL;FOLDER" "" ${ARGN})
  set(options ${arg_UNPARSED_ARGUMENTS} LINK ovix_com)
  set(file ${name})
  if(arg_FOLDER)
    list(APPEND options FOLDER ${arg_FOLDER})
    set(file ${arg_FOLDER}/${name})
  endif()
  if(arg_LOCAL)
    ovix_add_program(${name} ${options})
    string(APPEND file .exe)
  else()
    ovix_add_dll(${name} ${options} SOURCES ${PROJECT_SOURCE_DIR}/common/com/dll_exports.cpp
      EXPORTS "DllCanUnloadNow PRIVATE" "DllGetClassObject PRIVATE" "DllRegisterServer PRIVATE"
              "DllUnregisterServer PRIVATE")
    string(APPEND file .dll)
  endif()
  if(arg_IDL)
    ovix_embed_type_library(${name} ${arg_IDL})
  endif()
  if(NOT arg_UNREGISTERED AND NOT FIXTURE IN_LIST ARGN)
    set_property(GLOBAL APPEND PROPERTY OVIX_REGISTERED_FILES ${file})
  endif()
endfunction()

function(ovix_write_registration_scripts)
  get_property(files GLOBAL PROPERTY OVIX_REGISTERED_FILES)
  string(JOIN "\n" lines register.cmd ${files})
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/registered_files.txt CONTENT "${lines}\n")

  list(TRANSFORM files REPLACE "/" "\\\\")
  foreach(kind dll exe)
    set(${kind}_files ${files})
    list(FILTER ${kind}_files INCLUDE REGEX "\\.${kind}$")
    list(JOIN ${kind}_files " " ${kind}_files)
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/register.cmd.in ${OVIX_STAGE_DIR}/register.cmd
    @ONLY NEWLINE_STYLE CRLF)
endfunction()
