# Front door: `make run` tries the program on a copy of the sample file,
# `make test` builds and runs every test, `make bench` measures speed and
# memory in a release build of its own.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_CXX ?= clang++
FUZZ_SECONDS ?= 300
FUZZ_TARGETS = $(notdir $(patsubst %/,%,$(dir $(wildcard fuzz/*/*_fuzzer.cc))))
BENCH_BUILD ?= build-bench
BENCH_FLAGS ?=
CMAKE ?= cmake
GENERATOR ?= Ninja

.PHONY: all build run test test-sanitize fuzz bench install package clean

all: build

$(BUILD)/build.ninja:
	scripts/ensure-tools
	$(CMAKE) -S . -B $(BUILD) -G $(GENERATOR)

build: $(BUILD)/build.ninja
	$(CMAKE) --build $(BUILD)

run: build
	rm -rf $(BUILD)/scratch && mkdir -p $(BUILD)/scratch
	cp samples/SAMPLE.SCH $(BUILD)/scratch/SAMPLE.SCH
	@echo "A fresh copy of samples/SAMPLE.SCH is in $(BUILD)/scratch; type SAMPLE.SCH at the prompt."
	cd $(BUILD)/scratch && ../tovek

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$$(nproc)

$(SANITIZE_BUILD)/build.ninja:
	scripts/ensure-tools
	$(CMAKE) -S . -B $(SANITIZE_BUILD) -G $(GENERATOR) -DTOVEK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

test-sanitize: $(SANITIZE_BUILD)/build.ninja
	$(CMAKE) --build $(SANITIZE_BUILD)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$$(nproc)

# Every fuzz target for FUZZ_SECONDS each, built by clang in its own tree;
# what they find is kept in $(FUZZ_BUILD)/work/<target>.
$(FUZZ_BUILD)/build.ninja:
	$(CMAKE) -S fuzz -B $(FUZZ_BUILD) -G $(GENERATOR) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX)

fuzz: $(FUZZ_BUILD)/build.ninja
	$(CMAKE) --build $(FUZZ_BUILD)
	for target in $(FUZZ_TARGETS); do \
	  fuzz/run_fuzzer.sh $(FUZZ_BUILD)/$${target}_fuzzer fuzz/$$target/seeds $(FUZZ_BUILD)/work/$$target $(FUZZ_SECONDS) || exit 1; \
	done

$(BENCH_BUILD)/build.ninja:
	$(CMAKE) -S . -B $(BENCH_BUILD) -G $(GENERATOR) -DTOVEK_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF

# BENCH_FLAGS passes options to the script, e.g. BENCH_FLAGS=--quick or --runs=21.
bench: $(BENCH_BUILD)/build.ninja
	$(CMAKE) --build $(BENCH_BUILD)
	python3 bench/run_bench.py --build $(BENCH_BUILD) $(BENCH_FLAGS)

PREFIX ?= /usr/local
install: build
	$(CMAKE) --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
