# Convenience wrapper around CMake and CTest.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build/release
ASAN_BUILD ?= build/asan
DEBUG_BUILD ?= build/debug
FUZZ_BUILD ?= build/fuzz
PACKAGE_BUILD ?= build/package
# Seconds each fuzz program runs; serial runs them one after another, parallel all at once.
FUZZ_SECONDS ?= 600
FUZZ_MODE ?= serial

.PHONY: all build demo test test-release debug bench bench-compare bench-large bench-merge fuzz clean install package

# Where `make install` puts the program: PREFIX/bin, PREFIX/share/leximo, PREFIX/share/man.
PREFIX ?= /usr/local

all: build

# The Release program is compiled with the profile of an instrumented build's runs on the
# repository's texts (tools/pgo-build.sh); PGO=0 builds it without.
PGO ?= 1
build:
ifeq ($(PGO),0)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DLEXIMO_PGO_USE= >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target leximo
else
	JOBS=$(JOBS) tools/pgo-build.sh $(BUILD)
endif

# The main job on the bundled data: the fable sample translated on the screen, its translation
# also on standard output into a file (in the locale's code), which is shown whole at the end so
# that it stays readable in the terminal's scrollback.
demo: build
	./$(BUILD)/leximo user samples/fable.txt - >$(BUILD)/fable-translation.txt
	@cat $(BUILD)/fable-translation.txt
	@echo "(The whole translation is in $(BUILD)/fable-translation.txt: less $(BUILD)/fable-translation.txt)"

# Sanitizer build (ASan + UBSan, halting on the first error) and every test. The packages the tests
# need are installed first when missing (as root), or the command that installs them is printed.
test:
	tools/test-deps.sh
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DLEXIMO_SANITIZE=ON -DLEXIMO_WERROR=ON \
	  -DLEXIMO_TESTS=ON -DLEXIMO_TESTS_REQUIRED=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

test-release:
	tools/test-deps.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DLEXIMO_TESTS=ON -DLEXIMO_TESTS_REQUIRED=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

debug:
	tools/test-deps.sh
	cmake -S . -B $(DEBUG_BUILD) -DCMAKE_BUILD_TYPE=Debug -DLEXIMO_TESTS=ON -DLEXIMO_TESTS_REQUIRED=ON >/dev/null
	cmake --build $(DEBUG_BUILD) -j $(JOBS)
	cd $(DEBUG_BUILD) && ctest --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DLEXIMO_BENCH=ON >/dev/null
	cmake --build build/bench -j $(JOBS)

# Three real texts of 100,000 words translated with the bundled chain against hunspell stemming the
# same words: paired runs, medians, the aims, the results against main's, the profile.
bench-compare:
	JOBS=$(JOBS) bench/compare.sh

# The same with the large dictionary (made first when missing), with sdcv for information; start-up,
# the first start without indexes, words translated, the aims and the profile.
bench-large:
	JOBS=$(JOBS) bench/compare_large.sh

# .merge of the whole large dictionary (made first when missing) into an empty user dictionary,
# against a plain copy of the file and a full index rebuild; private memory of the merge.
bench-merge: bench
	@[ -f dict/large.dic ] || $(MAKE) large-dict
	./build/bench/merge_bench build/bench/leximo dict/large $(or $(ROUNDS),3)

# libFuzzer programs (clang, ASan and UBSan) over the checked-in corpora, each for FUZZ_SECONDS.
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLEXIMO_FUZZ=ON -DLEXIMO_TESTS=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_MODE)

# The release program and its data under DESTDIR/PREFIX (the indexes of the shared dictionaries
# are built there by the installed program), with the large dictionary (made first when missing)
# as the chain of the user dictionary.
install: build large-dict-present
	cmake -S . -B $(BUILD) >/dev/null
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package (installs to /usr) in $(PACKAGE_BUILD), made with CPack from a build of its
# own without the tests, which CPack would otherwise build too; it carries the large dictionary
# (made first when missing) as the chain of the user dictionary.
package: large-dict-present
ifeq ($(PGO),0)
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DLEXIMO_TESTS=OFF -DLEXIMO_PGO_USE= >/dev/null
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target leximo
else
	JOBS=$(JOBS) tools/pgo-build.sh $(PACKAGE_BUILD) -DLEXIMO_TESTS=OFF
endif
	cd $(PACKAGE_BUILD) && cpack -G DEB

clean:
	rm -rf build

# The large dictionary built from Debian's edict and wordnet-base packages.
include tools/large.mk
