# Debian packages the build, tests, fuzzing and benchmarks need.
ZYR_PACKAGES=(
  cmake ninja-build ccache g++ clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libssl-dev
  pkg-config libeigen3-dev libbullet-dev librecast-dev libsquish-dev libstb-dev libpng-dev libpixman-1-dev
  libfreetype-dev fonts-dejavu-core liblitehtml-dev
  libboost-graph-dev libcereal-dev libimath-dev
)

zyr_install_deps() {
  local missing=()
  for pkg in "${ZYR_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
  fi
}
