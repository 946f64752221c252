// libFuzzer entry point: see fuzz_checks.h for what is checked.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

// Wraps the fuzzer's bytes by explicit length, so embedded zero bytes survive, and turns a failed
// property into an abort that libFuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::string failure = cl::fuzz::CheckLockLinesInput(input);
    if (!failure.empty()) {
        std::fprintf(stderr, "property failed: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
