#!/usr/bin/env bash
# Builds what the unit tests need with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of its own and runs the unit tests there; any sanitizer report fails the test
# that produced it.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=${MIRVANE_SANITIZE_BUILD_DIR:-build-sanitize}
jobs=${MIRVANE_JOBS:-$(nproc)}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVANE_WARNINGS_AS_ERRORS=ON \
  -DMIRVANE_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build "$build_dir" --parallel "$jobs" --target mirvane_unit_tests

# Leaks inside third-party libraries only; our own code gets no suppressions.
suppressions=$(pwd)/.ci/lsan-third-party.supp
export ASAN_OPTIONS=detect_stack_use_after_return=1:strict_init_order=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$suppressions:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build_dir"
ctest --output-on-failure --parallel "$jobs" -L unit
