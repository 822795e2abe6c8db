# tegn: make run starts the editor, make test builds and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SECONDS ?= 60
KEYS ?= 100000
KILLS ?= 500
SEED ?= 1

.PHONY: all deps build build-asan test run fuzz coverage soak bench clean web test-web install uninstall

all: build

deps:
	@sh tools/deps.sh

build: deps
	cmake --preset default >/dev/null
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build build-asan -j $(JOBS)

# Every test, in three stages: the normal build, the same tests under
# ASan + UBSan, and the browser test (tools/test.sh). A stage that fails does
# not stop the next; at the end make names each stage that failed and fails.
test: deps
	sh tools/test.sh $(JOBS)

# The editor in work/, seeded with the shipped fonts on the first run (never
# overwritten later); tegn opens a window when there is a display, else it
# uses the terminal. Only the program, the font converter and the fonts are
# built. ARGS go to tegn: make run ARGS="--host terminal --scale 3".
ARGS ?=
run: deps
	cmake --preset default >/dev/null
	cmake --build build -j $(JOBS) --target tegn tegn-convert fonts
	@mkdir -p work
	@[ -e work/8x8font.SET ] || cp build/fonts/8x8font.SET work/
	@[ -e work/normal.set ] || cp build/fonts/normal.set work/
	./build/tegn --dir work $(ARGS)

# The editor in the browser: build-web/ (index.html, tegn.js, tegn.wasm, made
# with Debian's emscripten), served on 127.0.0.1:PORT until Ctrl+C.
PORT ?= 8000
web: deps
	@TEGN_EXTRA_PACKAGES="emscripten libboost-dev" sh tools/deps.sh
	cmake --preset default >/dev/null
	cmake --build build -j $(JOBS) --target fonts
	NODE_PATH=/usr/share/nodejs cmake --preset web >/dev/null
	cmake --build build-web -j $(JOBS)
	@echo "tegn in the browser: http://127.0.0.1:$(PORT)/  (Ctrl+C stops the server)"
	python3 -m http.server $(PORT) --bind 127.0.0.1 --directory build-web

# The browser test alone (make test runs it too).
test-web: deps
	JOBS=$(JOBS) sh tests/web/run.sh

# Every fuzz target at once for SECONDS seconds, the JOBS cores shared out
# among them, each from its seed corpus (clang's libFuzzer); fails on a finding.
fuzz: deps
	@command -v clang++ >/dev/null || TEGN_EXTRA_PACKAGES="clang libclang-rt-dev" sh tools/deps.sh
	cmake --preset fuzz >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	sh tools/fuzz.sh build-fuzz $(SECONDS) $(JOBS)

# Line coverage (llvm-cov) of the readers, font/ and graf/fontfile.cpp over the
# fuzz targets' seeds and the corpora that make fuzz kept in build-fuzz/corpus.
coverage: deps
	@TEGN_EXTRA_PACKAGES="clang libclang-rt-dev llvm" sh tools/deps.sh
	sh tools/coverage.sh build-fuzz $(JOBS)

# The editor with KEYS pseudo-random keys from SEED, under ASan + UBSan; then
# the kill tests with KILLS kills of each program.
soak: build-asan
	./build-asan/tegn-soak $(KEYS) $(SEED)
	TEGN_KILLS=$(KILLS) ./build-asan/tests/test_reliability

# The benchmarks (optimised build), with the ratios against their references.
bench: build
	sh bench/run.sh build

# tegn, tegn-convert, the shipped fonts, the manual pages and the desktop
# entry under PREFIX (DESTDIR=STAGE for a staging folder); make uninstall
# removes what the last make install put there (build/installed.txt).
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" sh tools/install.sh build "$(PREFIX)" build/installed.txt

uninstall:
	sh tools/uninstall.sh build/installed.txt

clean:
	rm -rf build build-*/
