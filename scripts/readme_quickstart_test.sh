#!/bin/sh
# Runs the README's quick start as a new user would: on a clean copy of the
# project, the three commands of "From the demo flight to a video" exactly
# as the README writes them, in order, the program driven through a real
# 80x25 terminal (tmux) with the keys the README names. Passes when the
# video and the 194 pictures are there.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
tmp=$(mktemp -d)
socket="zr-quickstart-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM HUP

say() { echo "readme-quickstart: $*"; }
fail() { say "$*"; exit 1; }

# --- the commands, as the README has them ------------------------------------
awk '/^## From the demo flight to a video/ { on = 1; next }
     on && /^## / { exit }
     on && /^    [^ ]/ { sub(/^    /, ""); print }' README.md > "$tmp/commands"
[ "$(wc -l < "$tmp/commands")" -eq 3 ] || fail "the README's quick start is not three commands"
first=$(sed -n 1p "$tmp/commands")
[ "$first" = "sh scripts/run.sh" ] || fail "the first command is not the run command: $first"

# --- a clean copy: the project's files, nothing built or run ----------------
copy="$tmp/zoomreel"
mkdir -p "$copy"
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$root" ls-files -z | (cd "$root" && xargs -0 cp --parents -t "$copy")
else
  (cd "$root" && tar cf - --exclude=./build --exclude=./run --exclude=./install .) |
    (cd "$copy" && tar xf -)
fi

# --- the first command in a terminal, with the README's keys -----------------
screen() { tmux -L "$socket" capture-pane -p -t main 2>/dev/null || true; }
wait_for() {  # text, seconds
  i=0
  while [ "$i" -lt "$(( $2 * 10 ))" ]; do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  screen
  fail "waited $2 s for: $1"
}
keys() { tmux -L "$socket" send-keys -t main "$@"; }

tmux -L "$socket" -f /dev/null new-session -d -s main -x 80 -y 25 -c "$copy" \
  "env TERM=tmux-256color $first; echo \$? > '$tmp/exit'; sleep 30"
say "building and starting the program (this builds a release on a clean copy)"
wait_for "Press any key" 1200
keys Space
wait_for "Source PAR file" 30
for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do keys Down; done
wait_for "Read the source PAR file again" 30
keys Enter
wait_for "frames calculated" 60
keys Right Enter
wait_for "Smooth the motion" 60
keys Right Enter
wait_for "Saved. Render the pictures" 60
keys M-x
i=0
while [ ! -s "$tmp/exit" ] && [ "$i" -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
[ "$(cat "$tmp/exit" 2>/dev/null)" = "0" ] || { screen; fail "the program did not end with 0"; }

# --- the other two, in one shell, as typed -----------------------------------
say "rendering the frames and the video as the README says"
sed -n '2,3p' "$tmp/commands" > "$tmp/rest"
(cd "$copy" && sh -eu "$tmp/rest") > "$tmp/render.log" 2>&1 ||
  { cat "$tmp/render.log"; fail "the README's render command failed"; }
frames=$(ls "$copy/run/demo/frames" | grep -c '^APR[0-9]\{5\}\.png$' || true)
[ "$frames" -eq 194 ] || fail "expected 194 pictures, found $frames"
[ -s "$copy/run/demo/ANIMATIO.mp4" ] || fail "no video ANIMATIO.mp4"
say "the README's quick start works: 194 pictures and the video"
