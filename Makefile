# Set-up, build, run and test of the console.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= $(if $(CI),-DTEMBRIN_WERROR=ON,)
# scripts/setup.sh links the node that every interface step runs on into this folder.
NODE_DIR = $(abspath $(BUILD))/node-bin
# The C++ files kept in clang-format's shape with the repo's .clang-format.
CXX_FILES = git ls-files -- 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' \
  'bench/*.hpp' 'tools/*.cpp' 'tools/*.hpp'

# configure-and-build,TESTS: the build with the tests ON or OFF.
configure-and-build = cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DTEMBRIN_TESTS=$(1) \
  -DTEMBRIN_NODE_DIR=$(NODE_DIR) >/dev/null && cmake --build $(BUILD) -j $(JOBS)

.PHONY: setup build run test bench format format-check

setup:
	@bash scripts/setup.sh test $(BUILD)

build: setup
	@$(call configure-and-build,ON)

run:
	@bash scripts/setup.sh run $(BUILD)
	@$(call configure-and-build,OFF)
	$(BUILD)/tembrin-dmx

test: build
	@bash scripts/run-tests.sh $(BUILD)

bench: build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b; done
	@for b in ui/bench/*.mjs; do echo "== $$b"; PATH="$(NODE_DIR):$$PATH" node $$b || exit 1; done

# An empty list would make clang-format read standard input.
format format-check: files = f=$$($(CXX_FILES)) && [ -n "$$f" ]

format:
	@$(files) && clang-format -i $$f

# Run by scripts/run-tests.sh as one check.
format-check:
	@$(files) && clang-format --dry-run --Werror $$f
