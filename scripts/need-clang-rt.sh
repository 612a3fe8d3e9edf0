#!/bin/sh
# need-clang-rt.sh CXX -- PROGRAM [ARGS...]
# Runs PROGRAM when CXX links a libFuzzer target with the address and
# undefined-behaviour sanitizers, as bin2ram_fuzz is linked. Debian's clang
# has those runtimes in a package of their own, which
# `apt install --no-install-recommends clang` leaves out: the test is then
# skipped as a missing tool ([clang-rt] of tests/tools.txt), or fails under
# CI=true. A link that fails for another reason fails, with the linker's
# messages.
here=$(dirname "$0")
cxx=$1
shift
[ "${1:-}" = "--" ] && shift
probe=$(mktemp -d)
printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' >"$probe/probe.cpp"
if "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >"$probe/log" 2>&1; then
    rm -f "$probe/probe.cpp" "$probe/probe" "$probe/log"
    rmdir "$probe"
    exec "$@"
fi
if ! grep -q 'libclang_rt' "$probe/log"; then
    cat "$probe/log"
    rm -f "$probe/probe.cpp" "$probe/probe" "$probe/log"
    rmdir "$probe"
    echo "FAIL: $cxx cannot link a fuzz target"
    exit 1
fi
rm -f "$probe/probe.cpp" "$probe/probe" "$probe/log"
rmdir "$probe"
exec python3 "$here/skip.py" missing "[clang-rt]"
