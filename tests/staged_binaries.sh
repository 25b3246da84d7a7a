#!/usr/bin/env bash
# tests/staged_binaries.sh x64|x86 STAGE_FOLDER
#
# Every binary of the program folder runs on a bare Windows and says what it is: it imports only
# Windows' own libraries and the program folder's, its exports carry no "@n", and it has a version
# resource with a description.
set -euo pipefail
case $1 in
  x64) triple=x86_64-w64-mingw32 windows=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows ;;
  x86) triple=i686-w64-mingw32 windows=/usr/lib/i386-linux-gnu/wine/i386-windows ;;
  *) echo "The target must be x64 or x86, not '$1'."; exit 1 ;;
esac
stage=$2
[[ -d $windows ]] || { echo "Wine's libraries for $1 are not installed."; exit 1; }

shopt -s nullglob nocaseglob globstar
binaries=("$stage"/**/*.dll "$stage"/**/*.exe)
((${#binaries[@]})) || { echo "The program folder $stage holds no binaries."; exit 1; }
known=$(printf '%s\n' "$windows"/*.dll "${binaries[@]}" | sed 's|.*/||')
known=${known,,}

status=0
fail() {
  echo "${binary#"$stage"/}: $*"
  status=1
}
for binary in "${binaries[@]}"; do
  headers=$("$triple-objdump" -p "$binary")
  while read -r library; do
    grep -qxF "${library,,}" <<<"$known" || fail "imports $library, which Windows does not have."
  done < <(sed -n 's/^\tDLL Name: //p' <<<"$headers")
  decorated=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[ *[0-9]*\] \(.*@.*\)/\1/p' \
    <<<"$headers")
  [[ -z $decorated ]] || fail "exports decorated names:" $decorated
  resources=$("$triple-windres" -i "$binary" -O rc 2>/dev/null || true)
  grep -q '^1 VERSIONINFO' <<<"$resources" || fail "has no version resource."
  grep -q 'VALUE "FileDescription", "[^"]' <<<"$resources" || fail "has no description."
done
exit $status
