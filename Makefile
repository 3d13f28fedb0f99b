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

run: build
	@if [ -x $(BUILD_DIR)/app/vellix ]; then \
		$(BUILD_DIR)/app/vellix; \
	else \
		echo "Built (no application window yet):"; \
		find $(BUILD_DIR) -maxdepth 4 -name '*.a' -printf '  library  %P\n' | sort; \
		find $(BUILD_DIR) -maxdepth 4 -type f -perm -u+x \( -name 'test_*' -o -name 'bench_*' \) -printf '  program  %P\n' | sort; \
	fi

test: build
	cd $(BUILD_DIR) && ALSOFT_DRIVERS=null QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure --timeout 600
	cmake -S . -B $(TSAN_DIR) -G Ninja $(CMAKE_FLAGS) -DVX_TSAN_TESTS=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target test_tsan_cache test_tsan_random
	cd $(TSAN_DIR) && TSAN_OPTIONS=halt_on_error=1 ctest -j $(JOBS) --output-on-failure --timeout 600

bench: build
	cmake --build $(BUILD_DIR) --target run_benchmarks

clean:
	rm -rf $(BUILD_DIR) $(TSAN_DIR)
