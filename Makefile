# Tavolin Express: `make run` and `make test` do all set-up on a fresh Debian 12 machine.
BUILD   ?= build/release
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test bench build clean asan tablebases

build:
	@bash scripts/setup.sh
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/src/shell/view/tavolin ]; then exec $(BUILD)/src/shell/view/tavolin; \
	 else $(BUILD)/src/cli/tavolin-cli --help; fi

test:
	@bash scripts/setup.sh --test
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The plain libraries' tests under AddressSanitizer and UndefinedBehaviorSanitizer:
# every label but ui (the Qt view libraries) and engine (corvane, a program of
# its own whose tests run in make test), so today core, store, pgn, games,
# legacy, engine_client, online, board, ebook_window, shell and cli.
asan:
	@bash scripts/setup.sh --test
	@cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAV_SANITIZE=ON >/dev/null
	@cmake --build build/asan -j $(JOBS)
	@cd build/asan && ctest --output-on-failure -j $(JOBS) -LE '^(ui|engine)$$'

# corvane's endgame tables of up to four pieces, beside the engine (minutes;
# every build makes the three-piece ones).
tablebases: build
	@cmake --build $(BUILD) --target tablebases

bench: build
	@bash scripts/setup.sh --bench
	@bash bench/run.sh $(BUILD)

clean:
	rm -rf build
