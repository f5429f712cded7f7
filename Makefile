# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# The two commands of the README, and the benchmarks.
BUILD ?= build
SAN_BUILD ?= build-sanitize
SANITIZER_ENV = ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0
CMAKE_FLAGS ?=
ARGS ?=
# Flags a command adds to the configure of $(BUILD); the build it runs first inherits them.
CONFIGURE_FLAGS =

.PHONY: deps build run test test-cross test-sanitize bench bench-web clean fuzz soak install package web serve-web test-web
.PHONY: test-native test-web-run test-sanitize-run sanitize-build web-deps
.PHONY: deps-play deps-package deps-web deps-fuzz deps-bench deps-test deps-deb
.PHONY: deb-source deb-reproducible deb-root

# Each command installs the Debian packages of its own group of scripts/install-deps, and only
# those: a player's `make run` needs no browser and no second compiler. `make deps`: all groups.
deps:
	@bash scripts/install-deps
deps-play deps-package deps-web deps-fuzz deps-bench deps-test deps-deb:
	@bash scripts/install-deps $(@:deps-%=%)

build: deps-play
	@cmake -S . -B $(BUILD) -G Ninja $(CONFIGURE_FLAGS) $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD)

run: build
	cd $(BUILD)/game && ./torvane $(ARGS)

# The Debian layout for games under PREFIX (DESTDIR honoured): games/torvane, games/torvane-level,
# share/games/torvane/, the desktop entry, metainfo, icons and manual pages.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package of the build, written into $(BUILD)/.
package: deps-package build
	cd $(BUILD) && cpack -G DEB

# The Debian source package (debian/) and the binary package built from it by dpkg-buildpackage in
# a fresh minimal bookworm root holding only the Build-Depends, then lintian and autopkgtest in
# that root; the packages are written into $(DEB_OUT)/. The root is made once (debootstrap) and
# kept under $${XDG_CACHE_HOME:-~/.cache}/torvane-deb/; `make deb-root` makes it again.
# `make deb-reproducible`: also a second build in a second root, byte-identical .deb files.
DEB_OUT ?= build-deb
deb-source: deps-deb
	bash scripts/build-deb $(DEB_OUT)
deb-reproducible: deps-deb
	bash scripts/build-deb --twice $(DEB_OUT)
deb-root: deps-deb
	bash scripts/build-deb --new-root

# Every test twice: the normal build, then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer that stop at the first finding; and the web build's tests.
# The tests and their libraries are required here (elsewhere they are built when installed).
# The parts run as one graph, side by side (make -j$(TEST_PARTS)), each part's output shown in
# one piece when it ends: the web libraries build beside the normal build (SDL2's configure runs
# one check after another); once the normal build is done, the sanitizer build runs beside the
# normal tests, the web build and the browser test, which wait for windows and the page's frames
# more than they compute; the sanitizer tests start once the normal tests are done, so that two
# sets of real-window tests never share the processors.
TEST_PARTS ?= 4
test: deps-test
	@$(MAKE) --no-print-directory -j$(TEST_PARTS) -Otarget CONFIGURE_FLAGS=-DTORVANE_TESTS=ON \
		SAN_AFTER="build test-native" test-native test-web-run test-sanitize-run

# The normal build's own tests (the first part of make test).
test-native: CONFIGURE_FLAGS = -DTORVANE_TESTS=ON
test-native: deps-test build
	ctest --test-dir $(BUILD) --output-on-failure -j2

# The rules on 64-bit ARM and big-endian s390x under qemu-user (part of the ctest run above).
test-cross: deps-test
	@$(MAKE) --no-print-directory build CONFIGURE_FLAGS=-DTORVANE_TESTS=ON
	ctest --test-dir $(BUILD) --output-on-failure -j2 -R '^cross_'

test-sanitize: deps-test
	@$(MAKE) --no-print-directory test-sanitize-run

# The sanitizer build at -O1, the level AddressSanitizer's own documentation asks for, with line
# tables only (-g1): its reports still name every frame's file and line, and it compiles in half
# the time of -O2 with full debugging information.
SAN_DEBUG_FLAGS = -O1 -g1 -DNDEBUG
# In make test, the sanitizer build starts once the normal build is done and its tests once the
# normal tests are (SAN_AFTER).
SAN_AFTER ?=
sanitize-build: | $(filter build,$(SAN_AFTER))
	@cmake -S . -B $(SAN_BUILD) -G Ninja -DTORVANE_SANITIZE=ON -DTORVANE_TESTS=ON -DTORVANE_BENCH=OFF \
		-DCMAKE_C_FLAGS_RELWITHDEBINFO="$(SAN_DEBUG_FLAGS)" \
		-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(SAN_DEBUG_FLAGS)" $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(SAN_BUILD)
test-sanitize-run: sanitize-build | $(SAN_AFTER)
	$(SANITIZER_ENV) ctest --test-dir $(SAN_BUILD) --output-on-failure -j2

bench: CONFIGURE_FLAGS = -DTORVANE_BENCH=ON
bench: deps-bench build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || exit 1; done
	@echo "== bench/window/window_bench.sh"
	@bash bench/window/window_bench.sh $(BUILD)/game/torvane $(BUILD)/bench/window_probe $(BUILD)/game
	@echo "== bench/window/first_picture_bench.sh"
	@bash bench/window/first_picture_bench.sh $(BUILD)/game/torvane $(BUILD)/bench/window_probe \
		$(BUILD)/bench/floor_window $(BUILD)/game
	@echo "== bench/window/latency_bench.sh"
	@bash bench/window/latency_bench.sh $(BUILD)/game/torvane $(BUILD)/bench/latency_probe $(BUILD)/game
	@echo "== bench/page/page_latency.mjs"
	@if [ -d $(WEB_BUILD)/site ] && [ -d tests/web/node_modules ]; then \
		node bench/page/page_latency.mjs $(WEB_BUILD)/site; \
	else echo "(the page's latency needs the site and the test's puppeteer-core: make test-web)"; fi

# libFuzzer targets in their own clang build; each runs FUZZ_SECONDS on its corpus.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps-fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DTORVANE_FUZZ=ON > /dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzz_targets
	FUZZ_SECONDS=$(FUZZ_SECONDS) tests/fuzz/run_fuzz.sh $(FUZZ_BUILD)

# A million passes of the real game with a seeded random player; resident memory sampled.
SOAK_PASSES ?= 1000000
soak: build
	tests/soak/soak.sh $(BUILD)/game/torvane $(BUILD)/game $(SOAK_PASSES)

# The game in a browser: build-web/site/ holds the page, the game compiled to WebAssembly and its
# preloaded data, the web app manifest and the service worker (the native build's asset tools
# make the page's icons and its 8-bit copy of the music). The libraries it links are built once
# by scripts/build-web-deps and kept under $${XDG_CACHE_HOME:-~/.cache}/torvane-web/. Debian's emcc needs NODE_PATH to find node-acorn.
WEB_BUILD ?= build-web
WEB_PORT ?= 8022
WEB_ENV = NODE_PATH=/usr/share/nodejs
web: deps-web build web-deps
	@$(WEB_ENV) emcmake cmake -S web -B $(WEB_BUILD) -G Ninja \
		-DCMAKE_CROSSCOMPILING_EMULATOR="$$(command -v node);--no-experimental-fetch" \
		-DTORVANE_WEB_DEPS=$(CURDIR)/$(WEB_BUILD)/deps -DTORVANE_GAME_DIR=$(CURDIR)/$(BUILD)/game \
		-DTORVANE_NATIVE_BINARY=$(CURDIR)/$(BUILD)/game/torvane \
		-DTORVANE_NATIVE_BUILD=$(CURDIR)/$(BUILD) > /dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD)
	@echo "web: the site is in $(WEB_BUILD)/site/"

web-deps: deps-web
	@bash scripts/build-web-deps $(WEB_BUILD)/deps

serve-web: web
	node web/serve.mjs $(WEB_BUILD)/site $(WEB_PORT)

# The page's weight and its ready times (cold and warm cache, in Chromium), for the site just
# built and any other site folders given as BENCH_SITES (a baseline), measured in one run; then
# the page's take-over far into a run beside the native game's (bench_take_over, when built).
BENCH_SITES ?=
bench-web: deps-test web
	cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
	TORVANE_NATIVE=$(CURDIR)/$(BUILD)/game/torvane TORVANE_GAME_DIR=$(CURDIR)/$(BUILD)/game \
	TORVANE_TAKE_OVER_BENCH=$$(ls $(CURDIR)/$(BUILD)/bench/bench_take_over 2>/dev/null) \
		node bench/web/page_bench.mjs $(BENCH_SITES) $(WEB_BUILD)/site

# The Node.js twin against every replay and the native game's trace; the page in Chromium,
# driven by the puppeteer-core pinned in tests/web/package-lock.json (it downloads no browser).
test-web: CONFIGURE_FLAGS = -DTORVANE_TESTS=ON
test-web: deps-test test-web-run
test-web-run: web
	cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
	ctest --test-dir $(WEB_BUILD) --output-on-failure -j2

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(WEB_BUILD)
