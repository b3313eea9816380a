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

.PHONY: all deps build program browser-deps test demo bench fuzz sanitize \
	install clean bench-gnuradio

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
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS); \
	status=$$?; scripts/skipped-tests $(BUILD_DIR); exit $$status

DEMO_OUT ?= $(BUILD_DIR)/demo

# zolsim and what it loads, without the tests and benchmarks.
program: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zolsim

# The catalogue, then the BPSK error-rate curve over AWGN beside its theory.
demo: program
	$(BUILD_DIR)/bin/zolsim blocks
	@echo
	$(BUILD_DIR)/bin/zolsim run examples/bpsk-awgn.yaml --out $(DEMO_OUT)
	@echo
	@echo "summary table: $(DEMO_OUT)/BER1.csv (and .json); plot: $(DEMO_OUT)/BER1.svg"

# zolsim, the plug-in and the host libraries into PREFIX (zolsim in
# PREFIX/bin, the rest in PREFIX/lib/zolsim).
PREFIX ?= /usr/local
install: program
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The whole suite built and run under the address and undefined-behaviour
# sanitizers; any report fails the test it comes from.
SANITIZE_DIR ?= build-sanitize
sanitize: deps
	$(MAKE) browser-deps BUILD_DIR=$(SANITIZE_DIR)
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DZOL_SANITIZE=ON -DZOL_BUILD_BENCH=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS); \
	status=$$?; scripts/skipped-tests $(SANITIZE_DIR); exit $$status

bench: build
	@for b in $(BUILD_DIR)/bin/*Bench; do echo "== $$b"; $$b; done

# zolsim --jobs 2 against GNU Radio's BER flowgraph on two cores
# (docs/benchmarks.md); installs Debian's gnuradio, so not part of test.
bench-gnuradio: program
	@scripts/install-packages gnuradio
	bench/gnuradio/run.sh $(BUILD_DIR)/bin/zolsim

# Fuzz the text data file parser, the binary file reader, the diagram
# loader and the expressions with libFuzzer (clang, address and
# undefined-behaviour sanitizers); not part of `test`. Each target runs
# FUZZ_SECONDS, or FUZZ_RUNS executions when that is given.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= -1
fuzz: deps
	@scripts/install-packages $(FUZZ_PACKAGES)
	cmake -S fuzz -B $(FUZZ_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
		-DFUZZ_SECONDS=$(FUZZ_SECONDS) -DFUZZ_RUNS=$(FUZZ_RUNS)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz-run

clean:
	rm -rf $(BUILD_DIR)
