# The two entry points are `make run` and `make test`; the rest are their steps.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20

RELEASE := build/release
ASAN := build/asan
FUZZ := build/fuzz

.PHONY: run test bootstrap release asan fuzz-smoke format clean

bootstrap:
	@scripts/bootstrap

release: bootstrap
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

asan: bootstrap
	@cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLUMO_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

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
	@CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMO_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ) --target fuzzers -j $(JOBS)
	@for f in $(FUZZ)/tests/fuzz/*_fuzz; do \
	  [ -x "$$f" ] || continue; \
	  echo "fuzz: $$f for $(FUZZ_SECONDS)s"; \
	  "$$f" -max_total_time=$(FUZZ_SECONDS) -print_final_stats=0 2>&1 | tail -n 2 || exit 1; \
	done

test: release asan
	@cd $(RELEASE) && ctest --output-on-failure -j $(JOBS)
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz-smoke

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf build
