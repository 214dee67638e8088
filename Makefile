# Vantorel: `make test` builds everything and runs every test; `make run`
# starts Kelbrook. Both install the Debian packages the project needs first.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps configure build test bench run clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

# Starts Kelbrook with the default installation (~/.local/share/vantorel/,
# made on the first start); ARGS=--headless runs it without windows.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target Kelbrook
	$(BUILD)/bin/Kelbrook $(ARGS)

bench: build
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD)
