# What the README's two commands (./run demo, ./run test) call once the packages are there:
# `make demo` builds the programs only (no tests, so no GoogleTest) and runs the demo; `make test`
# builds everything and runs every test.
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

# The interpreter the Python module is built for: `make test PYTHON=/path/to/python3` (default:
# Debian's /usr/bin/python3; see the README's Python section).
ifneq ($(PYTHON),)
CMAKE_FLAGS += -DTAGSIFT_PYTHON_EXECUTABLE=$(PYTHON)
endif

.PHONY: all build test demo programs install uninstall fresh-check lint clean web windows windows-package windows-test
all: build

# Ninja when it is there, else make; a build folder keeps the generator it was made with.
GENERATOR = $(if $(shell command -v ninja),Ninja,Unix Makefiles)
configure = cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,-G "$(GENERATOR)")

build:
	$(call configure,$(BUILD)) $(CMAKE_FLAGS) -DTAGSIFT_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1 \
	  ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# `make lint`: clang-format's layout over every tracked C++ file and clang-tidy (.clang-tidy) over
# src/ and tools/, JOBS files at a time, with the compile commands of $(BUILD) (configured here
# when it is not; see tools/lint.sh).
lint:
	$(call configure,$(BUILD)) $(CMAKE_FLAGS) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DTAGSIFT_TESTS=OFF)
	bash tools/lint.sh $(BUILD) $(JOBS)

# The demo builds the programs and the sample drawings only; a build folder made without tests
# stays so until `make test` turns them on.
demo:
	$(call configure,$(BUILD)) $(CMAKE_FLAGS) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DTAGSIFT_TESTS=OFF)
	cmake --build $(BUILD) -j $(JOBS) --target tagsift dwgdump make_samples example_drawings
	bash examples/demo.sh $(BUILD)

# `make install [PREFIX=/usr/local] [DESTDIR=]`: both programs stripped, both manual pages, and
# the licence, the README and the changelog in share/doc/tagsift; `make uninstall` with the same
# PREFIX and DESTDIR removes them again.
PREFIX ?= /usr/local
INSTALLED = bin/tagsift bin/dwgdump share/man/man1/tagsift.1.gz share/man/man1/dwgdump.1.gz \
  share/doc/tagsift/LICENSE share/doc/tagsift/README.md share/doc/tagsift/CHANGELOG.md
programs:
	$(call configure,$(BUILD)) $(CMAKE_FLAGS) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DTAGSIFT_TESTS=OFF)
	cmake --build $(BUILD) -j $(JOBS) --target tagsift dwgdump manual_pages

install: programs
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

uninstall:
	rm -f $(addprefix "$(DESTDIR)$(PREFIX)"/,$(INSTALLED))
	-rmdir "$(DESTDIR)$(PREFIX)/share/doc/tagsift" 2>/dev/null

# A minimal Debian root made with debootstrap from the distribution's packages, a clean clone of
# this repository copied into it, and the README's two commands run inside it (as root, takes
# minutes and downloads the packages; see tools/fresh_check.sh).
fresh-check:
	sh tools/fresh_check.sh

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
	$(call configure,$(WINDOWS_BUILD)) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTAGSIFT_TESTS=$(if $(WINDOWS_TESTS),ON,OFF)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

windows-package: windows
	cmake --build $(WINDOWS_BUILD) --target windows_package

windows-test: build
	$(MAKE) windows WINDOWS_TESTS=1
	bash tests/windows/run.sh $(BUILD) $(WINDOWS_BUILD)

# The page and the JavaScript module: the public interface built to WebAssembly with Debian's
# emscripten (and node-acorn) into $(WEB_BUILD)/web, a folder any static host serves as it is.
WEB_BUILD ?= build-web
web:
	bash web/build.sh $(WEB_BUILD) $(JOBS)

clean:
	rm -rf build build-sanitize build-tsan build-fuzz build-bench build-windows build-web
