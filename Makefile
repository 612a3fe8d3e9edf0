# Thin driver over CMake, so that `make demo` and `make test` are all a
# newcomer needs. Plain CMake works just as well; see README.md.
# `make help` lists the targets.
BUILD       ?= build
WIN32_BUILD ?= build-win32
CMAKE       ?= cmake
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS  ?=
PREFIX      ?= /usr/local
DESTDIR     ?=
# Empty: 60 seconds in `make test`, 600 in `make fuzz`.
FUZZ_SECONDS ?=

.PHONY: all configure demo test install deb win32 bench lint fuzz clean help

all: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS)

configure:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBIN2RAM_WERROR=ON $(CMAKE_ARGS)

# The converter's own success status is 1. BUILD may be relative or absolute:
# a path with a slash in it runs as it stands.
demo: all
	@$(BUILD)/bin2ram examples/demo.bin $(BUILD)/demo.vhd; status=$$?; \
	if [ $$status -ne 1 ]; then echo "demo: bin2ram exited with $$status" >&2; exit 1; fi; \
	echo "demo: wrote $(BUILD)/demo.vhd"

test: all
	BIN2RAM_FUZZ_SECONDS=$(or $(FUZZ_SECONDS),60) sh scripts/run-tests.sh $(BUILD) $(JOBS)

# The build runs as the owner of the tree, also under sudo, and the list of
# installed files is handed to that owner, so that root leaves nothing in
# BUILD that its owner cannot rewrite; cmake --install reads DESTDIR from the
# environment.
install:
	@sh scripts/build-as-owner.sh $(BUILD) $(MAKE) all
	DESTDIR="$(DESTDIR)" $(CMAKE) --install $(BUILD) --prefix "$(PREFIX)"
	@if [ "$$(id -u)" = 0 ]; then chown --reference=$(BUILD) $(BUILD)/install_manifest.txt; fi

# The Debian package, from a dynamically linked build of its own. It and the
# zip carry the time of the last commit (cmake/cpack_project.cmake).
deb:
	BIN2RAM_VARIANT_JOBS=$(JOBS) sh scripts/make-deb.sh $(CURDIR) $(BUILD)/deb $(BUILD)

# The 32-bit Windows console program, cross built with MinGW, and its zip.
win32:
	BIN2RAM_VARIANT_JOBS=$(JOBS) sh scripts/make-win32.sh $(CURDIR) $(WIN32_BUILD) -DBIN2RAM_WERROR=ON

# Speed and memory next to cat, cp and srec_cat; prints a table, times no test.
bench: all
	bash bench/run.sh $(BUILD)/bin2ram

# Static analysis: clang-tidy (.clang-tidy) and cppcheck; see scripts/lint.sh.
lint: configure
	sh scripts/lint.sh $(BUILD)

FUZZ_BUILD = $(BUILD)/fuzz
fuzz:
	sh scripts/variant-build.sh $(CURDIR) $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ \
	    -DBIN2RAM_FUZZ=ON -DBIN2RAM_WERROR=ON -DBUILD_TESTING=OFF
	sh fuzz/run-fuzz.sh $(FUZZ_BUILD)/fuzz/bin2ram_fuzz $(or $(FUZZ_SECONDS),600) \
	    $(FUZZ_BUILD)/fuzz-run $(CURDIR)/fuzz/corpus

# The variants (sanitize, fuzz, memcheck, deb, win32 under Wine, aarch64 and
# s390x under qemu-user) live inside BUILD, so these two folders are all the
# Makefile makes.
clean:
	rm -rf $(BUILD) $(WIN32_BUILD)

help:
	@echo "make, make all  build $(BUILD)/bin2ram (Release, warnings are errors)"
	@echo "make configure  run CMake's configure step in $(BUILD) (CMAKE_ARGS=... adds options)"
	@echo "make demo       build, then convert examples/demo.bin into $(BUILD)/demo.vhd"
	@echo "make test       build and run every test; lists skipped tests (FUZZ_SECONDS=N, default 60)"
	@echo "make install    install program, man page, licence under PREFIX=$(PREFIX) (DESTDIR honoured)"
	@echo "make deb        the Debian package $(BUILD)/bin2ram_VERSION_ARCH.deb"
	@echo "make win32      the 32-bit Windows program and zip in $(WIN32_BUILD)/ (needs MinGW)"
	@echo "make bench      time the program against cat, cp and srec_cat"
	@echo "make lint       clang-tidy and cppcheck over the code"
	@echo "make fuzz       fuzz the reader and writer (FUZZ_SECONDS=N, default 600)"
	@echo "make clean      remove $(BUILD)/ and $(WIN32_BUILD)/"
	@echo "make help       this list"
	@echo "Variables: BUILD=DIR (default build), JOBS=N (default: all CPUs), PREFIX, DESTDIR."
