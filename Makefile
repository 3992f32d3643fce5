# The two commands of the README: `make run` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all deps deps-test deps-fuzz build run test test-user shuffle asan fuzz fuzz-build bench clean

all: build

# What each target needs installed: building and running; the tests' tools besides; the
# fuzzing compiler besides (see scripts/install-deps).
deps:
	@bash scripts/install-deps run
deps-test:
	@bash scripts/install-deps test
deps-fuzz:
	@bash scripts/install-deps fuzz

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# With a display: the launcher. Without one: the whole benchmark road headless, the engine's
# run of the demo scene, then the browser, which adds the run, saves and writes a picture.
run: build
	cd $(BUILD)/run && if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then ./Lumenfall; \
	else LUMENFALL_HOST=headless ./Lumenfall.dat && LUMENFALL_HOST=headless ./Tallyscope.exe -opt1; fi

# Every test once; only the tests that drive a real X server (label "window") may run again
# when one misses its timing. Both groups run, and either failing fails the target.
CTEST_GROUPS = ctest --output-on-failure -j $(JOBS) -LE window || rc=1; \
	ctest --output-on-failure -L window --repeat until-pass:3 || rc=1; exit $$rc

# Configured again, so that a build folder made by `make run` before GoogleTest was there
# gets its tests.
test: deps-test $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && rc=0; $(CTEST_GROUPS)

# The tests that need no window once more as a user other than root (scripts/test-as-user):
# a test that leans on root's rights fails here.
test-user: deps-test $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	JOBS=$(JOBS) bash scripts/test-as-user $(BUILD)

# Each test binary once as one process, its tests in random order (the seed is printed;
# SHUFFLE_SEED=N repeats its orders): a test that leans on what another left behind fails here.
SHUFFLE_SEED ?= 0
shuffle: deps-test $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && rc=0; seed=$(SHUFFLE_SEED); [ "$$seed" -gt 0 ] || seed=$$(( $$(date +%s) % 99999 + 1 )); \
	echo "shuffle seed $$seed (SHUFFLE_SEED=$$seed repeats these orders)"; \
	for t in test_* browser/ui/test_*; do \
	  [ -f "$$t" ] && [ -x "$$t" ] || continue; echo "== $$t"; \
	  LUMENFALL_HOST=headless ./$$t --gtest_shuffle --gtest_random_seed=$$seed --gtest_brief=1 || rc=1; \
	done; exit $$rc

asan: deps-test
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENFALL_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 && rc=0; $(CTEST_GROUPS)

# Every reader's libFuzzer target (clang, AddressSanitizer and UndefinedBehaviorSanitizer)
# for FUZZ_SECONDS each; stops at the first crash, leak, hang or out-of-memory and prints
# the reproducer's path.
fuzz-build: deps-fuzz
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENFALL_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all

fuzz: fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz $(FUZZ_BUILD)

bench: build
	@bash scripts/bench $(BUILD)/run
	@echo "demo scene with alias=6:"; BENCH_VOL_RUNS=0 BENCH_SET="alias=6" bash scripts/bench $(BUILD)/run 3 | grep "frames per second"
	@echo "demo scene with depthoffield=1:"; BENCH_VOL_RUNS=0 BENCH_SET="depthoffield=1" bash scripts/bench $(BUILD)/run 3 | grep "frames per second"
	@$(BUILD)/bench_reference $(BUILD)/run
	@$(BUILD)/bench_shadow_field $(BUILD)/run
	@$(BUILD)/bench_post
	@$(BUILD)/bench_read_image
	@$(BUILD)/browser_db_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
