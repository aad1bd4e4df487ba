#!/usr/bin/env bash
# Installs the Debian packages the build needs (and, with --test or --bench,
# the oracles the tests and benchmarks compare against). Idempotent: quiet
# when everything is already present.
set -euo pipefail

build_pkgs=(build-essential cmake ninja-build ccache pkg-config
  libsqlite3-dev sqlite3 qt6-base-dev libgl-dev nlohmann-json3-dev
  libcurl4-openssl-dev libssl-dev fonts-dejavu-core pgn-extract zlib1g-dev)
test_pkgs=(googletest libgtest-dev libgmock-dev stockfish
  libcpp-httplib-dev openssl xvfb xauth unrtf groff-base gaviotatb libgaviotatb-dev)
bench_pkgs=(fairymax phalanx hyperfine)

want=("${build_pkgs[@]}")
for arg in "$@"; do
  case "$arg" in
    --test) want+=("${test_pkgs[@]}") ;;
    --bench) want+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
    *) echo "setup.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
# Node.js and npm usually come with the machine (Debian's npm conflicts with
# the nodejs build found there); install Debian's only when there is none.
if [[ " $* " == *" --test "* || " $* " == *" --bench "* ]] && ! command -v npm >/dev/null; then
  want+=(nodejs npm)
fi
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Node packages used as test oracles, pinned by the lock file.
if [[ " $* " == *" --test "* || " $* " == *" --bench "* ]]; then
  here=$(cd "$(dirname "$0")/.." && pwd)
  if [ -f "$here/tools/oracles/package-lock.json" ] && [ ! -d "$here/tools/oracles/node_modules" ]; then
    (cd "$here/tools/oracles" && npm ci --silent --no-audit --no-fund >/dev/null)
  fi
fi
