// A broken invariant in a fuzz target: says which, then aborts so libFuzzer records the input
// as a finding (an expected refusal of bad input is a caught exception, never this).
#pragma once

#include <cstdio>
#include <cstdlib>

inline void require(bool holds, const char* invariant) {
    if (!holds) {
        std::fprintf(stderr, "broken invariant: %s\n", invariant);
        std::abort();
    }
}
