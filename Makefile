# Wraps CMake for the two everyday commands; CMake stays the build.
#   make demo   build everything and run the glot tool on the example catalog
#   make test   build and run every test: plain, under ASan+UBSan, and the
#               concurrency tests under TSan
#   make bench  build the benchmarks in Release mode and print their table
#   make fuzz   build the fuzzers and run each for FUZZ_SECONDS seconds
#               (make test runs them for FUZZ_TEST_SECONDS each)
#   make plural-sweep  compare the plural selection with ICU's on every
#               integer to 1,000,000 and decimals to 100.00 in every locale
#               (two minutes; not part of make test)
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 600
FUZZ_TEST_SECONDS ?= 20
# ICU's selection takes a process-wide lock, so more threads do not help.
PLURAL_SWEEP_THREADS ?= 1
# The fuzz build: clang, the library and the platform layer instrumented
# for libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
FUZZ_CMAKE_FLAGS = -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DGLOT_SANITIZE=fuzzer-no-link,address,undefined -DGLOT_BUILD_FUZZERS=ON \
  -DGLOT_BUILD_TESTS=OFF -DGLOT_BUILD_TOOLS=OFF -DGLOT_BUILD_EXAMPLES=OFF

.PHONY: all deps build demo test test-plain test-asan test-tsan test-fuzz fuzz fuzz-build bench plural-sweep clean

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	cmake -S . -B build $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

demo: build
	sh examples/demo.sh build

test: deps test-plain test-asan test-tsan test-fuzz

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

fuzz-build: deps
	cmake -S . -B build-fuzz $(FUZZ_CMAKE_FLAGS) $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS)

# Replays every seed corpus, then fuzzes each target for a bounded time;
# any fault fails the step and leaves its input in fuzz/artifacts/.
test-fuzz: fuzz-build
	sh fuzz/run.sh build-fuzz $(FUZZ_TEST_SECONDS)

fuzz: fuzz-build
	sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DGLOT_BUILD_BENCH=ON -DGLOT_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	sh bench/run.sh build-bench

plural-sweep: deps
	cmake -S . -B build $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS) --target plural_sweep
	build/tests/plural_sweep $(PLURAL_SWEEP_THREADS)

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
