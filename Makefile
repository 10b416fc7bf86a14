# The two entry points are `make run` and `make test`; the rest are their steps.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
# The end-to-end scenarios spend most of their time waiting for the programs they drive (each
# keeps about a quarter of a core busy), and many server and connection tests wait out a
# timeout: the Linux test runs start twice as many tests at once as there are cores.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
# The builds of `make test` run one compile more than there are cores, so that a build's last
# long file leaves no core idle.
BUILD_JOBS ?= $(shell echo $$(( $(JOBS) + 1 )))
FUZZ_SECONDS ?= 20

RELEASE := build/release
ASAN := build/asan
TSAN := build/tsan
FUZZ := build/fuzz
WINDOWS := build/windows
# The tests of the code that runs threads: the connection and the terminal runtime. A child
# forked from a threaded process never runs its asynchronous signal handlers under
# ThreadSanitizer, so the suspension by a stop signal from outside is left to the other builds.
TSAN_TESTS := net_test tui_test
TSAN_FILTER := -*ProgramSuspend*StopSignal

# Every configuration compiles through ccache (CMakeLists.txt picks it up). Paths are hashed
# relative to the source folder and debug builds do not hash their build folder, so build
# folders and fresh clones share one cache, kept outside build/ so that `make clean` keeps it.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_DIR ?= $(HOME)/.cache/ccache

.PHONY: run test bootstrap release asan tsan windows windows-smoke fuzz-smoke format clean

bootstrap:
	@scripts/bootstrap

# How each configuration is set up, and what its tests are. The optimised builds compile with
# g++, the sanitizer and fuzz builds with clang, which compiles instrumented code in less than
# half the time (and whose warnings are errors too).
configure-release = cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUMO_E2E=OFF >/dev/null
configure-asan = cmake -S . -B $(ASAN) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DPLUMO_SANITIZE=ON >/dev/null
configure-tsan = cmake -S . -B $(TSAN) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DPLUMO_TSAN=ON >/dev/null
configure-windows = cmake -S . -B $(WINDOWS) -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw-w64.cmake >/dev/null
configure-fuzz = cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMO_FUZZ=ON >/dev/null
test-release = cd $(RELEASE) && ctest --output-on-failure -j $(TEST_JOBS) -LE e2e
test-asan = cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j $(TEST_JOBS)
test-tsan = for t in $(TSAN_TESTS); do \
	  echo "tsan: $$t"; \
	  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" $(TSAN)/tests/unit/$$t --gtest_brief=1 \
	    --gtest_filter='$(TSAN_FILTER)' || exit 1; \
	done
test-windows = cd $(WINDOWS) && ctest --output-on-failure -j $(JOBS)
test-windows-smoke = PLUMO_WINDOWS_BUILD=$(CURDIR)/$(WINDOWS) ASAN_OPTIONS=detect_leaks=1 \
  $(ASAN)/tests/e2e/e2e_windows_smoke_test
test-fuzz = scripts/fuzz-smoke $(FUZZ) $(FUZZ_SECONDS)

release: bootstrap
	@$(configure-release)
	@cmake --build $(RELEASE) -j $(JOBS)

asan: bootstrap
	@$(configure-asan)
	@cmake --build $(ASAN) -j $(JOBS)

tsan: bootstrap
	@$(configure-tsan)
	@cmake --build $(TSAN) --target $(TSAN_TESTS) -j $(JOBS)

# The Windows build, cross-built with mingw-w64 into $(WINDOWS), and its unit tests run under
# wine in a prefix of its own ($(WINDOWS)/wine, made on first use).
windows: bootstrap
	@$(configure-windows)
	@cmake --build $(WINDOWS) -j $(JOBS)
	@$(test-windows)

# plumo.exe under wine in tmux against the sanitizer build's plumo-server, which presents the
# certificate of the Windows build's development CA (tests/e2e/windows_smoke_test.cpp).
windows-smoke: windows
	@$(configure-asan)
	@cmake --build $(ASAN) --target e2e_windows_smoke_test -j $(JOBS)
	@$(test-windows-smoke)

# Every benchmark on the Release build: the Google Benchmark programs, then the client in a
# pseudo-terminal against plumo-server (bench/run_all.sh). README.md keeps the last figures.
.PHONY: bench
bench: bootstrap
	@$(configure-release)
	@cmake --build $(RELEASE) --target benchmarks -j $(JOBS)
	@bench/run_all.sh $(RELEASE)

# Kill-and-restart cycles of the server under one client, in the sanitizer build (each cycle
# waits out the client's ten-second countdown); not part of `make test`.
SOAK_CYCLES ?= 50
.PHONY: soak
soak: bootstrap
	@$(configure-asan)
	@cmake --build $(ASAN) --target e2e_fault_restart_test -j $(JOBS)
	@PLUMO_RESTART_CYCLES=$(SOAK_CYCLES) ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/integration/keyring/lsan.supp:fast_unwind_on_malloc=0 \
	  dbus-run-session -- sh tests/integration/keyring/with_keyring.sh \
	    $(ASAN)/tests/e2e/e2e_fault_restart_test

# The server runs in the background on run/server-data (its log in run/server.log) for as long
# as the client runs, and is stopped however the client ends.
run: release
	@mkdir -p run/profiles
	@$(RELEASE)/server/plumo-server -data "$(CURDIR)/run/server-data" \
	    </dev/null 2>"$(CURDIR)/run/server.log" & server=$$!; \
	  trap 'kill -TERM $$server 2>/dev/null; wait $$server 2>/dev/null' EXIT; \
	  for _ in $$(seq 50); do \
	    grep -q listening "$(CURDIR)/run/server.log" && break; \
	    kill -0 $$server 2>/dev/null || { cat "$(CURDIR)/run/server.log"; exit 1; }; \
	    sleep 0.1; \
	  done; \
	  $(RELEASE)/src/plumo -profile-dir "$(CURDIR)/run/profiles"

fuzz-smoke: bootstrap
	@$(configure-fuzz)
	@cmake --build $(FUZZ) --target fuzzers -j $(JOBS)
	@$(test-fuzz)

# Every configuration's tests. The end-to-end tests run in the sanitizer build only; the
# ThreadSanitizer build runs the threaded code's tests, and the Windows build its unit tests and
# a smoke run under wine.
#
# Two lines of work run side by side: the builds, one after another at the lowest priority, and
# the tests, one configuration after another as each is built, at normal priority. The tests
# mostly wait (for timeouts, for the programs the scenarios drive), and the builds take the
# cores they leave idle without slowing them down. The small builds come first, so that tests
# run beside the large ones; the sanitizer build's tests, the longest, run beside the last build.
test:
	@$(MAKE) --no-print-directory -j 2 --output-sync=target tested-fuzz

BUILD_QUIETLY := nice -n 19 cmake --build
.PHONY: built-tsan built-windows built-release built-asan built-fuzz
built-tsan: bootstrap
	@$(configure-tsan)
	@$(BUILD_QUIETLY) $(TSAN) --target $(TSAN_TESTS) -j $(BUILD_JOBS)
built-windows: bootstrap | built-tsan
	@$(configure-windows)
	@$(BUILD_QUIETLY) $(WINDOWS) -j $(BUILD_JOBS)
built-release: bootstrap | built-windows
	@$(configure-release)
	@$(BUILD_QUIETLY) $(RELEASE) -j $(BUILD_JOBS)
built-asan: bootstrap | built-release
	@$(configure-asan)
	@$(BUILD_QUIETLY) $(ASAN) --target all e2e_windows_smoke_test -j $(BUILD_JOBS)
built-fuzz: bootstrap | built-asan
	@$(configure-fuzz)
	@$(BUILD_QUIETLY) $(FUZZ) --target fuzzers -j $(BUILD_JOBS)

.PHONY: tested-tsan tested-windows tested-release tested-asan tested-fuzz
tested-tsan: built-tsan
	@$(test-tsan)
tested-windows: built-windows | tested-tsan
	@$(test-windows)
tested-release: built-release | tested-windows
	@$(test-release)
tested-asan: built-asan | tested-release
	@$(test-asan)
	@$(test-windows-smoke)
tested-fuzz: built-fuzz | tested-asan
	@$(test-fuzz)

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf build
