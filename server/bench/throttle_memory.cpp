// The sign-in throttle's resident memory under a flood of names nobody has: the server's own
// throttle (the in-memory store at its default capacity) takes 1,000,000 failed attempts, each
// for a name of its own, and then as many again; the process's VmRSS is printed before, after
// the first million and after the second. Run by abuse.sh; not a test.
//
// usage: obrix-throttle-memory [names]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "accounts/login_throttle.hpp"
#include "accounts/memory_throttle_store.hpp"

namespace {

long resident_kilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Ten names from each address, under its limit of 20, so that no attempt is refused and every
// one leaves its counts behind, as a slow flood from many addresses would.
std::string address_of(long n) {
    const long group = n / 10;
    return "10." + std::to_string(group >> 16 & 255) + "." + std::to_string(group >> 8 & 255) +
           "." + std::to_string(group & 255);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace obrix::accounts;
    const long names = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1'000'000;
    auto store = std::make_shared<MemoryThrottleStore>();
    LoginThrottle throttle(store, std::vector<unsigned char>(32, 1));

    const long before = resident_kilobytes();
    std::printf("throttle: capacity %zu entries, resident %.1f MB before any name\n",
                store->capacity(), before / 1024.0);
    for (int round = 1; round <= 2; ++round) {
        const auto started = std::chrono::steady_clock::now();
        long refused = 0;
        for (long i = 0; i < names; ++i) {
            const long n = (round - 1) * names + i;
            const auto attempt = throttle.begin("name:" + std::to_string(n), address_of(n));
            if (attempt.refused_by != ThrottleBlock::None) {
                ++refused;
                continue;
            }
            throttle.failed(attempt);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        const long after = resident_kilobytes();
        std::printf(
            "throttle: after %ld distinct names (%ld refused): %zu entries, %llu evicted so "
            "far, resident %.1f MB (+%.1f MB), %.1f s\n",
            round * names, refused, store->size(),
            static_cast<unsigned long long>(store->evicted()), after / 1024.0,
            (after - before) / 1024.0, took.count());
    }
    return 0;
}
