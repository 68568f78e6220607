# The two commands of the README do all the set-up on a fresh Debian 12:
#   make demo   - build and run the demo
#   make test   - build and run every test suite (plain, sanitized, fuzzed)
#   make check  - the native suites alone, for the inner loop
BUILD ?= build
# One clang tree holds the suites under AddressSanitizer and
# UndefinedBehaviorSanitizer and the libFuzzer targets.
ASAN_BUILD ?= build-asan
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc)
GENERATOR ?= Ninja
# The native and sanitized trees are built by make: the adding-a-gauge check
# copies a tree beside a copy of the sources and moves its paths, which
# make's timestamps survive and Ninja's log of commands does not.
NATIVE_GENERATOR ?= Unix Makefiles
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The sanitized tree at -O1 with line tables only: its reports still name
# the file and line.
SANITIZE_OPT = -O1 -gline-tables-only -DNDEBUG
FUZZ_SECONDS ?= 30
TEST_FUZZ_SECONDS ?= 30
BMP_FUZZ_SECONDS ?= 10
TRACE_FUZZ_SECONDS ?= 10
REQUEST_FUZZ_SECONDS ?= 10
# What `make check` leaves to `make test`: the Windows modules under Wine,
# the browser, what leaves the build tree and the copy of the source tree.
CHECK_SKIPS ?= windows|browser|install|tree_copy
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp

.PHONY: all deps deps-test build windows test test-plain test-asan test-fuzz fuzz sanitized check bench bench-browser demo art docs \
  deb package screenshots clean

all: build

deps:
	@tools/install-deps.sh build

# The tests also need the Windows cross tools and Wine, and a browser with
# Playwright (from npm, into the build tree) for the live bench's page.
deps-test:
	@tools/install-deps.sh build windows browser

# make build and make demo show only warnings, errors and a line of progress.
QUIET = tools/quiet-build.sh

# The native build told where the Windows modules are (their checks, the
# simulator bundle).
CONFIGURE_WITH_WINDOWS = cmake -S . -B $(BUILD) -DPANEL_WINDOWS_BIN_DIR=$(CURDIR)/$(WINDOWS_BUILD)/bin >/dev/null

$(BUILD)/CMakeCache.txt: | deps
	@$(QUIET) cmake -G "$(NATIVE_GENERATOR)" -S . -B $(BUILD) $(CMAKE_FLAGS)

$(ASAN_BUILD)/CMakeCache.txt: | deps
	CC=clang CXX=clang++ cmake -G "$(NATIVE_GENERATOR)" -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(SANITIZE_OPT)" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(SANITIZE_OPT)" \
	  -DPANEL_SANITIZE=ON -DPANEL_FUZZ=ON -DPANEL_WITH_BENCH=OFF

$(WINDOWS_BUILD)/CMakeCache.txt: | deps-test
	cmake -G $(GENERATOR) -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANEL_WITH_DRAWING=OFF -DPANEL_WITH_TESTS=OFF -DPANEL_WITH_BENCH=OFF

build: deps $(BUILD)/CMakeCache.txt
	@$(QUIET) cmake --build $(BUILD) -j $(JOBS)

# The five modules (and a console panelhost.exe) as 32-bit Windows binaries.
windows: deps-test $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# Everything, in two stages that each run their independent parts side by
# side: the native and Windows builds, then the native suites, with the
# sanitized tree built at the lowest priority beside them (it takes the
# processor time they leave); then the sanitized suites beside the fuzzers.
# Each part's output is shown whole when it ends.
test: deps-test
	$(MAKE) --no-print-directory -j -O test-plain sanitized
	$(MAKE) --no-print-directory -j -O test-asan test-fuzz

# The native suites, and the Windows modules under Wine against them.
test-plain: deps-test build windows
	$(CONFIGURE_WITH_WINDOWS)
	cmake --build $(BUILD) -j $(JOBS)
	tools/install-browser-test.sh $(BUILD)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The native suites alone, from the native tree: no Wine, browser, install
# or copy of the source tree (make test runs those).
check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE '$(CHECK_SKIPS)'

# The sanitized tree: every suite, what they load, and the fuzzers.
sanitized: deps $(ASAN_BUILD)/CMakeCache.txt
	nice -n 19 cmake --build $(ASAN_BUILD) -j $(JOBS)

# Every suite again with AddressSanitizer and UndefinedBehaviorSanitizer;
# any report fails the run.
test-asan: deps-test sanitized
	tools/install-browser-test.sh $(ASAN_BUILD)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The libFuzzer targets for a bounded time, each seeded from its corpus in the
# repository (new inputs go to a scratch folder, not into the repository).
test-fuzz: FUZZ_SECONDS = $(TEST_FUZZ_SECONDS)
test-fuzz: fuzz

# fuzz-run NAME, SECONDS, MAX_LEN, CORPUS: one fuzzer, its new inputs in
# ASAN_BUILD/CORPUS and its findings prefixed NAME-.
fuzz-run = mkdir -p $(ASAN_BUILD)/$(4) && $(ASAN_BUILD)/bin/$(1)_fuzzer -max_total_time=$(2) -max_len=$(3) \
  -print_final_stats=1 -artifact_prefix=$(ASAN_BUILD)/$(1)- $(ASAN_BUILD)/$(4) tests/fuzz/$(4)

fuzz: sanitized
	$(call fuzz-run,panel,$(FUZZ_SECONDS),4096,corpus)
	$(call fuzz-run,bmp,$(BMP_FUZZ_SECONDS),8192,bmp_corpus)
	$(call fuzz-run,trace,$(TRACE_FUZZ_SECONDS),4096,trace_corpus)
	$(call fuzz-run,request,$(REQUEST_FUZZ_SECONDS),4096,request_corpus)

# The Debian package of the native host alone, in build/packages/: the
# build's own packages only (no Wine, browser or Windows tools).
deb: build
	cd $(BUILD) && cpack -G DEB
	@ls -l $(BUILD)/packages/*.deb

# The manual's pictures of the live bench (docs/bench.png, bench-phone.png,
# bench-tablet.png, bench-desktop.png), taken in Chromium.
screenshots: build
	@tools/install-deps.sh build browser
	tools/install-browser-test.sh $(BUILD)
	cmake --build $(BUILD) --target screenshots

# The Debian package and the simulator bundle (the Windows modules and the
# callouts laid out as the simulator's folder, and the modules' debugging
# sections beside it), all in build/packages/.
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

# The live bench's page in Chromium: a tap to its picture on three screens,
# and the processor per viewer (PANELHOST_BEFORE=another build's panelhost
# measures that one too, in the same run).
bench-browser: build
	tools/install-browser-test.sh $(BUILD)
	PANELHOST=$(CURDIR)/$(BUILD)/bin/panelhost PLAYWRIGHT_CORE=$(CURDIR)/$(BUILD)/npm/node_modules/playwright-core \
	  CHROMIUM=$$(command -v chromium) node bench/tap_to_picture.mjs

# The built-in demo flight: out/demo/panel.mp4, panel.gif, moments.png,
# flight.png, flight.svg, events.csv, published.csv and a summary on the terminal.
# Only what the demo needs is built (panelhost and the modules); the time
# printed at the end counts from the start of make.
DEMO_START := $(shell date +%s)
demo: deps $(BUILD)/CMakeCache.txt
	@$(QUIET) cmake --build $(BUILD) -j $(JOBS) --target panelhost
	@$(BUILD)/bin/panelhost demo --out out/demo
	@echo "make demo: $$(( $$(date +%s) - $(DEMO_START) )) s"

art: build
	$(BUILD)/bin/artgen art
	tools/make_sounds.sh art/sound

# docs/tokens.md and the token table of docs/traces.md from the token catalogue.
docs: build
	$(BUILD)/bin/token_doc docs/tokens.md docs/traces.md

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WINDOWS_BUILD)
