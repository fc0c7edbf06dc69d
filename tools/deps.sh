# Sourced by ./run and ./test: makes sure Debian's packages for the build are installed.
# As root it installs what is missing with apt-get; otherwise it prints the line to run.

mirvo_build_packages="cmake g++ make ninja-build pkg-config libsdl2-dev libdbus-1-dev libpng-dev console-setup-linux libgtest-dev libgmock-dev googletest libbenchmark-dev"

mirvo_need_packages() {
  # One dpkg-query for all of them; a package it does not know prints nothing and makes it
  # exit 1, which under the callers' `set -e -o pipefail` would end them without a word.
  local installed
  installed=" $({ dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null || true; } |
    awk '/ install ok installed$/ {printf "%s ", $1}') "
  local missing=()
  local p
  for p in "$@"; do
    [[ "$installed" == *" $p "* ]] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing Debian packages: ${missing[*]}" >&2
    if [ -z "${mirvo_apt_updated:-}" ]; then
      apt-get update -qq >&2 || return 1
      mirvo_apt_updated=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 || return 1
  else
    echo "Mirvo needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# [SECTION] The browser build: Debian's Emscripten. Its tools need Debian's acorn, which a
# node that is not Debian's does not find by itself.
mirvo_web_packages="emscripten python3"

# Builds the page into $1/build/web/site.
mirvo_web_build() {
  local here="$1"
  export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
  # Emscripten builds its system libraries once into its cache, which must be writable.
  if [ -z "${EM_CACHE:-}" ] && [ ! -w /usr/share/emscripten/cache ]; then
    export EM_CACHE="$here/build/emscripten-cache"
  fi
  if [ ! -f "$here/build/web/CMakeCache.txt" ]; then
    (cd "$here" && cmake --preset web >/dev/null) || return 1
  fi
  cmake --build "$here/build/web" --target mirvo_site -j"${mirvo_jobs:-6}"
}

# The generator for a new build folder: Ninja when it is installed (its check of a build
# that is up to date takes a few milliseconds), else make. A folder already configured
# keeps the generator it has.
mirvo_generator_args() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    echo "-G Ninja"
  fi
}
