# Front door: `make run` builds the program alone and tries it on a copy of
# the sample file, `make test` builds and runs every test, `make bench`
# measures speed and memory in a release build of its own, `make package`
# builds the Debian package, `make install` installs the program alone.
#
# Every target works from any folder: `make -C path/to/tovek test`.
TOP := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
BUILD ?= $(TOP)/build
SANITIZE_BUILD ?= $(TOP)/build-sanitize
THREAD_BUILD ?= $(TOP)/build-thread
# The tests whose runs have several workers, and those of the lines they
# hand over, for ThreadSanitizer.
THREAD_TESTS ?= ^(ParallelRun|OrderedOutputTest)[.]
FUZZ_BUILD ?= $(TOP)/build-fuzz
FUZZ_CXX ?= clang++
FUZZ_SECONDS ?= 300
FUZZ_TARGETS = $(notdir $(patsubst %/,%,$(dir $(wildcard $(TOP)/fuzz/*/*_fuzzer.cc))))
BENCH_BUILD ?= $(TOP)/build-bench
RUN_BUILD ?= $(TOP)/build-run
BENCH_FLAGS ?=
INSTALL_BUILD ?= $(TOP)/build-install
PACKAGE_BUILD ?= $(TOP)/build-package
CMAKE ?= cmake
GENERATOR ?= Ninja
ENSURE = $(TOP)/scripts/ensure-tools
JOBS := $(shell nproc)
MAKEFLAGS += --no-print-directory

# The developers' trees: warnings are errors, the tests and the fuzz runs
# are built. A user's `cmake` without these options builds the program alone.
DEVELOPER_OPTIONS = -DTOVEK_WERROR=ON -DBUILD_TESTING=ON -DTOVEK_FUZZ=ON

.PHONY: all build program run test test-sanitize test-thread fuzz bench install package clean

all: build

$(BUILD)/build.ninja:
	$(CMAKE) -S $(TOP) -B $(BUILD) -G $(GENERATOR) $(DEVELOPER_OPTIONS)

build:
	$(ENSURE) build
	$(MAKE) -f $(TOP)/Makefile $(BUILD)/build.ninja
	$(CMAKE) --build $(BUILD)

# The program alone, from a release tree without the tests, so a first try
# needs nothing but the compiler and the build tools: `make program` builds
# $(RUN_BUILD)/tovek, `make run` starts it on a fresh copy of the sample.
$(RUN_BUILD)/build.ninja:
	$(CMAKE) -S $(TOP) -B $(RUN_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release

program:
	$(ENSURE) run
	$(MAKE) -f $(TOP)/Makefile $(RUN_BUILD)/build.ninja
	$(CMAKE) --build $(RUN_BUILD) --target tovek

run: program
	@rm -rf $(RUN_BUILD)/scratch && mkdir -p $(RUN_BUILD)/scratch
	@cp $(TOP)/samples/SAMPLE.SCH $(RUN_BUILD)/scratch/SAMPLE.SCH
	@echo "A fresh copy of samples/SAMPLE.SCH is in $(RUN_BUILD)/scratch; type SAMPLE.SCH at the prompt."
	@cd $(RUN_BUILD)/scratch && ../tovek

test:
	$(ENSURE) test
	$(MAKE) -f $(TOP)/Makefile build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS); status=$$?; $(TOP)/scripts/skip-reasons $(BUILD); exit $$status

$(SANITIZE_BUILD)/build.ninja:
	$(CMAKE) -S $(TOP) -B $(SANITIZE_BUILD) -G $(GENERATOR) $(DEVELOPER_OPTIONS) -DTOVEK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

test-sanitize:
	$(ENSURE) test
	$(MAKE) -f $(TOP)/Makefile $(SANITIZE_BUILD)/build.ninja
	$(CMAKE) --build $(SANITIZE_BUILD)
	# The package does not depend on the sanitized tree: make test builds it.
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS) --exclude-regex '^Package[.]'; status=$$?; $(TOP)/scripts/skip-reasons $(SANITIZE_BUILD); exit $$status

# The runs with several workers under ThreadSanitizer, in a tree of its own:
# the program and the tests that start it with more than one.
$(THREAD_BUILD)/build.ninja:
	$(CMAKE) -S $(TOP) -B $(THREAD_BUILD) -G $(GENERATOR) -DTOVEK_WERROR=ON -DBUILD_TESTING=ON -DTOVEK_THREAD_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

test-thread:
	$(ENSURE) test
	$(MAKE) -f $(TOP)/Makefile $(THREAD_BUILD)/build.ninja
	$(CMAKE) --build $(THREAD_BUILD) --target tovek tovek_run_tests tovek_unit_tests
	TSAN_OPTIONS="halt_on_error=1 exitcode=66 $(TSAN_OPTIONS)" ctest --test-dir $(THREAD_BUILD) --output-on-failure -j$(JOBS) --tests-regex '$(THREAD_TESTS)'

# Every fuzz target for FUZZ_SECONDS each, built by clang in its own tree;
# what they find is kept in $(FUZZ_BUILD)/work/<target>.
$(FUZZ_BUILD)/build.ninja:
	$(CMAKE) -S $(TOP)/fuzz -B $(FUZZ_BUILD) -G $(GENERATOR) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DTOVEK_WERROR=ON

fuzz:
	$(ENSURE) fuzz
	$(MAKE) -f $(TOP)/Makefile $(FUZZ_BUILD)/build.ninja
	$(CMAKE) --build $(FUZZ_BUILD)
	for target in $(FUZZ_TARGETS); do \
	  $(TOP)/fuzz/run_fuzzer.sh $(FUZZ_BUILD)/$${target}_fuzzer $(TOP)/fuzz/$$target/seeds $(FUZZ_BUILD)/work/$$target $(FUZZ_SECONDS) || exit 1; \
	done

$(BENCH_BUILD)/build.ninja:
	$(CMAKE) -S $(TOP) -B $(BENCH_BUILD) -G $(GENERATOR) -DTOVEK_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release -DTOVEK_WERROR=ON

# BENCH_FLAGS passes options to the script, e.g. BENCH_FLAGS=--quick or --runs=21.
bench:
	$(ENSURE) bench
	$(MAKE) -f $(TOP)/Makefile $(BENCH_BUILD)/build.ninja
	$(CMAKE) --build $(BENCH_BUILD)
	python3 $(TOP)/bench/run_bench.py --build $(BENCH_BUILD) $(BENCH_FLAGS)

# The program, its manual page and its completion for bash alone, from a
# release tree without the tests; nothing is installed on the machine but
# these three files (their list is in $(INSTALL_BUILD)/install_manifest.txt).
PREFIX ?= /usr/local
$(INSTALL_BUILD)/build.ninja:
	$(CMAKE) -S $(TOP) -B $(INSTALL_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release

install:
	$(ENSURE) install
	$(MAKE) -f $(TOP)/Makefile $(INSTALL_BUILD)/build.ninja
	$(CMAKE) --build $(INSTALL_BUILD)
	$(CMAKE) --install $(INSTALL_BUILD) --prefix $(PREFIX)

# The Debian package, built by dpkg-buildpackage from a copy of the source
# (the build trees left out), so it lands in $(PACKAGE_BUILD) and never
# beside the clone. The package's own tests run during the build.
package:
	$(ENSURE) package
	rm -rf $(PACKAGE_BUILD) && mkdir -p $(PACKAGE_BUILD)/tovek
	$(TOP)/scripts/copy-source $(PACKAGE_BUILD)/tovek
	cd $(PACKAGE_BUILD)/tovek && DEB_BUILD_OPTIONS="$(strip $(DEB_BUILD_OPTIONS) parallel=$(JOBS))" dpkg-buildpackage -us -uc -b
	@echo "The package is $$(ls $(PACKAGE_BUILD)/tovek_*.deb)"

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(SANITIZE_BUILD) $(THREAD_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(INSTALL_BUILD) $(PACKAGE_BUILD)
