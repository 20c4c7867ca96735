#pragma once

// What the script runner and its helper process exchange. The runner writes one request to the
// helper's standard input: the script and the configuration's JSON text, each as a 4-byte
// big-endian length and the UTF-8 bytes. The helper answers on its standard output with frames
// of one kind byte, a 4-byte big-endian length and the payload: any number of console lines,
// then one result or one failure. Plain C++ on both sides: the helper links nothing of the
// application.

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrune::script_channel {

enum class Kind : char {
    log = 'L',      // console.log
    warn = 'W',     // console.warn
    error = 'E',    // console.error
    result = 'R',   // the JSON text of the configuration main returned
    failure = 'X',  // the error text, "ERROR: ..."
};

// The core takes no larger configuration through its channel.
inline constexpr uint32_t kMaxResultBytes = 64u << 20;
// A request part larger than this is refused before it is read.
inline constexpr uint32_t kMaxRequestPartBytes = 256u << 20;
// A console line is cut at this length; a run writes at most kMaxConsoleBytes in all.
inline constexpr uint32_t kMaxConsoleLineBytes = 8u << 10;
inline constexpr uint32_t kMaxConsoleBytes = 1u << 20;
// Error texts are cut at this length (a thrown message can be as long as memory allows).
inline constexpr uint32_t kMaxErrorBytes = 64u << 10;
// Memory one evaluation may take, beyond what the engine reserves when it starts.
inline constexpr uint32_t kMemoryLimitMiB = 1024;

// Exit codes of the helper besides 0.
inline constexpr int kExitOutOfMemory = 3;
inline constexpr int kExitBadRequest = 4;

inline void appendLength(std::string& out, uint32_t n) {
    out.push_back(char(n >> 24));
    out.push_back(char(n >> 16));
    out.push_back(char(n >> 8));
    out.push_back(char(n));
}

inline uint32_t readLength(const char* in) {
    const auto* b = reinterpret_cast<const unsigned char*>(in);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

inline std::string frame(Kind kind, std::string_view payload) {
    std::string out;
    out.reserve(5 + payload.size());
    out.push_back(char(kind));
    appendLength(out, uint32_t(payload.size()));
    out.append(payload);
    return out;
}

// The largest payload a frame of that kind may carry; 0 for an unknown kind.
inline uint32_t maxPayload(char kind) {
    switch (Kind(kind)) {
        case Kind::log:
        case Kind::warn:
        case Kind::error:
            return kMaxConsoleLineBytes + 64;
        case Kind::result:
            return kMaxResultBytes;
        case Kind::failure:
            return kMaxErrorBytes;
    }
    return 0;
}

// The failure of an evaluation that ran past its time limit.
inline std::string timeLimitText(long long ms) {
    const std::string amount =
        ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    return "ERROR: The script did not finish within " + amount + " and was stopped";
}

}  // namespace ostrune::script_channel
