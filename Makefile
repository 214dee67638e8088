# Vantorel: `make test` builds everything and runs every test; `make run`
# starts Kelbrook. Both install the Debian packages the project needs first.
# `make tsan` builds the suite under ThreadSanitizer in a build of its own
# and runs it (not part of `make test`; see docs/sanitizers.md).
BUILD ?= build
JOBS  ?= $(shell nproc)
# ctest's slots: a test on a desktop of its own takes one, the others two
# (docs/build.md): at most three CPU-bound tests per pair of cores, or
# display tests in their place.
TEST_JOBS ?= $(shell echo $$((3 * $(JOBS))))
# Extra cache settings for the configure step (CI: -DVANTOREL_WERROR=ON).
CMAKE_ARGS ?=
TSAN_BUILD ?= build-tsan
TSAN_JOBS  ?= 2

.PHONY: all deps configure build test bench run clean tsan

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DVANTOREL_JOBS=$(JOBS) $(CMAKE_ARGS)

# The fuzz targets (clang, a build of their own) come after the rest, so the
# two builds never run their compiles side by side.
build: configure
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(BUILD) -j $(JOBS) --target vantorel_fuzzers

test: build
	cd $(BUILD) && ctest -j $(TEST_JOBS) --output-on-failure

# The suite under ThreadSanitizer. Qt and cpp-httplib are not built with
# it: tests/sanitizers/tsan.supp keeps what it cannot see inside them out
# of the reports, and nothing else.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DVANTOREL_SANITIZE=thread -DVANTOREL_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(TSAN_JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/sanitizers/tsan.supp \
	  second_deadlock_stack=1 history_size=4 $(TSAN_OPTIONS)" \
	  ctest -j $(TSAN_JOBS) --timeout 600 --output-on-failure $(CTEST_ARGS)

# Starts Kelbrook with the default installation (~/.local/share/vantorel/,
# made on the first start); ARGS=--headless runs it without windows.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target Kelbrook
	$(BUILD)/bin/Kelbrook $(ARGS)

# Every benchmark program (build/bench also holds CMake's folders); all
# run, and the target fails if any of them did.
bench: build
	@failed=0; for b in $(BUILD)/bench/*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	  "$$b" || { echo "$$b failed: status $$?"; failed=1; }; \
	done; exit $$failed

clean:
	rm -rf $(BUILD)
