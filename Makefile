# The two commands of the README: `make run` plays the game, `make test` runs the tests.
# Each installs what is missing, configures, builds and runs.

JOBS      ?= $(shell nproc)
BUILD     ?= build/release
SANITIZE  ?= build/sanitize-clang
CROSS     ?= build/cross-arm64
GLES3     ?= build/gles3-only
WEB       ?= build/web
WEB_PORT  ?= 8080
WEB_HOST  ?= 127.0.0.1
CMAKE_GEN ?= -G Ninja
ARGS      ?=

.PHONY: all deps configure build run test sanitize cross-test bench fuzz clean monkey web web-serve
.PHONY: format format-check tidy
.PHONY: web-test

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

# The careless player over SEEDS seeds at once (from FIRST); lists the failures with their seeds.
SEEDS ?= 50
FIRST ?= 1
monkey: build
	@JOBS=$(JOBS) bash scripts/monkey.sh $(BUILD) $(SEEDS) $(FIRST)

# The web build (WebAssembly + WebGL 2) into $(WEB): the page and its files from web/, the
# loader swayshot.js, swayshot.wasm and swayshot.data (the assets). The first run installs
# emscripten and builds the C libraries (cached in ~/.cache/swayshot).
web:
	@bash scripts/install-deps.sh web
	SWAYSHOT_WEB_LIBS="$$(bash scripts/build-web-libs.sh)" NODE_PATH=/usr/share/nodejs cmake --preset web
	NODE_PATH=/usr/share/nodejs cmake --build --preset web -j $(JOBS)
	@bash scripts/web-package.sh build/web-cmake $(WEB)

# Serves $(WEB) for a browser at http://$(WEB_HOST):$(WEB_PORT)/ (WEB_HOST=0.0.0.0 for a phone
# on the same network).
web-serve: web
	python3 scripts/serve-web.py --bind $(WEB_HOST) --port $(WEB_PORT) $(WEB)

bench: build
	@bash bench/run.sh $(BUILD)

# The web build in Debian's Chromium, headless, driven by playwright-core from npm at the
# version tests/web/package-lock.json pins (no browser is downloaded: the Debian binary plays).
WEB_TEST_NODE := tests/web/node_modules/.package-lock.json
$(WEB_TEST_NODE): tests/web/package.json tests/web/package-lock.json
	cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error

web-test: web $(WEB_TEST_NODE)
	node --test --test-concurrency=1 tests/web/

fuzz: deps
	@bash fuzz/run.sh build/fuzz 60

# Our C++ sources (there is no third-party or generated code in the tree); .clang-format pins
# their layout. format-check lists the files a reformat would change and fails if there are any.
STYLE_DIRS   := app bench engine framework fuzz game sample shell signals tests tools
STYLE_FILES   = $(shell git ls-files -- $(foreach d,$(STYLE_DIRS),'$(d)/*.cpp' '$(d)/*.h'))
CLANG_FORMAT ?= clang-format-14
CLANG_TIDY   ?= clang-tidy-14

format:
	@printf '%s\n' $(STYLE_FILES) | xargs -P $(JOBS) -n 20 $(CLANG_FORMAT) -i

format-check:
	@printf '%s\n' $(STYLE_FILES) | xargs -P $(JOBS) -n 1 sh -c \
	  '$(CLANG_FORMAT) "$$0" | cmp -s - "$$0" || { echo "$$0"; exit 1; }' \
	  || { echo "format-check: the files above differ from .clang-format's layout (make format rewrites them)" >&2; exit 1; }

# .clang-tidy's checks over the product code, with the compile database of the release build
# (make test makes it). Quiet when clean; any finding fails. The tests are left out for time.
TIDY_DIRS  := app engine framework game sample shell tools
# The web backends are compiled by emscripten only, so they are not in this compile database.
TIDY_FILES  = $(shell git ls-files -- $(foreach d,$(TIDY_DIRS),'$(d)/*.cpp') | grep -v '/web/')

tidy: configure
	@printf '%s\n' $(TIDY_FILES) | xargs -P $(JOBS) -n 1 sh -c \
	  'out=$$($(CLANG_TIDY) -p $(BUILD) --quiet "$$0" 2>&1) || { printf "%s\n" "$$out" | grep -v "warnings\? generated\.$$"; exit 1; }' \
	  || { echo "tidy: findings above (.clang-tidy says which checks run)" >&2; exit 1; }

clean:
	rm -rf build
