# Thin driver over CMake, so that `make demo` and `make test` are all a
# newcomer needs. Plain CMake works just as well; see README.md.
BUILD      ?= build
CMAKE      ?= cmake
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

.PHONY: all configure demo test bench clean win32

all: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS)

configure:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBIN2RAM_WERROR=ON $(CMAKE_ARGS)

# The converter's own success status is 1.
demo: all
	@./$(BUILD)/bin2ram examples/demo.bin $(BUILD)/demo.vhd; status=$$?; \
	if [ $$status -ne 1 ]; then echo "demo: bin2ram exited with $$status" >&2; exit 1; fi; \
	echo "demo: wrote $(BUILD)/demo.vhd"

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Speed and memory next to cat, cp and srec_cat; prints a table, times no test.
bench: all
	bash bench/run.sh $(BUILD)/bin2ram

# The 32-bit Windows console program, cross built with MinGW, and a zip of it
# with the README.
WIN32_BUILD ?= build-win32
win32:
	$(CMAKE) -S . -B $(WIN32_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
		-DCMAKE_BUILD_TYPE=Release -DBIN2RAM_WERROR=ON
	$(CMAKE) --build $(WIN32_BUILD) -j $(JOBS)
	cd $(WIN32_BUILD) && cpack -G ZIP
	@echo "win32: wrote $(WIN32_BUILD)/bin2ram.exe and $(WIN32_BUILD)/bin2ram-win32.zip"

clean:
	rm -rf $(BUILD)

# Static analysis: clang-tidy (.clang-tidy) and cppcheck; see scripts/lint.sh.
# Fuzzing for longer than the minute `make test` gives it:
#   make fuzz FUZZ_SECONDS=3600
.PHONY: lint fuzz
FUZZ_SECONDS ?= 600
FUZZ_BUILD   := $(BUILD)/variant-fuzz

lint: configure
	sh scripts/lint.sh $(BUILD)

fuzz:
	sh scripts/variant-build.sh $(CURDIR) $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ \
	    -DBIN2RAM_FUZZ=ON -DBIN2RAM_WERROR=ON -DBUILD_TESTING=OFF
	sh fuzz/run-fuzz.sh $(FUZZ_BUILD)/fuzz/bin2ram_fuzz $(FUZZ_SECONDS) $(FUZZ_BUILD)/fuzz-run $(CURDIR)/fuzz/corpus
