# The two set-up commands: `make play` and `make test`.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/asan

.PHONY: play test build deps bench fuzz clean stage stages replays

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

play: build
	./$(RELEASE_DIR)/sweetink $(ARGS)

test: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWEETINK_SANITIZE=ON >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)
	@cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Every benchmark program runs; the target fails when any of them did.
# The libFuzzer harnesses of tests/fuzz, each for FUZZ_S seconds (see scripts/fuzz).
fuzz: deps
	@scripts/fuzz

bench: build
	@failed=""; for b in $(RELEASE_DIR)/bench/*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	  "$$b" || failed="$$failed $$(basename $$b)"; \
	done; \
	if [ -n "$$failed" ]; then echo "make bench: failed:$$failed" >&2; exit 1; fi

# A stage designer's loop: `make stage N=21` checks stage 21 (pictures in build/stages/Stage21);
# `make stages` measures every stage and records the figures in docs/levels.md.
stage: build
	@test -n "$(N)" || { echo "usage: make stage N=<stage number> [ARGS=\"--samples 200\"]"; exit 2; }
	./$(RELEASE_DIR)/stage_tool check $(N) $(ARGS)

stages: build
	./$(RELEASE_DIR)/stage_tool measure $(ARGS)

# Refreshes tests/replays, every stage's hint run, after a change meant to alter how stages
# play (docs/replay-format.md); commit the files with that change.
replays: build
	./$(RELEASE_DIR)/sweetink --headless --verify-stages --jobs $(JOBS) --write-replays tests/replays

clean:
	rm -rf build
