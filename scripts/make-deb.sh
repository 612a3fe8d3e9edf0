#!/bin/sh
# make-deb.sh SOURCE_DIR BUILD_DIR OUT_DIR
# Builds the Debian package in BUILD_DIR, a build of its own that links
# against the shared C and C++ libraries (a static program is refused by
# Debian's policy and lintian), and copies bin2ram_VERSION_ARCH.deb to OUT_DIR.
# The folders may be relative to the current one; the path printed at the end
# is OUT_DIR as given, so it names the file from where make was run.
set -eu
src=$1 dir=$2 out=$3

# The tools beyond the compiler, before anything is built.
sh "$src/scripts/tools.sh" require "make deb" dpkg-buildflags dpkg-shlibdeps dpkg-gencontrol dpkg-deb || exit 1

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
epoch=$(sh "$src/scripts/source-date-epoch.sh" "$src")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
mkdir -p "$out"
out_abs=$(cd "$out" && pwd)

# The package's tree in debian/bin2ram, as debhelper lays it out, beside the
# control file that configure wrote (cmake/packaging.cmake). Under umask 022
# the folders that the tools make are 0755 whoever builds, install() gives
# every file its mode, and each carries the source's time; dpkg-deb makes
# root their owner.
umask 022
cd "$dir/package"
rm -rf debian/bin2ram debian/substvars debian/files ./*.deb
DESTDIR=$PWD/debian/bin2ram cmake --install .. --prefix /usr --strip >install.log 2>&1 \
    || { cat install.log; exit 1; }
mkdir debian/bin2ram/DEBIAN
# Depends from the libraries the program links against, then the control
# file, with the version of project() and the Installed-Size of the tree.
dpkg-shlibdeps debian/bin2ram/usr/bin/bin2ram
dpkg-gencontrol -v"$version" -l"$src/doc/changelog" -Pdebian/bin2ram
(cd debian/bin2ram && find usr -type f | LC_ALL=C sort | xargs md5sum) >debian/bin2ram/DEBIAN/md5sums
find debian/bin2ram -exec touch -h -d "@$epoch" {} +
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group --build debian/bin2ram . >dpkg-deb.log 2>&1 \
    || { cat dpkg-deb.log; exit 1; }
deb=$(ls ./*.deb)
cp "$deb" "$out_abs/"
echo "deb: wrote $out/$(basename "$deb")"
