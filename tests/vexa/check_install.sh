#!/bin/sh
# Installs the build into a private prefix, builds the example against the installed package
# (pkg-config and CMake's find_package) and runs it on a virtual board: the installed libVexa
# must find the installed board library beside itself.
# usage: check_install.sh <build dir> <source dir> <vexa-sim> [C flags the build was made with]
set -eu
build=$1
src=$2
sim=$3
cflags=${4:-}
tmp=$(mktemp -d /tmp/vexa-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

libdir=$(dirname "$(find "$prefix" -name libVexa.so -print -quit)")
for f in "$libdir/libVexa.so" "$prefix/include/vexa.h" \
         "$libdir/pkgconfig/vexa.pc" "$libdir/cmake/Vexa/VexaConfig.cmake"; do
  [ -e "$f" ] || { echo "not installed: $f"; exit 1; }
done
# The eleven board libraries beside libVexa.
for board in VX20Mst VX20Pcc K3VXMst64 VX20eMst K3VXMst K1EVXMst K2VXMst MVXMst VXMst02 BxVMst VXPcc; do
  [ -e "$libdir/lib$board.so" ] || { echo "not installed: $libdir/lib$board.so"; exit 1; }
done

# The README's build with pkg-config (no ldconfig, no LD_LIBRARY_PATH).
PKG_CONFIG_PATH=$libdir/pkgconfig
export PKG_CONFIG_PATH
cc $cflags -o "$tmp/example_pc" "$src/examples/dio_example.c" $(pkg-config --cflags --libs vexa)

# And with the CMake package.
mkdir "$tmp/cm"
cat > "$tmp/cm/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(example C)
find_package(Vexa 3.5 REQUIRED)
add_executable(example_cm "$src/examples/dio_example.c")
target_link_libraries(example_cm PRIVATE Vexa::Vexa)
CMAKE
cmake -S "$tmp/cm" -B "$tmp/cm/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="$cflags" >/dev/null
cmake --build "$tmp/cm/build" >/dev/null

for example in "$tmp/example_pc" "$tmp/cm/build/example_cm"; do
  run=$(mktemp -d "$tmp/run-XXXXXX")
  mkdir -m 0700 "$run/rt"
  cp "$prefix/share/vexa/examples/config/"* "$run/"
  VEXA_RUNTIME_DIR=$run/rt "$sim" device create VX20Drv0 VX20Mst 0 >/dev/null
  (cd "$run" && VEXA_RUNTIME_DIR=$run/rt "$example") >/dev/null || { echo "$example failed"; exit 1; }
  grep -q "Board(1)-VX20Mst(1) DLL Func: Load: OK" "$run/VexaLog_0000.log" ||
    { echo "$example: the installed board library was not loaded"; cat "$run/VexaLog_0000.log"; exit 1; }
done
echo "install, both example builds and their runs: ok"
