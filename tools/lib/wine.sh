# Wine for the selected target: its loader, its locale and its prefixes.
#
# Every prefix knows the program folder as C:\Ovix and the tests' own programs as C:\Fixtures, so
# one registration holds for the build's prefix and for every sandbox copied from it.

source "$ROOT/tools/lib/packages.sh"

SYSTEM_WINE=/usr/lib/wine
WINESERVER=$SYSTEM_WINE/wineserver64

make_locales() {
  localedef -i zh_CN -f UTF-8 "$1/zh_CN.UTF-8"
  localedef -i en_US -f UTF-8 "$1/en_US.UTF-8"
}

# Some kernels don't execute 32-bit programs. Wine starts every process through its preloader, so a
# private copy of Wine's layout whose preloader is an emulator runs them all. Debian 12's own qemu
# is too old for Wine.
make_emulated_wine() {
  local tree=$1 libraries=lib/i386-linux-gnu/wine
  cd "$tree"
  write_source_list "$tree/apt" deb bookworm-backports
  private_apt "$tree/apt" download qemu-user/bookworm-backports
  dpkg -x qemu-user_*.deb package
  mkdir -p lib/wine $libraries
  cp package/usr/bin/qemu-i386 $SYSTEM_WINE/wine $SYSTEM_WINE/wineserver lib/wine/
  rm -r apt package qemu-user_*.deb
  cp -a /usr/$libraries/i386-unix $libraries/
  ln -s /usr/$libraries/i386-windows $libraries/
  ln -s /usr/share share
  printf '#!/bin/sh\nexec "${0%%/*}/qemu-i386" -E WINELOADERNOEXEC=1 "$@"\n' >lib/wine/wine-preloader
  chmod +x lib/wine/wine-preloader
}

# use_wine: exports the selected target's environment and sets the WINE command.
use_wine() {
  local locales=$CACHE/locales-1 emulated=$CACHE/emulated-wine-1
  once "$locales" "Making the locales" make_locales
  export LOCPATH=$locales WINEPREFIX=$BUILD/prefix WINESERVER
  export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
  export GST_REGISTRY=$CACHE/gstreamer-$TARGET.bin GST_REGISTRY_FORK=no
  if [[ $TARGET == x64 ]]; then
    export WINEARCH=win64 WINELOADER=$SYSTEM_WINE/wine64
    WINE=("$WINELOADER")
  elif $SYSTEM_WINE/wine --version &>/dev/null; then
    export WINEARCH=win32 WINELOADER=$SYSTEM_WINE/wine
    WINE=("$WINELOADER")
  else
    once "$emulated" "Setting up emulation for 32-bit programs" make_emulated_wine
    export WINEARCH=win32 WINELOADER=$emulated/lib/wine/wine
    WINE=("$WINELOADER-preloader" "$WINELOADER")
  fi
  # The Chinese locale gives ANSI code page 936.
  WINE=(env "LC_ALL=${OVIX_LOCALE:-zh_CN}.UTF-8" "${WINE[@]}")
}

# Ends the processes of $WINEPREFIX and waits until its registry is on disk.
stop_wine() {
  $WINESERVER -k 2>/dev/null || true
  $WINESERVER -w
}

# Wine's server makes a folder of its own in the temporary folder and leaves it behind: a step that
# starts Wine outside a sandbox, in a job of its own, gives it a folder that goes with the job.
own_temporary_folder() {
  TMPDIR=$(mktemp -d)
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
}

make_pristine_prefix() {
  export WINEPREFIX=$1
  unset DISPLAY
  own_temporary_folder
  "${WINE[@]}" wineboot --init
  "${WINE[@]}" regedit /S "Z:$ROOT/tools/lib/prefix.reg"
  stop_wine
  echo disable >"$1/.update-timestamp"
}

# clone_prefix FROM TO: a prefix with its own registry and user folders. The large Windows folder,
# which nothing of ours writes to, is shared.
clone_prefix() {
  mkdir -p "$2/drive_c"
  cp -a "$1"/*.reg "$1/.update-timestamp" "$1/dosdevices" "$2/"
  cp -a "$1"/drive_c/{users,ProgramData,Program\ Files*} "$2/drive_c/"
  ln -s "$(realpath "$1/drive_c/windows")" "$2/drive_c/windows"
  ln -s "$BUILD/fixtures" "$2/drive_c/Fixtures"
}

register_servers() {
  own_temporary_folder
  "${WINE[@]}" cmd /c 'C:\Ovix\register.cmd'
  stop_wine
  touch "$WINEPREFIX/.registered"
}

# prepare_prefix: makes the build's prefix, and registers the servers if one of them has changed.
prepare_prefix() {
  local pristine
  pristine=$CACHE/prefix-$(cksum <"$ROOT/tools/lib/prefix.reg" | cut -d' ' -f1)-$TARGET
  once "$pristine" "Making a Wine prefix for $TARGET" make_pristine_prefix
  local file
  while read -r file; do
    if [[ ! $WINEPREFIX/drive_c/windows -ef $pristine/drive_c/windows ||
      $BUILD/stage/$file -nt $WINEPREFIX/.registered ]]; then
      # Registered into a fresh clone, so that no class that an earlier build served lingers.
      rm -rf "$WINEPREFIX"
      clone_prefix "$pristine" "$WINEPREFIX"
      ln -s "$BUILD/stage" "$WINEPREFIX/drive_c/Ovix"
      step "Registering the COM servers for $TARGET" register_servers
      break
    fi
  done <"$BUILD/registered_files.txt"
}
