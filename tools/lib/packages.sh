# Everything that is not written here comes from Debian's packages.

BUILD_PACKAGES=(
  cmake ninja-build ccache make gcc libc6-dev tcl dpkg-dev python3 mingw-w64-tools libwine-dev
  libz-mingw-w64-dev googletest librsvg2-bin fontconfig
)
RUN_PACKAGES=(
  wine wine64 locales fonts-wqy-microhei gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-ugly gstreamer1.0-plugins-bad gstreamer1.0-libav
)
X64_PACKAGES=(g++-mingw-w64-x86-64-posix)
X86_PACKAGES=(
  g++-mingw-w64-i686-posix wine32:i386 gstreamer1.0-plugins-base:i386
  gstreamer1.0-plugins-good:i386 gstreamer1.0-plugins-ugly:i386 gstreamer1.0-plugins-bad:i386
  gstreamer1.0-libav:i386
)
TEST_PACKAGES=(xvfb openbox pulseaudio pulseaudio-utils ffmpeg mktorrent)
FUZZ_PACKAGES=(cmake ninja-build clang libclang-rt-14-dev zlib1g-dev)

as_root() {
  if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

apt_install() {
  if [[ $* == *:i386* ]]; then as_root dpkg --add-architecture i386; fi
  # One unreachable extra source must not stop the install; a missing package will.
  as_root apt-get update || true
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "$@"
}

install_packages() {
  command -v dpkg-query >/dev/null || die "This command needs Debian 12."
  local installed package missing=()
  installed=$(dpkg-query -W -f='${db:Status-Status} ${Package} ${Package}:${Architecture} \n' |
    sed -n 's/^installed//p')
  for package in "$@"; do
    [[ $installed == *" $package "* ]] || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if ((EUID != 0)); then
    say "Missing packages: ${missing[*]}"
    sudo true || die "Installing the missing packages needs root or sudo."
  fi
  step "Installing ${#missing[@]} Debian packages" apt_install "${missing[@]}"
}

# debian_mirror Debian|Debian-Security: the address this machine's own apt settings use for it.
debian_mirror() {
  apt-get indextargets --format '$(REPO_URI)' "Label: $1" 'Identifier: Packages' | sed -n 1p
}

# private_apt FOLDER arguments...: apt-get over FOLDER/sources.list, leaving the system's lists be.
private_apt() {
  local folder=$1
  shift
  mkdir -p "$folder/lists/partial" "$folder/none"
  apt-get -o Dir::Etc::SourceList="$folder/sources.list" -o Dir::Etc::SourceParts="$folder/none" \
    -o Dir::State::Lists="$folder/lists" -o Dir::Cache="$folder" \
    -o APT::Sandbox::User="$(id -un)" "$@"
}

# write_source_list FOLDER deb|deb-src suite...: prepares FOLDER for private_apt.
write_source_list() {
  local folder=$1 kind=$2 suite mirror
  shift 2
  [[ -n $(debian_mirror Debian) ]] || as_root apt-get update || true
  mkdir -p "$folder"
  for suite in "$@"; do
    if [[ $suite == *-security ]]; then
      mirror=$(debian_mirror Debian-Security)
    else
      mirror=$(debian_mirror Debian)
    fi
    [[ -z $mirror ]] ||
      echo "$kind [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main"
  done >"$folder/sources.list"
  private_apt "$folder" update
}
