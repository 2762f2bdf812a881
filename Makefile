# The two commands of the README, plus a few conveniences.
.PHONY: run test build deps bench package format clean

deps:
	@scripts/install-deps

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default

run: build
	scripts/run-zorvi build/default

test: deps
	scripts/run-tests

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release
	scripts/run-benchmarks build/release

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
