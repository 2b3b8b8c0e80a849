# shellcheck shell=bash
# Sourced: the sanitizer runtimes' settings for a test run. The first report ends the program
# that made it (so its test fails), with the stack of the fault. Leaks are reported too; the
# suppressions name only third-party libraries, never our own code.
mirvane_leak_suppressions="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/.ci/lsan-third-party.supp"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$mirvane_leak_suppressions:print_suppressions=0
