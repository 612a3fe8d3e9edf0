#!/bin/sh
# check-targets.sh SOURCE_DIR WORK_DIR CASE
# The make targets as a user types them, with the default BUILD, in a copy of
# the tree in a folder whose path holds a space and a quote:
#   tools    without dpkg-buildflags, dpkg-shlibdeps, dpkg-gencontrol or
#            dpkg-deb, `make deb` says in one line which command is missing
#            and which Debian package holds it, and fails before it builds
#            anything
#   targets  `make demo`, `make install PREFIX=...` and `make deb` each write
#            exactly the paths they print, the ones README.md names, and
#            `make clean` removes what they made; `make install` under
#            umask 077 makes its folders 0755 and its files 0644 (the
#            program 0755) and installs the files doc/install.md lists
#   uninstall  `make install DESTDIR=...` under umask 077 before any build
#            builds the program alone; after `make clean`, `make uninstall`
#            with the same DESTDIR leaves that folder as it was before the
#            install, the user's own file in it byte for byte, and an
#            install under another PREFIX whole; there, a file the user
#            changed since the install stays; a PREFIX the install made
#            goes with it; a record that names a file by ".." is refused
#   root     root's `make install` before any build, in a tree owned by
#            someone else, leaves nothing in build/ that its owner cannot
#            rebuild, install from or remove, and root's `make uninstall`
#            removes it and writes nothing in the tree (skipped unless run
#            as root)
#   nothing-to-do  a second `make` runs no configure step and leaves
#            CMakeCache.txt as it was, but builds; a new CMAKE_ARGS, a
#            changed CMakeLists.txt, `make configure`, a changed
#            CMakePresets.json, and a configure that
#            failed last time each configure; `make test` configures when
#            the tests were left out, and only then
set -eu
src=$1 work=$2/$3 case=$3
fail() { echo "FAIL: $*"; exit 1; }
# As typed at a prompt: nothing from an outer make or from the environment
# sets the Makefile's variables, but for JOBS, which the inner builds take
# from the suite's (make test JOBS=N).
jobs=${BIN2RAM_VARIANT_JOBS:-4}
unset MAKEFLAGS MFLAGS MAKELEVEL BUILD WIN32_BUILD CMAKE JOBS CMAKE_ARGS PREFIX DESTDIR FUZZ_SECONDS
folder="sp ace/it's"
tree=$work/$folder/bin2ram
mkdir -p "$work"
if [ "$case" = root ]; then
    # The owner of the copy must reach it, and the build folder may lie below
    # a private one (a clone in a folder of mktemp -d): the copy goes in
    # folders of its own that anyone may enter.
    reach=$(mktemp -d)
    trap 'rm -rf "$reach"' EXIT
    mkdir -p "$reach/$folder"
    chmod 755 "$reach" "$reach/${folder%%/*}" "$reach/$folder"
    tree=$reach/$folder/bin2ram
fi
sh "$(dirname "$0")/copy-tree.sh" "$src" "$tree"
cd "$tree"

# run COMMAND...: runs it in the tree with its output in $log; the status is
# the command's.
log=$work/make.log
run() {
    echo "\$ $*" >"$log"
    status=0
    "$@" >>"$log" 2>&1 || status=$?
    sed 's/^/  /' "$log" | tail -n 4
    return $status
}
# wrote PREFIX: the path of the last "PREFIX: wrote PATH" line of $log.
wrote() { sed -n "s/^$1: wrote //p" "$log" | tail -n 1; }

case $case in
tools)
    # A PATH that has every command of this one but TOOL.
    for tool in dpkg-buildflags dpkg-shlibdeps dpkg-gencontrol dpkg-deb; do
        bin=$work/path-without-$tool
        mkdir -p "$bin"
        # The PATH's folders, split at its colons alone.
        # shellcheck disable=SC2086
        (IFS=:; for dir in $PATH; do
            # A name already linked from an earlier folder stays, as on the PATH.
            if [ -d "$dir" ]; then ln -s "$dir"/* "$bin"/ 2>/dev/null || true; fi
        done)
        rm -f "$bin/$tool"
        if PATH=$bin run make deb JOBS="$jobs"; then fail "make deb without $tool passed"; fi
        line="make deb: $tool not found; $(sh "$src/scripts/tools.sh" phrase "$tool")"
        grep -qxF "$line" "$log" || fail "make deb without $tool does not say: $line"
        [ ! -e build/deb ] || fail "make deb without $tool built something first"
    done
    echo "ok: make deb names the missing command and its package, and builds nothing"
    ;;
targets)
    run make demo JOBS="$jobs" || fail "make demo failed"
    demo=$(wrote demo)
    [ "$demo" = build/demo.vhd ] || fail "make demo says it wrote '$demo', not build/demo.vhd"
    grep -qF "into $demo" "$src/README.md" || fail "README.md does not name $demo"
    python3 "$src/tests/lib/layout.py" module examples/demo.bin "$demo" | cmp - "$demo" \
        || fail "$demo is not the demo's module"

    # Into a prefix that does not exist yet, so that make install makes
    # every folder of it, under the umask that would keep them private.
    prefix=$work/prefix
    rm -rf "$prefix"
    run sh -c 'umask 077 && exec "$@"' sh make install JOBS="$jobs" PREFIX="$prefix" \
        || fail "make install PREFIX=$prefix failed"
    sed -n 's/^-- \(Installing\|Up-to-date\): //p' "$log" >"$work/installed"
    [ -s "$work/installed" ] || fail "make install printed no installed file"
    while read -r file; do
        [ -e "$file" ] || fail "make install says it installed $file, which is not there"
    done <"$work/installed"
    status=0
    "$prefix/bin/bin2ram" >/dev/null 2>&1 || status=$?
    [ "$status" = 255 ] || fail "$prefix/bin/bin2ram without arguments exited $status, expected 255"
    modes=$(cd "$prefix" && find . \( \( -type d ! -perm 0755 \) -o \( -type f ! -path ./bin/bin2ram ! -perm 0644 \) \
        -o \( -path ./bin/bin2ram ! -perm 0755 \) \) -exec stat -c '%a %n' {} +)
    [ -z "$modes" ] || fail "under umask 077, make install left other modes than 0755 and 0644: $modes"
    # doc/install.md names each installed file, under PREFIX, in backquotes.
    (cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/installed-files"
    q=$(printf '\140')
    sed -n '/^## From source/,/^## /p' "$src/doc/install.md" | grep -Eo "$q(bin|share)/[^$q]*$q" | tr -d "$q" | sort -u \
        | diff "$work/installed-files" - || fail "doc/install.md's list of what make install installs is not what it installs"

    run make deb JOBS="$jobs" || fail "make deb failed"
    deb=$(wrote deb)
    version=$(sed -n 's/^project(bin2ram VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    arch=$(dpkg --print-architecture)
    [ "$deb" = "build/bin2ram_${version}_$arch.deb" ] || fail "make deb says it wrote '$deb'"
    [ -f "$deb" ] || fail "make deb says it wrote $deb, which is not there"
    [ "$(dpkg-deb -f "$deb" Package)" = bin2ram ] || fail "$deb is not the bin2ram package"
    # README.md shows the amd64 name; on another machine only the
    # architecture differs.
    readme_deb=$(sed -n "s|^sudo apt install \./\(build/bin2ram_${version}_\)amd64\.deb\$|\1$arch.deb|p" "$src/README.md")
    [ "$readme_deb" = "$deb" ] || fail "README.md's apt line does not name $deb"

    run make clean || fail "make clean failed"
    [ ! -e build ] || fail "make clean left build/"
    echo "ok: make demo, make install and make deb write the paths they print and README.md names"
    ;;
uninstall)
    # The folder a packager stages in, with a file of the user's where the
    # program goes, and a snapshot of it: names, kinds, modes, bytes.
    dest="$work/st age/it's"
    rm -rf "$work/st age" "$work/other"
    mkdir -p "$dest/usr/local/bin"
    printf 'the user\047s own\n' >"$dest/usr/local/bin/mine"
    cp "$dest/usr/local/bin/mine" "$work/mine.orig"
    snapshot() { (cd "$1" && find . -printf '%y %m %p\n' | sort); }
    snapshot "$dest" >"$work/before"

    run sh -c 'umask 077 && exec "$@"' sh make install JOBS="$jobs" DESTDIR="$dest" \
        || fail "make install DESTDIR=$dest failed"
    [ -x "$dest/usr/local/bin/bin2ram" ] || fail "make install DESTDIR=$dest did not install usr/local/bin/bin2ram"
    # Only the program is built: no other program of the build (a unit-test
    # program) is there. CMake's probes in CMakeFiles are no build.
    built=$(find build -path build/CMakeFiles -prune -o -type f -perm -u+x ! -name '*.sh' -print | sort)
    [ "$built" = build/bin2ram ] || fail "make install built more than the program it installs: $(echo "$built" | tr '\n' ' ')"

    other=$work/other
    run make install JOBS="$jobs" PREFIX="$other" || fail "make install PREFIX=$other failed"
    snapshot "$other" >"$work/other-installed"
    run make clean || fail "make clean failed"
    [ ! -e build ] || fail "make clean left build/"

    run make uninstall DESTDIR="$dest" || fail "make uninstall DESTDIR=$dest after make clean failed"
    snapshot "$dest" | diff "$work/before" - || fail "make uninstall DESTDIR=$dest did not leave $dest as it was before make install"
    cmp "$work/mine.orig" "$dest/usr/local/bin/mine" || fail "make uninstall changed the user's own file"
    snapshot "$other" | diff "$work/other-installed" - || fail "make uninstall DESTDIR=$dest touched the install under $other"

    # A changed file stays where it is, with its folder, the rest goes.
    page=$other/share/man/man1/bin2ram.1
    echo '.\" my own notes' >>"$page"
    cp "$page" "$work/page.changed"
    run make uninstall PREFIX="$other" || fail "make uninstall PREFIX=$other failed"
    cmp "$work/page.changed" "$page" || fail "make uninstall removed or changed $page, which the user had changed"
    left=$(cd "$other" && find . | sort | tr '\n' ' ')
    [ "$left" = ". ./share ./share/man ./share/man/man1 ./share/man/man1/bin2ram.1 " ] \
        || fail "make uninstall PREFIX=$other left $left, not only the changed man page and its folders"
    # A PREFIX that the install made, two folders deep, goes too.
    rm -rf "$work/new"
    run make install JOBS="$jobs" PREFIX="$work/new/deep er" || fail "make install PREFIX=$work/new/deep er failed"
    run make uninstall PREFIX="$work/new/deep er" || fail "make uninstall PREFIX=$work/new/deep er failed"
    [ ! -e "$work/new" ] || fail "make uninstall left $work/new, which make install made: $(find "$work/new" | tr '\n' ' ')"
    # A record that names a file outside PREFIX, by "..", is not one that
    # install wrote: it is refused, and nothing goes, though the file's
    # bytes are those installed.
    rm -rf "$work/forged" "$work/victim"
    run make install JOBS="$jobs" PREFIX="$work/forged" || fail "make install PREFIX=$work/forged failed"
    cp "$work/forged/share/doc/bin2ram/LICENSE" "$work/victim"
    printf 'file %s ../victim\n' "$(sha256sum "$work/victim" | cut -d' ' -f1)" \
        >>"$work/forged/share/bin2ram/install-manifest"
    if run make uninstall PREFIX="$work/forged"; then fail "make uninstall of a record naming ../victim passed"; fi
    [ -f "$work/victim" ] || fail "make uninstall removed $work/victim, named by ../victim in the record"
    [ -x "$work/forged/bin/bin2ram" ] || fail "make uninstall refused the record of $work/forged, yet removed its program"
    if run make uninstall PREFIX="$work/nothing here"; then fail "make uninstall where nothing was installed passed"; fi
    grep -qF "no record of an install of bin2ram" "$log" || fail "make uninstall where nothing was installed does not say so"
    echo "ok: make uninstall removes what make install put, after make clean, and nothing else"
    ;;
root)
    if [ "$(id -u)" != 0 ]; then
        exec python3 "$src/scripts/skip.py" cannot-run "needs root, to run root's make install and make uninstall in a tree owned by someone else"
    fi
    owner=nobody
    uid=$(id -u $owner) gid=$(id -g $owner)
    chown -R "$uid:$gid" "$tree"
    as_owner() { setpriv --reuid="$uid" --regid="$gid" --clear-groups "$@"; }
    as_owner test -w "$tree" || fail "$owner cannot write $tree"
    prefix=$work/prefix
    run make install JOBS="$jobs" PREFIX="$prefix" || fail "root's make install before any build failed"
    [ -x "$prefix/bin/bin2ram" ] || fail "root's make install did not install $prefix/bin/bin2ram"
    others=$(find build ! -user "$uid")
    [ -z "$others" ] || fail "root's make install left files in build/ that $owner does not own: $others"
    run make uninstall PREFIX="$prefix" || fail "root's make uninstall in a tree owned by $owner failed"
    [ -z "$(find "$prefix" ! -type d)" ] || fail "root's make uninstall left files in $prefix: $(find "$prefix" ! -type d)"
    others=$(find . ! -user "$uid")
    [ -z "$others" ] || fail "root's make uninstall left files in the tree that $owner does not own: $others"
    run make install JOBS="$jobs" PREFIX="$prefix" || fail "root's make install after make uninstall failed"
    run as_owner make demo JOBS="$jobs" || fail "$owner's make demo after root's make install failed"
    as_owner mkdir "$tree/prefix"
    run as_owner make install JOBS="$jobs" PREFIX="$tree/prefix" || fail "$owner's make install after root's failed"
    run as_owner make clean || fail "$owner's make clean after root's make install failed"
    [ ! -e build ] || fail "$owner's make clean left build/"
    echo "ok: root's make install built as $owner, the owner of the tree, who can rebuild and clean"
    ;;
nothing-to-do)
    # The program alone (no tests), so that each build is quick.
    args=-DBUILD_TESTING=OFF
    cache=build/CMakeCache.txt
    configured() { grep -q '^-- Configuring done' "$log"; }
    # What `make -n` shows when it would configure: the sub-make's command.
    would_configure() { grep -q "^cmake -S \. --preset release -B 'build'" "$log"; }
    run make JOBS="$jobs" CMAKE_ARGS="$args" || fail "make failed"
    configured || fail "the first make did not configure"
    before=$(stat -c %y "$cache")
    run make JOBS="$jobs" CMAKE_ARGS="$args" || fail "a second make failed"
    ! configured || fail "a second make with nothing to do configured again"
    [ "$(stat -c %y "$cache")" = "$before" ] || fail "a second make rewrote $cache"
    grep -q 'Built target bin2ram' "$log" || fail "a second make did not run the build"

    run make JOBS="$jobs" CMAKE_ARGS="$args -DBIN2RAM_STATIC=OFF" || fail "make with a new CMAKE_ARGS failed"
    configured || fail "make with a new CMAKE_ARGS did not configure"
    grep -qx 'BIN2RAM_STATIC:BOOL=OFF' "$cache" || fail "make CMAKE_ARGS=-DBIN2RAM_STATIC=OFF did not reach $cache"
    args="$args -DBIN2RAM_STATIC=OFF"
    run make JOBS="$jobs" CMAKE_ARGS="$args" || fail "make failed"
    ! configured || fail "a second make with the new CMAKE_ARGS configured again"

    # CMake's own check, at cmake --build, finds a changed CMakeLists.txt.
    touch CMakeLists.txt
    run make JOBS="$jobs" CMAKE_ARGS="$args" || fail "make after a change of CMakeLists.txt failed"
    configured || fail "make after a change of CMakeLists.txt did not configure"
    run make configure CMAKE_ARGS="$args" || fail "make configure failed"
    configured || fail "make configure did not configure"

    # The options are the release preset's, which CMake does not watch: a
    # changed CMakePresets.json configures, and its option reaches the cache.
    sed -i 's/"CMAKE_BUILD_TYPE": "Release"/"CMAKE_BUILD_TYPE": "RelWithDebInfo"/' CMakePresets.json
    run make JOBS="$jobs" CMAKE_ARGS="$args" || fail "make after a change of CMakePresets.json failed"
    configured || fail "make after a change of CMakePresets.json did not configure"
    grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' "$cache" || fail "the changed preset did not reach $cache"
    run make JOBS="$jobs" CMAKE_ARGS="$args" || fail "make failed"
    ! configured || fail "a second make after the change of CMakePresets.json configured again"

    # A configure that fails (here a CMake that cannot run) leaves no
    # record of a good one, and the next make configures.
    if run make JOBS="$jobs" CMAKE_ARGS="$args -DBIN2RAM_STATIC=ON" CMAKE=false; then
        fail "make with a configure that fails passed"
    fi
    run make JOBS="$jobs" CMAKE_ARGS="$args" || fail "make after a failed configure failed"
    configured || fail "make after a failed configure did not configure"

    # With BUILD_TESTING=OFF the tests are left out, as they are without
    # GoogleTest: make test configures first, make alone does not. The
    # tests' folder of a configure that made them (stood in for here) stops
    # that. make -n runs the check and shows the sub-make's commands.
    run make -n test JOBS="$jobs" CMAKE_ARGS="$args" || fail "make -n test failed"
    would_configure || fail "make test where the tests were left out would not configure"
    run make -n JOBS="$jobs" CMAKE_ARGS="$args" || fail "make -n failed"
    ! would_configure || fail "make where the tests were left out would configure"
    mkdir build/tests
    : >build/tests/CTestTestfile.cmake
    run make -n test JOBS="$jobs" CMAKE_ARGS="$args" || fail "make -n test failed"
    ! would_configure || fail "make test with the tests configured would configure again"
    echo "ok: a make with nothing to do configures nothing; new options, CMake's own check and make test do"
    ;;
*)
    fail "unknown case $case"
    ;;
esac
