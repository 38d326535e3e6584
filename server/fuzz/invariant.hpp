// A broken invariant in a server fuzz target: says which, then aborts so libFuzzer keeps the
// input as a finding. An expected refusal of bad input is an answer, never this.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace obrix::fuzz {

// Straight to descriptor 2: the targets point the C stream `stderr` elsewhere (quiet_server_log).
inline void require(bool holds, std::string_view invariant) {
    if (!holds) {
        constexpr std::string_view kPrefix = "broken invariant: ";
        [[maybe_unused]] auto a = ::write(2, kPrefix.data(), kPrefix.size());
        [[maybe_unused]] auto b = ::write(2, invariant.data(), invariant.size());
        [[maybe_unused]] auto c = ::write(2, "\n", 1);
        std::abort();
    }
}

// The server logs every sign-in attempt to the C stream `stderr`; at fuzzing speed that would
// bury libFuzzer's own lines. libFuzzer and the sanitizers write to descriptor 2 directly (and
// libFuzzer took its copy of the stream before this runs), so only the server's lines go.
inline void quiet_server_log() {
    if (std::FILE* null = std::fopen("/dev/null", "w")) {
        stderr = null;
    }
}

}  // namespace obrix::fuzz
