#!/usr/bin/env python3
"""check-presets.py SOURCE_DIR BUILD_DIR WORK_DIR

Checks that CMakePresets.json and the builds agree, as CMake and CTest
themselves read the presets:
  - every leg of the suite (a test LEG.build in BUILD_DIR), release and debug
    have a configure, a build and a test preset of their name, which
    `cmake --list-presets=all` lists;
  - a leg's configure preset builds in build/LEG, where the suite builds the
    leg inside its own build folder, and release's in build/ itself, so that
    an IDE's build of a preset is the folder the Makefile and the suite use;
  - a leg's test preset runs, from the release build, the tests LEG.* and
    only those, and release's runs every test (CTest picks them, from a
    build folder that holds BUILD_DIR's test names);
  - `make configure`, `make fuzz`, `make win32` and `make deb` configure
    from the preset of their build, in the folder they name, and repeat
    none of its options on the command line (a stub cmake records the
    line and stops the target);
  - README.md's requirements name the CMake that the presets need (so
    make) and the one that CMakeLists.txt needs, and no other.
WORK_DIR is the test's own folder.
"""
import json
import os
import re
import shutil
import subprocess
import sys

KINDS = ("configure", "build", "test")
# The Makefile's targets: the preset each configures from, and its folder
# below BUILD (None: WIN32_BUILD).
TARGETS = {"configure": ("release", ""), "fuzz": ("fuzz", "fuzz"),
           "win32": ("win32", None), "deb": ("deb", "deb")}
# The commands the targets look for before they configure.
STUBBED = ("cmake", "i686-w64-mingw32-g++", "dpkg-buildflags", "dpkg-shlibdeps", "file")

faults = []


def fault(text):
    faults.append(text)
    print("FAIL: " + text)


def run(args, cwd, env=None):
    return subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          universal_newlines=True)


def listed_presets(source):
    """The names `cmake --list-presets=all` gives, by kind."""
    listed = run(["cmake", "--list-presets=all"], source)
    if listed.returncode != 0:
        fault("cmake --list-presets=all failed:\n" + listed.stdout)
        return {kind: set() for kind in KINDS}
    names = {kind: set() for kind in KINDS}
    kind = None
    for line in listed.stdout.splitlines():
        heading = re.match(r"Available (\w+) presets:", line)
        if heading:
            kind = heading.group(1)
        elif kind in names and re.match(r'\s+"', line):
            names[kind].add(line.split('"')[1])
    return names


def fake_source(work, source, tests):
    """A source folder with the tree's presets, whose configure only says
    where it builds and stops; its build/ holds the test names TESTS."""
    fake = os.path.join(work, "fake source")
    shutil.rmtree(fake, ignore_errors=True)
    os.makedirs(os.path.join(fake, "build"))
    shutil.copy(os.path.join(source, "CMakePresets.json"), fake)
    with open(os.path.join(fake, "CMakeLists.txt"), "w") as out:
        # Stopped before project(), so that no toolchain file is read.
        out.write("cmake_minimum_required(VERSION 3.16)\n"
                  'file(WRITE "${CMAKE_CURRENT_LIST_DIR}/binary-dir.txt" "${CMAKE_BINARY_DIR}")\n'
                  'message(FATAL_ERROR "stopped")\n'
                  "project(fake NONE)\n")
    with open(os.path.join(fake, "build", "CTestTestfile.cmake"), "w") as out:
        for name in tests:
            out.write("add_test([=[%s]=] true)\n" % name)
    return fake


def configure_preset(fake, name):
    """The binary folder and the cache variables of preset NAME, as cmake
    resolves them."""
    where = os.path.join(fake, "binary-dir.txt")
    if os.path.exists(where):
        os.remove(where)
    said = run(["cmake", "--preset", name], fake).stdout
    folder = open(where).read() if os.path.exists(where) else None
    variables = set(re.findall(r"^  (\w+)(?::\w+)?=", said.split("Preset CMake variables:")[-1]
                               .split("\n\n\n")[0], re.M))
    return folder, variables, said


def required_versions(source):
    """README.md's requirements against the presets' and CMakeLists.txt's
    minimum CMake."""
    with open(os.path.join(source, "CMakePresets.json")) as f:
        least = json.load(f).get("cmakeMinimumRequired", {})
    presets = "%s.%s" % (least.get("major"), least.get("minor"))
    with open(os.path.join(source, "CMakeLists.txt")) as f:
        plain = re.search(r"cmake_minimum_required\(VERSION (\d+\.\d+)", f.read()).group(1)
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        part = re.search(r"^## Requirements\n(.*?)^```", f.read(), re.M | re.S)
    named = set(re.findall(r"\b3\.\d+\b", part.group(1))) if part else set()
    if named != {presets, plain}:
        fault("README.md's requirements name CMake %s; the presets need %s, CMakeLists.txt %s"
              % (", ".join(sorted(named)) or "nothing", presets, plain))


def main():
    source, build, work = (os.path.abspath(a) for a in sys.argv[1:4])
    os.makedirs(work, exist_ok=True)
    listing = run(["ctest", "-N"], build)
    tests = re.findall(r"^\s*Test\s+#\d+: (\S+)$", listing.stdout, re.M)
    legs = sorted({t[:-len(".build")] for t in tests if t.endswith(".build")})
    if not legs:
        fault("ctest -N in %s lists no LEG.build test" % build)

    names = listed_presets(source)
    for name in legs + ["release", "debug"]:
        for kind in KINDS:
            if name not in names[kind]:
                fault("no %s preset %s in cmake --list-presets=all" % (kind, name))

    fake = fake_source(work, source, tests)
    variables = {}
    for name in sorted(names["configure"]):
        folder, variables[name], said = configure_preset(fake, name)
        wanted = os.path.join(fake, "build") if name == "release" else os.path.join(fake, "build", name)
        if name in legs + ["release"] and folder != wanted:
            fault("configure preset %s builds in %s, not in %s:\n%s" % (name, folder, wanted, said))

    for name in legs + ["release"]:
        if name not in names["test"]:
            continue
        picked = run(["ctest", "--preset", name, "-N"], fake)
        chosen = set(re.findall(r"^\s*Test\s+#\d+: (\S+)$", picked.stdout, re.M))
        wanted = set(tests) if name == "release" else {t for t in tests if t.startswith(name + ".")}
        if picked.returncode != 0 or chosen != wanted:
            extra, missing = sorted(chosen - wanted), sorted(wanted - chosen)
            fault("test preset %s picks %d tests, %s of them not its own, and leaves out %d of its own%s\n%s"
                  % (name, len(chosen), len(extra), len(missing),
                     " (%s)" % ", ".join((extra + missing)[:3]) if extra or missing else "",
                     picked.stdout if picked.returncode else ""))

    # The Makefile's targets against a stub cmake, in folders of the test's own.
    stubs = os.path.join(work, "stubs")
    log = os.path.join(work, "cmake-lines")
    shutil.rmtree(stubs, ignore_errors=True)
    os.makedirs(stubs)
    for command in STUBBED:
        with open(os.path.join(stubs, command), "w") as out:
            out.write("#!/bin/sh\n")
            if command == "cmake":
                out.write('for a; do printf "%s\\n" "$a"; done >"$BIN2RAM_STUB_LOG"\nexit 1\n')
        os.chmod(os.path.join(stubs, command), 0o755)
    env = {k: v for k, v in os.environ.items()
           if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "CMAKE", "CMAKE_ARGS")}
    env["PATH"] = stubs + os.pathsep + env.get("PATH", "")
    env["BIN2RAM_STUB_LOG"] = log
    build_dir = os.path.join(work, "b uild's")
    win32_dir = os.path.join(work, "w in32's")
    for target, (preset, below) in sorted(TARGETS.items()):
        if os.path.exists(log):
            os.remove(log)
        made = run(["make", target, "BUILD=" + build_dir, "WIN32_BUILD=" + win32_dir, "JOBS=1"], source, env)
        if not os.path.exists(log):
            fault("make %s ran no cmake:\n%s" % (target, made.stdout))
            continue
        args = open(log).read().split("\n")[:-1]
        given = dict(zip(args, args[1:]))
        folder = win32_dir if below is None else os.path.join(build_dir, below).rstrip(os.sep)
        if given.get("--preset") != preset:
            fault("make %s configures from preset %s, not %s: %s" % (target, given.get("--preset"), preset, args))
        if os.path.normpath(os.path.join(source, given.get("-B", ""))) != folder:
            fault("make %s configures in %s, not %s" % (target, given.get("-B"), folder))
        restated = sorted(v for v in (re.match(r"-D(\w+)", a) for a in args)
                          if v and v.group(1) in variables.get(preset, ()))
        for option in restated:
            fault("make %s states -D%s, which the preset %s sets" % (target, option.group(1), preset))

    required_versions(source)

    if faults:
        sys.exit(1)
    print("presets: %d legs, each with its presets, and %d targets of the Makefile agree"
          % (len(legs), len(TARGETS)))


main()
