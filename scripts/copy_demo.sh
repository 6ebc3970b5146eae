#!/bin/sh
# copy_demo.sh FROM TO: puts into the run folder TO the files of FROM that it
# lacks. A file already in TO is never replaced, so the settings stored
# there, the animation saved there and any file changed there survive the
# next start; a kept file that differs from the shipped one is named, so
# that it can be removed to get the shipped one back.
set -eu
from=$1
to=$2
mkdir -p "$to"
for file in "$from"/*; do
  [ -e "$file" ] || continue
  name=$(basename "$file")
  if [ -e "$to/$name" ]; then
    if ! cmp -s "$file" "$to/$name"; then
      echo "Kept $to/$name: it differs from $file (remove it to get the shipped one)."
    fi
  else
    cp -R "$file" "$to/$name"
  fi
done
