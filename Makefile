# The two set-up commands: `make run` and `make test`. Both install what is
# missing (Debian packages), configure, build, then start the program or run
# every test.
BUILD_DIR ?= build
# the ThreadSanitizer build of the threaded test programs (see `test`)
TSAN_DIR ?= $(BUILD_DIR)-tsan
# the AddressSanitizer + UBSan build of the engine's and platform's test programs
ASAN_DIR ?= $(BUILD_DIR)-asan
JOBS ?= $(shell nproc)
# Optimised as the tests expect (-O2), without debug information (it would
# slow every compile and link). For a debugger: CMAKE_FLAGS=-DCMAKE_BUILD_TYPE=RelWithDebInfo
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG"
# Let ccache share results between clones in different folders (CI builds a
# fresh clone each run).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# what the tests run with (ctest also sets it per test; test discovery starts
# the programs with this environment)
TEST_ENV = ALSOFT_DRIVERS=null QT_QPA_PLATFORM=offscreen EGL_PLATFORM=surfaceless
ASAN_ENV = ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan-suppressions.txt UBSAN_OPTIONS=print_stacktrace=1
CTEST = ctest -j $(JOBS) --output-on-failure --timeout 600

.PHONY: deps configure build run test bench clean

deps:
	bash scripts/install-deps.sh

# A developer's build folder: every library, program and test.
configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) -DVX_ENGINE_TESTS=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds the program and its libraries only. With a display the application
# starts on it. Without one it starts under xvfb-run, saves a screenshot of the
# start screen beside the main window, prints the file's path and quits.
SCREENSHOT ?= $(BUILD_DIR)/screenshots/vellix-start.png
run: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target vellix
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(BUILD_DIR)/app/vellix; \
	else \
		echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): starting vellix under xvfb-run for a screenshot."; \
		mkdir -p $(dir $(SCREENSHOT)); \
		xvfb-run -a -s "-screen 0 1440x900x24" env QT_QPA_PLATFORM=xcb \
			$(BUILD_DIR)/app/vellix --screenshot $(abspath $(SCREENSHOT)); \
	fi

# Every test, each program compiled once: the application's tests in
# $(BUILD_DIR), the engine's and platform's under ASan+UBSan in $(ASAN_DIR),
# the threaded ones again under ThreadSanitizer in $(TSAN_DIR). All three
# suites run even when one fails; the target fails if any did.
test: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) -DVX_ENGINE_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cmake -S . -B $(ASAN_DIR) -G Ninja $(CMAKE_FLAGS) -DVX_ASAN_TESTS=ON
	cmake --build $(ASAN_DIR) -j $(JOBS) --target vx_tests
	cmake -S . -B $(TSAN_DIR) -G Ninja $(CMAKE_FLAGS) -DVX_TSAN_TESTS=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target vx_tests
	@status=0; \
	echo "== tests ($(BUILD_DIR))"; \
	(cd $(BUILD_DIR) && $(TEST_ENV) $(CTEST)) || status=1; \
	echo "== engine and platform tests under ASan+UBSan ($(ASAN_DIR))"; \
	(cd $(ASAN_DIR) && $(TEST_ENV) $(ASAN_ENV) $(CTEST)) || status=1; \
	echo "== threaded tests under ThreadSanitizer ($(TSAN_DIR))"; \
	(cd $(TSAN_DIR) && $(TEST_ENV) TSAN_OPTIONS=halt_on_error=1 $(CTEST)) || status=1; \
	exit $$status

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target run_benchmarks

clean:
	rm -rf $(BUILD_DIR) $(TSAN_DIR) $(ASAN_DIR)
