# Sourced by fuzz.sh and test-sanitizers.sh: the sanitizers their clang builds carry, and how
# the sanitizers report: any finding ends the program with a stack of named functions.
sanitizer_flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
export UBSAN_OPTIONS=print_stacktrace=1
export ASAN_OPTIONS=strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
