# The two set-up commands: `make run` and `make test`. Both install what is
# missing (Debian packages), configure, build, then start the program or run
# every test.
BUILD_DIR ?= build
# the ThreadSanitizer build of the threaded test programs (see `test`)
TSAN_DIR ?= $(BUILD_DIR)-tsan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Let ccache share results between clones in different folders (CI builds a
# fresh clone each run).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps configure build run test bench clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# With a display the application starts on it. Without one it starts under
# xvfb-run, saves a screenshot of its main window, prints the file's path and quits.
SCREENSHOT ?= $(BUILD_DIR)/screenshots/vellix-main-window.png
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(BUILD_DIR)/app/vellix; \
	else \
		echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): starting vellix under xvfb-run for a screenshot."; \
		mkdir -p $(dir $(SCREENSHOT)); \
		xvfb-run -a -s "-screen 0 1440x900x24" env QT_QPA_PLATFORM=xcb \
			$(BUILD_DIR)/app/vellix --screenshot $(abspath $(SCREENSHOT)); \
	fi

test: build
	cd $(BUILD_DIR) && ALSOFT_DRIVERS=null QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure --timeout 600
	cmake -S . -B $(TSAN_DIR) -G Ninja $(CMAKE_FLAGS) -DVX_TSAN_TESTS=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target test_tsan_cache test_tsan_random test_tsan_bake
	cd $(TSAN_DIR) && TSAN_OPTIONS=halt_on_error=1 ctest -j $(JOBS) --output-on-failure --timeout 600

bench: build
	cmake --build $(BUILD_DIR) --target run_benchmarks

clean:
	rm -rf $(BUILD_DIR) $(TSAN_DIR)
