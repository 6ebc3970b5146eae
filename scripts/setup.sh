#!/bin/sh
# Installs what building and testing ZOOMREEL needs on a Debian 12 machine.
# Packages already present are left alone; nothing is installed by hand.
# With --bench it also installs what the side-by-side benchmarks run
# besides ZOOMREEL (XaoS, for scripts/xaos_side_by_side.py); the tests
# never need it.
set -eu

bench=""
for arg in "$@"; do
  case "$arg" in
    --bench) bench="xaos" ;;
    *) echo "setup: unknown option $arg (only --bench)" >&2; exit 2 ;;
  esac
done

required="$bench cmake g++ make clang libclang-rt-14-dev libgtest-dev libbenchmark-dev libncurses-dev tmux libspng-dev libsixel-dev libhwy-dev ffmpeg parallel ncurses-term xterm xvfb libmpfr-dev libgmp-dev pkg-config"
optional="libasound2-dev"

missing=""
for pkg in $required $optional; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "setup: these packages are missing and I cannot install them without root:$missing" >&2
  exit 1
fi

echo "setup: installing$missing"
export DEBIAN_FRONTEND=noninteractive
if ! $as_root apt-get install -y --no-install-recommends $missing >/dev/null 2>&1; then
  $as_root apt-get update >/dev/null 2>&1 || true
  # The sound library is optional: the program falls back to the bell.
  for pkg in $missing; do
    case " $optional " in
      *" $pkg "*) $as_root apt-get install -y --no-install-recommends "$pkg" >/dev/null 2>&1 \
                    || echo "setup: optional package $pkg not installed; sounds use the terminal bell" >&2 ;;
      *) $as_root apt-get install -y --no-install-recommends "$pkg" ;;
    esac
  done
fi
