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
# No "Entering directory" lines, from this make's own calls nor from the
# makes that CMake's build runs (they read MAKEFLAGS from the environment).
MAKEFLAGS += --no-print-directory
# $(call q,TEXT): TEXT as one word for the shell, whatever it holds (a space,
# a quote): in single quotes, each ' written as '\''.
q = '$(subst ','\'',$(1))'

.PHONY: all configure demo test install uninstall deb win32 bench lint fuzz clean help

# `make` configures only when BUILD has no cache yet, or was last configured
# by another line than this one (a new CMAKE_ARGS, another CMAKE), as
# recorded in $(CONFIGURED), or before the presets changed (the options are
# the release preset's, CMakePresets.json, which CMake does not watch);
# every other reason is CMake's own to find, and
# `cmake --build` configures again when a file that configure read, such as
# a CMakeLists.txt, has changed. So a `make` with nothing to do does nothing.
# The record goes before configure runs and comes back only after it
# succeeds, so that a failed or stopped configure is run again. `make test`
# also configures when the last configure left the tests out, for want of
# GoogleTest or Python then: they may have been installed since.
CONFIGURE  = $(CMAKE) -S . --preset release -B $(call q,$(BUILD))$(if $(CMAKE_ARGS), $(CMAKE_ARGS))
CONFIGURED = $(BUILD)/make-configure.txt
HAS_TESTS  = $(if $(filter test,$(MAKECMDGOALS)),[ -f $(call q,$(BUILD)/tests/CTestTestfile.cmake) ] &&)

all:
	@[ -f $(call q,$(BUILD)/CMakeCache.txt) ] && $(HAS_TESTS) \
	    [ "$$(cat $(call q,$(CONFIGURED)) 2>/dev/null)" = $(call q,$(CONFIGURE)) ] && \
	    [ ! CMakePresets.json -nt $(call q,$(CONFIGURED)) ] || $(MAKE) configure
	$(CMAKE) --build $(call q,$(BUILD)) -j $(JOBS)

configure:
	@rm -f $(call q,$(CONFIGURED))
	$(CONFIGURE)
	@printf '%s\n' $(call q,$(CONFIGURE)) >$(call q,$(CONFIGURED))

# The converter's own success status is 1. BUILD may be relative or absolute:
# a path with a slash in it runs as it stands.
demo: all
	@$(call q,$(BUILD)/bin2ram) examples/demo.bin $(call q,$(BUILD)/demo.vhd); status=$$?; \
	if [ $$status -ne 1 ]; then echo "demo: bin2ram exited with $$status" >&2; exit 1; fi; \
	echo "demo: wrote $(BUILD)/demo.vhd"

test: all
	BIN2RAM_FUZZ_SECONDS=$(or $(FUZZ_SECONDS),60) BIN2RAM_VARIANT_JOBS=$(JOBS) \
	    sh scripts/run-tests.sh $(call q,$(BUILD)) $(JOBS)

# The build runs as the owner of the tree, also under sudo, and the list of
# installed files is handed to that owner, so that root leaves nothing in
# BUILD that its owner cannot rewrite; cmake --install reads DESTDIR from the
# environment. It builds the program alone, all that it installs. The
# folders it makes are 0755 whatever the caller's umask (files get their
# modes from install() itself).
install:
	@sh scripts/build-as-owner.sh $(call q,$(BUILD)) $(MAKE) configure
	@sh scripts/build-as-owner.sh $(call q,$(BUILD)) $(CMAKE) --build $(call q,$(BUILD)) -j $(JOBS) --target bin2ram
	umask 022 && DESTDIR="$$BIN2RAM_DESTDIR" $(CMAKE) --install $(call q,$(BUILD)) --prefix "$$BIN2RAM_PREFIX"
	@if [ "$$(id -u)" = 0 ]; then chown --reference=$(call q,$(BUILD)) $(call q,$(BUILD)/install_manifest.txt); fi

# Undoes make install with the same PREFIX and DESTDIR, from the record that
# install left under PREFIX (cmake/uninstall.cmake); it needs no build and
# writes nothing in the tree.
uninstall:
	$(CMAKE) -DPREFIX="$$BIN2RAM_PREFIX" -DDESTDIR="$$BIN2RAM_DESTDIR" -P cmake/uninstall.cmake

# PREFIX and DESTDIR reach the shell through the environment, whatever they
# hold: a newline in a recipe line would split it into two commands, before
# cmake could refuse the name as it refuses a ';'.
install uninstall: export BIN2RAM_PREFIX = $(PREFIX)
install uninstall: export BIN2RAM_DESTDIR = $(DESTDIR)

# The Debian package, from a dynamically linked build of its own. It and the
# zip carry the time of the last commit (scripts/source-date-epoch.sh).
deb:
	BIN2RAM_VARIANT_JOBS=$(JOBS) sh scripts/make-deb.sh $(call q,$(CURDIR)) $(call q,$(BUILD)/deb) $(call q,$(BUILD))

# The 32-bit Windows console program, cross built with MinGW, and its zip.
win32:
	BIN2RAM_VARIANT_JOBS=$(JOBS) sh scripts/make-win32.sh $(call q,$(CURDIR)) $(call q,$(WIN32_BUILD))

# Speed and memory next to cat, cp and srec_cat; prints a table, times no test.
bench: all
	bash bench/run.sh $(call q,$(BUILD)/bin2ram)

# Static analysis: clang-tidy (.clang-tidy) and cppcheck; see scripts/lint.sh.
lint: configure
	sh scripts/lint.sh $(call q,$(BUILD))

FUZZ_BUILD = $(BUILD)/fuzz
fuzz:
	BIN2RAM_VARIANT_JOBS=$(JOBS) sh scripts/variant-build.sh $(call q,$(CURDIR)) $(call q,$(FUZZ_BUILD)) fuzz
	sh fuzz/run-fuzz.sh $(call q,$(FUZZ_BUILD)/fuzz/bin2ram_fuzz) $(or $(FUZZ_SECONDS),600) \
	    $(call q,$(FUZZ_BUILD)/fuzz-run) $(call q,$(CURDIR)/fuzz/corpus)

# The variants (sanitize, fuzz, memcheck, deb, win32 under Wine, aarch64 and
# s390x under qemu-user) live inside BUILD, so these two folders are all the
# Makefile makes.
clean:
	rm -rf $(call q,$(BUILD)) $(call q,$(WIN32_BUILD))

help:
	@echo "make, make all  build $(BUILD)/bin2ram (Release, warnings are errors)"
	@echo "make configure  run CMake's configure step in $(BUILD) (CMAKE_ARGS=... adds options)"
	@echo "make demo       build, then convert examples/demo.bin into $(BUILD)/demo.vhd"
	@echo "make test       build and run every test; lists skipped tests (FUZZ_SECONDS=N, default 60)"
	@echo "make install    install program, man page, licence under PREFIX=$(PREFIX) (DESTDIR honoured)"
	@echo "make uninstall  remove what make install put under the same PREFIX and DESTDIR"
	@echo "make deb        the Debian package $(BUILD)/bin2ram_VERSION_ARCH.deb"
	@echo "make win32      the 32-bit Windows program and zip in $(WIN32_BUILD)/ (needs MinGW)"
	@echo "make bench      time the program against cat, cp and srec_cat"
	@echo "make lint       clang-tidy and cppcheck over the code"
	@echo "make fuzz       fuzz the reader and writer (FUZZ_SECONDS=N, default 600)"
	@echo "make clean      remove $(BUILD)/ and $(WIN32_BUILD)/"
	@echo "make help       this list"
	@echo "Variables: BUILD=DIR (default build), JOBS=N (default: all CPUs), PREFIX, DESTDIR."
