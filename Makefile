# Quirelane: `make run` starts the window, `make test` runs every test. Both install what is
# missing first (Debian, as root or with sudo).

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
# The ThreadSanitizer and fuzzing builds live inside SANITIZE_DIR, so that `make clean` removes them.
TSAN_DIR ?= $(SANITIZE_DIR)/tsan
FUZZ_DIR ?= $(SANITIZE_DIR)/fuzz
PORTABLE_DIR ?= build-portable
WINDOWS_DIR ?= build-windows
FUZZ_SECONDS ?= 60
BENCH_ROUNDS ?= 5
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test test-sanitize test-portable test-unstable bench fuzz install package \
  windows test-windows package-windows format format-check clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/src/quirelane

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Generates the benchmark's documents in the build folder and measures quirelane-split on them.
bench: build
	./$(BUILD_DIR)/bench/quirelane-bench-documents tests/data/corpus/word2016_title_headings_1_to_3.docx $(BUILD_DIR)/bench-data
	./$(BUILD_DIR)/bench/quirelane-bench $(BUILD_DIR)/src/quirelane-split $(BUILD_DIR)/bench-data $(BENCH_ROUNDS)

# Installs into $(PREFIX) (default /usr/local); DESTDIR=/some/root stages it there instead.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

# The Debian package, in $(BUILD_DIR) (quirelane_VERSION_ARCH.deb).
package: build
	cmake --build $(BUILD_DIR) --target package

# Every test under AddressSanitizer + UndefinedBehaviorSanitizer (window tests, if any, run on
# Qt's offscreen platform), then under ThreadSanitizer the tests of runs, whose parts are written
# on threads of their own, and of reading, whose main part is inflated on a second thread
# (ctest -L tsan).
# The test that runs out of file descriptors is left out here: the sanitizers' own type checks
# need descriptors too and fail inside it.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIRELANE_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS) \
	  -E too_few_file_descriptors
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIRELANE_BUILD_UI=OFF \
	  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread $(CMAKE_FLAGS)
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --output-on-failure -j $(JOBS) -L tsan

# The tests of runs, of their output and of stops by signal (ctest -L portable) on the portable
# file layer, which writes each part to a hidden file renamed into place (as on systems without
# unnamed files), built on Linux with QUIRELANE_PORTABLE_FILES.
test-portable: deps
	cmake -S . -B $(PORTABLE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIRELANE_PORTABLE_FILES=ON \
	  -DQUIRELANE_BUILD_UI=OFF $(CMAKE_FLAGS)
	cmake --build $(PORTABLE_DIR) -j $(JOBS)
	cd $(PORTABLE_DIR) && ctest --output-on-failure -j $(JOBS) -L portable

# `make test` inside a Debian unstable chroot kept in /var/cache/quirelane (see
# scripts/test-unstable.sh); as root or with sudo.
test-unstable:
	bash scripts/test-unstable.sh

# Windows, cross-built here with Debian's mingw-w64 (see scripts/windows.sh): quirelane.exe and
# quirelane-split.exe in $(WINDOWS_DIR). The libraries they need are built once from Debian's
# source packages into /var/cache/quirelane/windows (QUIRELANE_WINDOWS_CACHE), outside the clone
# and kept between runs: a first run takes a while (Qt is most of it), later ones reuse the
# cache, which is built anew only when it is missing, half-made or stale. As root or with sudo.
windows:
	WINDOWS_DIR=$(WINDOWS_DIR) JOBS=$(JOBS) bash scripts/windows.sh build

# Every test under Wine, and quirelane-split.exe's parts against Linux's for the whole corpus.
test-windows:
	WINDOWS_DIR=$(WINDOWS_DIR) BUILD_DIR=$(BUILD_DIR) JOBS=$(JOBS) bash scripts/windows.sh test

# The installer quirelane-VERSION-win64-setup.exe and the portable quirelane-VERSION-win64.zip,
# in $(WINDOWS_DIR), the installer checked under Wine.
package-windows:
	WINDOWS_DIR=$(WINDOWS_DIR) JOBS=$(JOBS) bash scripts/windows.sh package

# The libFuzzer targets (clang), each run for FUZZ_SECONDS; crash inputs land in
# $(FUZZ_DIR)/fuzz-work/crashes-*/.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUIRELANE_FUZZ=ON -DQUIRELANE_SANITIZE=ON -DQUIRELANE_BUILD_UI=OFF -DQUIRELANE_BUILD_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh $(FUZZ_DIR)

# Every C++ source of the project, as git knows them.
FORMAT_SOURCES = git ls-files '*.cpp' '*.h' '*.mm'

# Formats every source in place with the committed .clang-format.
format: deps
	$(FORMAT_SOURCES) | xargs clang-format -i

# Fails, naming the files, when a source is not formatted.
format-check: deps
	$(FORMAT_SOURCES) | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(PORTABLE_DIR) $(WINDOWS_DIR)
