# Sourced by test.sh before the tests of the sanitizer build run; source it by hand to run
# ctest in build-sanitize/ the same way. Every finding stops the program. Address and leak
# reports go to files in LUMORA_SANITIZER_REPORTS (default: build-sanitize/sanitizer-reports),
# so that a finding in a program whose output a test throws away, or whose failure it
# expects, is still seen: test.sh fails when any report is there. (Undefined-behaviour
# reports of a program built with both sanitizers always go to its standard error; the
# program aborts all the same.)
sanitize_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
: "${LUMORA_SANITIZER_REPORTS:=$sanitize_dir/../../build-sanitize/sanitizer-reports}"
mkdir -p "$LUMORA_SANITIZER_REPORTS"
LUMORA_SANITIZER_REPORTS="$(cd "$LUMORA_SANITIZER_REPORTS" && pwd)"
export LUMORA_SANITIZER_REPORTS

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=0:log_exe_name=1:log_path=$LUMORA_SANITIZER_REPORTS/asan"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$sanitize_dir/lsan.supp:print_suppressions=0"
unset sanitize_dir
