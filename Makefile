# Wraps CMake for the two everyday commands; CMake stays the build.
#   make demo   build everything and run the glot tool on the example catalog
#   make test   build and run every test: plain, under ASan+UBSan, and the
#               concurrency tests under TSan
#   make bench  build the benchmarks in Release mode and print their table
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build demo test test-plain test-asan test-tsan bench clean

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	cmake -S . -B build $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

demo: build
	sh examples/demo.sh build

test: deps test-plain test-asan test-tsan

test-plain:
	cmake -S . -B build $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B build-asan -DGLOT_SANITIZE=address,undefined -DGLOT_BUILD_EXAMPLES=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -L 'unit|concurrency'

test-tsan:
	cmake -S . -B build-tsan -DGLOT_SANITIZE=thread -DGLOT_BUILD_TOOLS=OFF -DGLOT_BUILD_EXAMPLES=OFF $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -L concurrency

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DGLOT_BUILD_BENCH=ON -DGLOT_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	sh bench/run.sh build-bench

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
