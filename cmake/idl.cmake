# ovix_add_idl(<target> <file.idl> [IMPORTS <idl targets>])
#
# Compiles an IDL file. Linking <target> gives its GUIDs and its header, which is included by the
# IDL's own path: "common/interfaces/seekra.h" for common/interfaces/seekra.idl. One IDL imports
# another by that path too.

set(OVIX_WIDL ${MINGW_TRIPLE}-widl --nostdinc -I ${PROJECT_SOURCE_DIR}
  -I /usr/include/wine/wine/windows -L /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)

function(ovix_add_idl target idl)
  cmake_parse_arguments(arg "" "" "IMPORTS" ${ARGN})
  cmake_path(ABSOLUTE_PATH idl)
  cmake_path(RELATIVE_PATH idl BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
  cmake_path(REMOVE_EXTENSION relative OUTPUT_VARIABLE stem)
  set(stem ${OVIX_GENERATED_DIR}/${stem})
  cmake_path(GET stem PARENT_PATH folder)
  file(MAKE_DIRECTORY ${folder})

  set(sources ${idl})
  foreach(imported ${arg_IMPORTS})
    get_target_property(imported_sources ${imported} OVIX_IDL_SOURCES)
    list(APPEND sources ${imported_sources})
  endforeach()

  # widl writes the IDL's path into its output; a relative one keeps that the same in any checkout.
  add_custom_command(OUTPUT ${stem}.h ${stem}_guids.c DEPENDS ${sources}
    COMMAND ${OVIX_WIDL} -h -o ${stem}.h ${relative}
    COMMAND ${OVIX_WIDL} -u -o ${stem}_guids.c ${relative}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} COMMENT "Compiling ${relative}")
  add_library(${target} STATIC ${stem}.h ${stem}_guids.c)
  target_link_libraries(${target} PUBLIC ovix_com ${arg_IMPORTS})
  # widl includes an imported IDL's header by its bare file name.
  target_include_directories(${target} PUBLIC ${folder})
  set_target_properties(${target} PROPERTIES OVIX_IDL_SOURCES "${sources}")
endfunction()

# Builds the IDL's type library into a binary.
function(ovix_embed_type_library binary idl_target)
  get_target_property(sources ${idl_target} OVIX_IDL_SOURCES)
  list(GET sources 0 idl)
  set(tlb ${CMAKE_CURRENT_BINARY_DIR}/${binary}.tlb)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${binary}_type_library.rc)
  add_custom_command(OUTPUT ${tlb} DEPENDS ${sources} COMMAND ${OVIX_WIDL} -t -o ${tlb} ${idl}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  file(CONFIGURE OUTPUT ${rc} CONTENT "1 TYPELIB \"${tlb}\"\n")
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${tlb})
  target_sources(${binary} PRIVATE ${rc})
  target_link_libraries(${binary} PRIVATE ${idl_target})
endfunction()
