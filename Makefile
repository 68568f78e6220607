# The two commands of the README do all the set-up on a fresh Debian 12:
#   make demo   - build and run the demo
#   make test   - build and run every test suite (plain, sanitized, fuzzed)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
FUZZ_SECONDS ?= 30
TEST_FUZZ_SECONDS ?= 30
BMP_FUZZ_SECONDS ?= 10
TRACE_FUZZ_SECONDS ?= 10
REQUEST_FUZZ_SECONDS ?= 10

.PHONY: all deps deps-test build windows test test-plain test-asan test-fuzz fuzz bench demo art docs package clean

all: build

deps:
	@tools/install-deps.sh build

# The tests also need the Windows cross tools and Wine, and a browser with
# Playwright (from npm, into the build tree) for the live bench's page.
deps-test:
	@tools/install-deps.sh build windows browser

# The native build told where the Windows modules are (their checks, the
# simulator bundle).
CONFIGURE_WITH_WINDOWS = cmake -S . -B $(BUILD) -DPANEL_WINDOWS_BIN_DIR=$(CURDIR)/$(WINDOWS_BUILD)/bin >/dev/null

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANEL_SANITIZE=ON -DPANEL_WITH_BENCH=OFF

$(FUZZ_BUILD)/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANEL_FUZZ=ON \
	  -DPANEL_SANITIZE=ON -DPANEL_WITH_TESTS=OFF -DPANEL_WITH_DRAWING=OFF -DPANEL_WITH_BENCH=OFF

$(WINDOWS_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPANEL_WITH_DRAWING=OFF -DPANEL_WITH_TESTS=OFF -DPANEL_WITH_BENCH=OFF

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The five modules (and a console panelhost.exe) as 32-bit Windows binaries.
windows: deps-test $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test: test-plain test-asan test-fuzz

# The native suites, and the Windows modules under Wine against them.
test-plain: deps-test build windows
	$(CONFIGURE_WITH_WINDOWS)
	cmake --build $(BUILD) -j $(JOBS)
	tools/install-browser-test.sh $(BUILD)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every suite again with AddressSanitizer and UndefinedBehaviorSanitizer;
# any report fails the run.
test-asan: deps-test $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	tools/install-browser-test.sh $(ASAN_BUILD)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The libFuzzer targets for a bounded time, each seeded from its corpus in the
# repository (new inputs go to a scratch folder, not into the repository).
test-fuzz: FUZZ_SECONDS = $(TEST_FUZZ_SECONDS)
test-fuzz: fuzz

fuzz: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target panel_fuzzer bmp_fuzzer trace_fuzzer request_fuzzer
	mkdir -p $(FUZZ_BUILD)/corpus
	$(FUZZ_BUILD)/bin/panel_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 \
	  -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus tests/fuzz/corpus
	mkdir -p $(FUZZ_BUILD)/bmp_corpus
	$(FUZZ_BUILD)/bin/bmp_fuzzer -max_total_time=$(BMP_FUZZ_SECONDS) -max_len=8192 -print_final_stats=1 \
	  -artifact_prefix=$(FUZZ_BUILD)/bmp- $(FUZZ_BUILD)/bmp_corpus tests/fuzz/bmp_corpus
	mkdir -p $(FUZZ_BUILD)/trace_corpus
	$(FUZZ_BUILD)/bin/trace_fuzzer -max_total_time=$(TRACE_FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 \
	  -artifact_prefix=$(FUZZ_BUILD)/trace- $(FUZZ_BUILD)/trace_corpus tests/fuzz/trace_corpus
	mkdir -p $(FUZZ_BUILD)/request_corpus
	$(FUZZ_BUILD)/bin/request_fuzzer -max_total_time=$(REQUEST_FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 \
	  -artifact_prefix=$(FUZZ_BUILD)/request- $(FUZZ_BUILD)/request_corpus tests/fuzz/request_corpus

# The Debian package of the native host and the simulator bundle (the
# Windows modules and the callouts laid out as the simulator's folder), both
# in build/packages/.
package: build windows
	$(CONFIGURE_WITH_WINDOWS)
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(BUILD) --target package
	@ls -l $(BUILD)/packages/*.deb $(BUILD)/packages/*.zip

# Each program on one core (BENCH_CPU), five repetitions, then its goals
# against their figures.
BENCH_CPU ?= 2
bench: build
	for b in $(BUILD)/bin/bench_*; do taskset -c $(BENCH_CPU) $$b || exit 1; done

# The built-in demo flight: out/demo/panel.mp4, panel.gif, moments.png,
# flight.png, flight.svg, events.csv, published.csv and a summary on the terminal.
# Only what the demo needs is built (panelhost and the modules); the time
# printed at the end counts from the start of make.
DEMO_START := $(shell date +%s)
demo: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target panelhost
	$(BUILD)/bin/panelhost demo --out out/demo
	@echo "make demo: $$(( $$(date +%s) - $(DEMO_START) )) s"

art: build
	$(BUILD)/bin/artgen art
	tools/make_sounds.sh art/sound

# docs/tokens.md and the token table of docs/traces.md from the token catalogue.
docs: build
	$(BUILD)/bin/token_doc docs/tokens.md docs/traces.md

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD)
