# The two commands of the README: `make run` plays the game, `make test` runs the tests.
# Each installs what is missing, configures, builds and runs.

JOBS      ?= $(shell nproc)
BUILD     ?= build/release
SANITIZE  ?= build/sanitize-clang
CROSS     ?= build/cross-arm64
GLES3     ?= build/gles3-only
CMAKE_GEN ?= -G Ninja
ARGS      ?=

.PHONY: all deps configure build run test sanitize cross-test bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/swayshot $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The sanitizer build uses clang, so that every CI run also proves the tree builds with it
# (make test builds with g++).
$(SANITIZE)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(SANITIZE) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSWAYSHOT_SANITIZE=ON -DSWAYSHOT_BENCH=OFF

# The leak checker's tracer trips over the dynamic TLS of the GL driver's threads at exit
# ("Tracer caught signal 11", depending on the process's memory layout): it does not follow
# __tls_get_addr (leaks are still found; only blocks held through dynamic TLS go unscanned), and
# Mesa's on-disk shader cache, whose thread did the same, is off; the tests gain nothing from it.
sanitize: deps $(SANITIZE)/build.ninja
	cmake --build $(SANITIZE) -j $(JOBS)
	cd $(SANITIZE) && MESA_SHADER_CACHE_DISABLE=true ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0 \
	  SWAYSHOT_SANITIZED=1 ctest --output-on-failure -j $(JOBS) --timeout 900

# The ARM64 build under qemu-user, the x86-64/ARM64 determinism check and the GL ES 3.0-only
# renderer (scripts/cross-test.sh says what runs).
cross-test: deps
	@JOBS=$(JOBS) bash scripts/cross-test.sh $(BUILD) $(CROSS) $(GLES3)

bench: build
	@bash bench/run.sh $(BUILD)

fuzz: deps
	@bash fuzz/run.sh build/fuzz 60

clean:
	rm -rf build
