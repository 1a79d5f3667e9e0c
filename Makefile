# The two commands of the README: `make demo` and `make test`.
# `make test SANITIZE=1` runs the same tests in an AddressSanitizer + UndefinedBehaviorSanitizer build,
# `make test TSAN=1` in a ThreadSanitizer build (the drawings are read on several threads).
JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=Debug -DTAGSIFT_SANITIZE=ON
else ifeq ($(TSAN),1)
BUILD ?= build-tsan
CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAGSIFT_TSAN=ON
else
BUILD ?= build
CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

.PHONY: all build test demo clean windows windows-package windows-test
all: build

build:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1 \
	  ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	bash examples/demo.sh $(BUILD)

# The Windows programs, cross-built with MinGW-w64 (g++-mingw-w64-x86-64-posix); the tests of the
# cross build run under Wine (see tests/windows/run.sh).
WINDOWS_BUILD ?= build-windows
# Wine runs without a display, quietly, in a prefix of its own inside the build folder (made on
# first use, without asking for Mono or Gecko, and making no desktop menu entries).
windows windows-package windows-test: export WINEPREFIX ?= $(abspath $(WINDOWS_BUILD))/wine-prefix
windows windows-package windows-test: export WINEDEBUG ?= -all
windows windows-package windows-test: export WINEDLLOVERRIDES ?= mscoree,mshtml=;winemenubuilder.exe=d
windows windows-package windows-test: export DISPLAY =
windows:
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTAGSIFT_TESTS=$(if $(WINDOWS_TESTS),ON,OFF)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

windows-package: windows
	cmake --build $(WINDOWS_BUILD) --target windows_package

windows-test: build
	$(MAKE) windows WINDOWS_TESTS=1
	bash tests/windows/run.sh $(BUILD) $(WINDOWS_BUILD)

clean:
	rm -rf build build-sanitize build-tsan build-fuzz build-bench build-windows
