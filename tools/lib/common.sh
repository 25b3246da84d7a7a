# What every command needs: where things are, and how to talk to the person at the terminal.

set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# Third-party builds, the emulator and the pristine Wine prefixes outlive any one checkout.
CACHE=${OVIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ovix}
mkdir -p "$CACHE" "$ROOT/build/logs"

say() { printf '== %s\n' "$*" >&2; }

die() {
  printf 'ovix: %s\n' "$*" >&2
  exit 1
}

# step "Doing something" command...: announces a long step and shows its output only if it fails.
step() {
  local title=$1 log
  shift
  log=$ROOT/build/logs/$(tr -cs '[:alnum:]\n' - <<<"${title,,}").log
  say "$title"
  # Run as a job, since a command in a condition would lose `set -e`.
  "$@" >"$log" 2>&1 &
  if ! wait $!; then
    tail -n 25 "$log" >&2
    die "$title failed; the whole output is in $log."
  fi
}

# once FOLDER "Doing something" command...: makes a cached folder unless it is complete already.
# The command gets the folder as its last argument. Safe when several checkouts run at once.
once() {
  local folder=$1
  shift
  [[ -e $folder/.complete ]] && return
  (
    flock 9
    [[ -e $folder/.complete ]] && exit
    rm -rf "$folder"
    mkdir -p "$folder"
    step "$@" "$folder" 9>&-
    touch "$folder/.complete"
  ) 9>"$folder.lock"
}

# select_target x64|x86: sets TARGET, its compiler prefix TRIPLE and its BUILD folder.
select_target() {
  case ${1:-} in
    x64) TRIPLE=x86_64-w64-mingw32 ;;
    x86) TRIPLE=i686-w64-mingw32 ;;
    *) die "The target must be x64 or x86, not '${1:-}'." ;;
  esac
  TARGET=$1
  BUILD=$ROOT/build/$TARGET
}
