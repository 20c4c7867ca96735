// Read by the sanitizer runtimes at start-up; ignored in builds without them.

extern "C" {

// System display and font libraries keep caches for the life of the process. Suppressions by
// function name need the symbolizer, which the runtime does not find by itself here.
const char* __lsan_default_options() {
    return "suppressions=" OSTRUNE_LSAN_SUPPRESSIONS
           ":external_symbolizer_path=" OSTRUNE_LLVM_SYMBOLIZER;
}

const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=0";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}
}
