# How everything is compiled and linked.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_SHARED_LIBRARY_PREFIX "")
# Response files would hide the include folders from ccache and clang-tidy.
set(CMAKE_C_USE_RESPONSE_FILE_FOR_INCLUDES OFF)
set(CMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES OFF)

# With paths made relative, every checkout shares one cache.
set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_DEPEND=1 ccache)

set(OVIX_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
include_directories(${PROJECT_SOURCE_DIR} ${OVIX_GENERATED_DIR})
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)

set(cxx_options -O2 -Wall -Wextra -Werror -Wno-missing-field-initializers
  # GCC 12 reports overlaps that aren't there inside std::string.
  -Wno-restrict)
if(OVIX_TARGET STREQUAL x86)
  # Windows keeps the stack aligned to 4 bytes only when it calls into us.
  list(APPEND cxx_options -mincoming-stack-boundary=2)
endif()
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${cxx_options}>")
set(CMAKE_RC_FLAGS "--codepage=65001")

# No dependency on MinGW's runtime libraries, and exports without "@n".
add_link_options(-static LINKER:--kill-at,--enable-stdcall-fixup,--strip-debug)
