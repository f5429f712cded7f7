# The two commands of the README, and the benchmarks.
BUILD ?= build
SAN_BUILD ?= build-sanitize
SANITIZER_ENV = ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0
CMAKE_FLAGS ?=
ARGS ?=

.PHONY: deps build run test test-sanitize bench clean

deps:
	@bash scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD)

run: build
	cd $(BUILD)/game && ./torvane $(ARGS)

# Every test twice: the normal build, then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer that stop at the first finding.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j2
	@$(MAKE) --no-print-directory test-sanitize

test-sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -G Ninja -DTORVANE_SANITIZE=ON $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(SAN_BUILD)
	$(SANITIZER_ENV) ctest --test-dir $(SAN_BUILD) --output-on-failure -j2

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || exit 1; done

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
