# Builds SQLite and libcurl from Debian's source packages, then the suite itself.

source "$ROOT/tools/lib/packages.sh"

SOURCES=$CACHE/sources-1

fetch_sources() {
  cd "$1"
  write_source_list "$1/apt" deb-src bookworm bookworm-security
  private_apt "$1/apt" source sqlite3 curl
  mv sqlite3-*/ sqlite
  mv curl-*/ curl
  mkdir amalgamation
  cd amalgamation
  ../sqlite/configure
  make sqlite3.c
}

build_sqlite() {
  cp "$SOURCES"/amalgamation/sqlite3.[ch] "$1"
  # SQLite's own version resource, numbered as its release.
  tr . , <"$SOURCES/sqlite/VERSION" | sed 's/^/#define SQLITE_RESOURCE_VERSION /' >"$1/sqlite3rc.h"
  "$TRIPLE-windres" -DRC_VERONLY -I "$1" "$SOURCES/sqlite/src/sqlite3.rc" -o "$1/version.o"
  "$TRIPLE-gcc-posix" -O2 -s -shared -static '-DSQLITE_API=__declspec(dllexport)' \
    -o "$1/sqlite3dll.dll" "$1/sqlite3.c" "$1/version.o"
  rm "$1/sqlite3.c" "$1/sqlite3rc.h" "$1/version.o"
}

build_curl() {
  cmake -S "$SOURCES/curl" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain_$TARGET.cmake" -DCMAKE_INSTALL_PREFIX="$1" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_ZLIB=OFF \
    -DUSE_LIBIDN2=OFF -DENABLE_MANUAL=OFF
  cmake --build "$1/build" --target install
  rm -r "$1/build"
}

# prepare_build: the selected target's packages, libraries and configured build folder.
prepare_build() {
  local -n target_packages=${TARGET^^}_PACKAGES
  install_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${target_packages[@]}"

  local sqlite=$CACHE/sqlite-2-$TARGET curl=$CACHE/curl-1-$TARGET sqlite_job
  once "$SOURCES" "Fetching the sources of SQLite and libcurl" fetch_sources
  once "$sqlite" "Building SQLite for $TARGET" build_sqlite &
  sqlite_job=$!
  once "$curl" "Building libcurl for $TARGET" build_curl
  wait $sqlite_job

  # A library built anew lies in a new folder, which an existing build folder must be told of.
  local cache=$BUILD/CMakeCache.txt
  if [[ ! -e $BUILD/build.ninja ]] || ! grep -qsx "OVIX_SQLITE_DIR:[A-Z]*=$sqlite" "$cache" ||
    ! grep -qsx "OVIX_CURL_DIR:[A-Z]*=$curl" "$cache"; then
    step "Configuring $TARGET" cmake -S "$ROOT" --preset "$TARGET" \
      -DOVIX_SQLITE_DIR="$sqlite" -DOVIX_CURL_DIR="$curl"
  fi
}

# build [ninja targets]: shows progress on one line at a terminal, and only problems elsewhere.
build() {
  say "Building $TARGET"
  local options=()
  [[ -t 1 ]] || options+=(--quiet)
  ninja -C "$BUILD" "${options[@]}" "$@" || die "The $TARGET build failed; see the errors above."
}
