# Set-up, build, run and test of the console.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= $(if $(CI),-DTEMBRIN_WERROR=ON,)

.PHONY: setup build run test bench format

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/tembrin-dmx

test: build
	@bash scripts/run-tests.sh $(BUILD)

bench: build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b; done

format:
	@clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp')
