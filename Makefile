# The two commands of the README, plus a few conveniences.
.PHONY: run test build deps bench fuzz soak package format clean

deps:
	@scripts/install-deps

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default

run: build
	scripts/run-zorvi build/default

test: deps
	scripts/run-tests

# Every benchmark (each fails when a case cannot run), then the video load generator on one
# zorvi-cli for 16, 64 and 128 participants (LOAD_SECONDS each, default 20).
LOAD_SECONDS ?= 20
bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release
	scripts/run-benchmarks build/release
	ZORVI_BUILD_DIR=$(CURDIR)/build/release ZORVI_SOURCE_DIR=$(CURDIR) \
	  build/release/bench/cli/zorvi_load --participants 16,64,128 --seconds $(LOAD_SECONDS)

# Every fuzz target (AddressSanitizer + libFuzzer) for FUZZ_SECONDS each (default 10 minutes)
# on its corpus in the tree; what adds coverage is merged back, minimised. Not part of CI.
FUZZ_SECONDS ?= 600
fuzz: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan --target zorvi_fuzz_targets
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzz build/asan

# One zorvi-cli for SOAK_MINUTES (default 60) in a busy, lossy conference: memory slope,
# descriptors, threads and every chat line exactly once. Not part of CI.
SOAK_MINUTES ?= 60
soak: deps
	cmake --preset default >/dev/null
	cmake --build --preset default --target zorvi_soak zorvi-cli
	ZORVI_BUILD_DIR=$(CURDIR)/build/default ZORVI_SOURCE_DIR=$(CURDIR) \
	  build/default/tests/peers/zorvi_soak --minutes $(SOAK_MINUTES)

# The Debian package: only the programs it holds are built, then CPack makes the .deb and
# scripts/check-package tries it unpacked (layout, --help, a G.729A round trip, lintian).
package: deps
	cmake --preset package >/dev/null
	cmake --build --preset package
	rm -f build/package/zorvi_*.deb
	cd build/package && cpack --config CPackConfig.cmake
	scripts/check-package build/package/zorvi_*.deb

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
