# The two commands of the README, plus a few conveniences.
.PHONY: run test build deps bench format clean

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

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
