# The two commands of the README do all the set-up on a fresh Debian 12:
#   make demo   - build and run the demo
#   make test   - build and run every test suite
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build test demo art clean

all: build

deps:
	@tools/install-deps.sh build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	tools/takeoff_summary.sh $(BUILD)/bin/panelhost scenarios/takeoff.csv

art: build
	$(BUILD)/bin/artgen art
	tools/make_sounds.sh art/sound

clean:
	rm -rf $(BUILD)
