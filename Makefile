# Vantorel: `make test` builds everything and runs every test; `make run`
# starts Kelbrook. Both install the Debian packages the project needs first.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps configure build test bench clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

bench: build
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD)
