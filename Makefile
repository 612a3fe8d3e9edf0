# Thin driver over CMake, so that `make demo` and `make test` are all a
# newcomer needs. Plain CMake works just as well; see README.md.
BUILD      ?= build
CMAKE      ?= cmake
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

.PHONY: all configure demo test bench clean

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

clean:
	rm -rf $(BUILD)
