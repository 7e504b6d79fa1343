# Sourced by tools/dev.sh and tools/windows.sh: installing what is missing and building a tree.

# The Debian packages the Linux build, its tests and tools need.
linux_packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev python3-pytest
                qt6-base-dev fonts-noto-cjk clang libclang-rt-dev socat xvfb xauth
                libmodbus-dev mbpoll python3-pymodbus python3-serial-asyncio)

# "sudo" unless this runs as root.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the packages of the list that are not installed yet (nothing to do: no apt at all).
install_missing() {  # install_missing <package>...
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

setup() { install_missing "${linux_packages[@]}"; }

build() {  # build <dir> [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
