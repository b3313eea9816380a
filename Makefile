# zolsim: `make demo` runs the main example, `make test` the whole suite.
# Run as root on a fresh Debian machine, both install what is missing first.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

PACKAGES := g++ cmake ninja-build pkg-config \
	libgtest-dev libgmock-dev libbenchmark-dev \
	libyaml-cpp-dev libfftw3-dev libcli11-dev nlohmann-json3-dev octave \
	slurmctld slurmd slurm-client munge \
	libcpp-httplib-dev chromium nodejs
FUZZ_PACKAGES := clang

.PHONY: all deps build browser-deps test demo bench fuzz clean

all: build

deps:
	@scripts/install-packages $(PACKAGES)

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

# playwright-core for the browser tests, from the lock file.
# npm comes with some builds of nodejs; Debian's is a package of its own.
browser-deps: deps
	@command -v npm >/dev/null || scripts/install-packages npm
	@mkdir -p $(BUILD_DIR)/browser
	@cp tests/browser/package.json tests/browser/package-lock.json $(BUILD_DIR)/browser/
	cd $(BUILD_DIR)/browser && npm ci --no-audit --no-fund --loglevel=error

test: build browser-deps
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

DEMO_OUT ?= $(BUILD_DIR)/demo

# The catalogue, then the error-rate example whose rates are known exactly.
demo: build
	$(BUILD_DIR)/bin/zolsim blocks
	@echo
	$(BUILD_DIR)/bin/zolsim run examples/bpsk-awgn.yaml --out $(DEMO_OUT)
	@echo
	@echo "summary table: $(DEMO_OUT)/BER1.csv (and .json); plot: $(DEMO_OUT)/BER1.svg"

bench: build
	@for b in $(BUILD_DIR)/bin/*Bench; do echo "== $$b"; $$b; done

# Fuzz the text data file parser and the binary file reader with libFuzzer
# (clang, address and undefined-behaviour sanitizers); not part of `test`.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-packages $(FUZZ_PACKAGES) cmake ninja-build
	cmake -S fuzz -B $(FUZZ_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DFUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_DIR) --target fuzz-run

clean:
	rm -rf $(BUILD_DIR)
