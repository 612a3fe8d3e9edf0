#!/bin/sh
# make-deb.sh SOURCE_DIR BUILD_DIR OUT_DIR
# Builds the Debian package in BUILD_DIR, a build of its own that links
# against the shared C and C++ libraries (a static program is refused by
# Debian's policy and lintian), and copies bin2ram_VERSION_ARCH.deb to OUT_DIR.
# The folders may be relative to the current one; the path printed at the end
# is OUT_DIR as given, so it names the file from where make was run.
set -eu
src=$1 dir=$2 out=$3

# The tools beyond the compiler, before anything is built: dpkg-buildflags
# for the hardening flags, dpkg-shlibdeps and file for CPack's Depends.
sh "$src/scripts/tools.sh" require "make deb" dpkg-buildflags dpkg-shlibdeps file || exit 1

# Debian's hardening flags (stack protector, fortified calls, read-only
# relocations bound at start, PIE); the optimisation stays the Release
# build's. They are asked for in the source folder, as dpkg-buildpackage
# does: their -ffile-prefix-map, where dpkg-buildflags gives one, names the
# current folder as the one that cmake/packaging.cmake maps for the .deb.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { (cd "$src" && dpkg-buildflags --get "$1"); }
cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS)"
ldflags=$(flags LDFLAGS)
sh "$src/scripts/variant-build.sh" "$src" "$dir" deb \
    "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
mkdir -p "$out"
out_abs=$(cd "$out" && pwd)
cd "$dir"
rm -f ./*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
deb=$(ls ./*.deb)
cp "$deb" "$out_abs/"
echo "deb: wrote $out/$(basename "$deb")"
