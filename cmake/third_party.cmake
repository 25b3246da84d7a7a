# Libraries from Debian's packages. ./run and ./test build SQLite and libcurl and name their folders.

if(NOT OVIX_SQLITE_DIR OR NOT OVIX_CURL_DIR)
  message(FATAL_ERROR "Run ./test ${OVIX_TARGET} once: it builds SQLite and libcurl.")
endif()

# SQLite is loaded at run time, so the product needs only its declarations.
add_library(sqlite_headers INTERFACE)
target_include_directories(sqlite_headers SYSTEM INTERFACE ${OVIX_SQLITE_DIR})
configure_file(${OVIX_SQLITE_DIR}/sqlite3dll.dll ${PROJECT_BINARY_DIR}/stage/sqlite3dll.dll COPYONLY)

add_library(curl INTERFACE)
target_include_directories(curl SYSTEM INTERFACE ${OVIX_CURL_DIR}/include)
target_compile_definitions(curl INTERFACE CURL_STATICLIB)
target_link_libraries(curl INTERFACE ${OVIX_CURL_DIR}/lib/libcurl.a ws2_32 crypt32 bcrypt)

set(googletest /usr/src/googletest)
add_library(gtest STATIC EXCLUDE_FROM_ALL
  ${googletest}/googletest/src/gtest-all.cc ${googletest}/googlemock/src/gmock-all.cc)
target_include_directories(gtest SYSTEM
  PUBLIC ${googletest}/googletest/include ${googletest}/googlemock/include
  PRIVATE ${googletest}/googletest ${googletest}/googlemock)
target_compile_options(gtest PRIVATE -O1 -w)
