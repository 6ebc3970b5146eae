#!/bin/sh
# The run folder keeps what the user has in it: copy_demo.sh only adds the
# demo files that are missing. Paths hold blanks on purpose.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/copy demo test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
content() { cat "$1" 2>/dev/null || echo "(missing)"; }

mkdir "$work/demo"
printf 'key frames' >"$work/demo/APROACH.PAR"
printf 'palette' >"$work/demo/MY MAP.MAP"
printf 'texts' >"$work/demo/zoomreel.lng"
run="$work/run folder/demo"

sh "$here/copy_demo.sh" "$work/demo" "$run" >/dev/null
[ "$(content "$run/APROACH.PAR")" = "key frames" ] || fail "the first start copies every file"
[ "$(content "$run/MY MAP.MAP")" = "palette" ] || fail "a name with a blank is copied"

# What a session leaves: an edited key-frame file, stored settings, a saved
# animation; and a demo file the user removed.
printf 'edited' >"$run/APROACH.PAR"
printf 'stored' >"$run/ZOOMREEL.INI"
printf 'saved' >"$run/ANIMATIO.PAR"
rm "$run/MY MAP.MAP"
out=$(sh "$here/copy_demo.sh" "$work/demo" "$run")
[ "$(content "$run/APROACH.PAR")" = "edited" ] || fail "a changed demo file is kept"
[ "$(content "$run/ZOOMREEL.INI")" = "stored" ] || fail "stored settings are kept"
[ "$(content "$run/ANIMATIO.PAR")" = "saved" ] || fail "a saved animation is kept"
[ "$(content "$run/MY MAP.MAP")" = "palette" ] || fail "a removed demo file comes back"
case "$out" in
  *APROACH.PAR*) ;;
  *) fail "a kept file that differs is named: $out" ;;
esac
case "$out" in
  *zoomreel.lng*) fail "an unchanged file is not named: $out" ;;
esac
echo "copy_demo: every case passed"
