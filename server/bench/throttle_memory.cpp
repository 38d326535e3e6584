// The sign-in throttle's resident memory under a flood of names nobody has: the server's own
// throttle (the in-memory store at its default bounds) takes 1,000,000 failed attempts, each
// for a name of its own, then as many again, then a million sign-ins from new addresses, each
// leaving a thirty-day mark; the process's VmRSS is printed before and after each million, and
// whether a block set before the floods still holds. Run by abuse.sh; not a test.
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

// Prints the entries held, what was dropped or refused, and the resident memory.
void report(const obrix::accounts::MemoryThrottleStore& store, const char* what, long count,
            long refused, long before, double seconds, bool block_holds) {
    const long after = resident_kilobytes();
    std::printf(
        "throttle: after %ld %s (%ld refused): %zu entries (%zu marks), %llu evicted so far, "
        "resident %.1f MB (+%.1f MB), %.1f s; the block set before: %s\n",
        count, what, refused, store.size(), store.marks(),
        static_cast<unsigned long long>(store.evicted()), after / 1024.0, (after - before) / 1024.0,
        seconds, block_holds ? "holds" : "GONE");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace obrix::accounts;
    using namespace std::chrono_literals;
    const long names = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1'000'000;
    // Ten thousand attempts a second, far more than two hashing threads check: the store fills
    // faster than any flood could fill it, and a fifteen-minute block lives through all three.
    std::chrono::steady_clock::time_point now{1h};
    auto store = std::make_shared<MemoryThrottleStore>(MemoryThrottleStore::Bounds{},
                                                       [&now] { return now; });
    LoginThrottle throttle(store, std::vector<unsigned char>(32, 1));

    const long before = resident_kilobytes();
    std::printf("throttle: room for %zu counters and %zu marks, resident %.1f MB before any name\n",
                store->bounds().counters, store->bounds().marks, before / 1024.0);
    // One account blocked from one address before the floods: it must hold through them.
    for (int i = 0; i < 5; ++i) {
        throttle.failed(throttle.begin("name:victim", "192.0.2.1"));
    }
    const auto block_holds = [&] {
        return throttle.begin("name:victim", "192.0.2.1").refused_by == ThrottleBlock::Pair;
    };
    for (int round = 1; round <= 3; ++round) {
        const auto started = std::chrono::steady_clock::now();
        long refused = 0;
        for (long i = 0; i < names; ++i) {
            const long n = (round - 1) * names + i;
            now += 100us;
            if (round == 3) {
                // People signing in from address after address: a mark each, for thirty days.
                const auto attempt = throttle.begin("name:member" + std::to_string(n),
                                                    "2001:db8:" + std::to_string(n) + "::1");
                if (attempt.refused_by != ThrottleBlock::None) {
                    ++refused;
                    continue;
                }
                throttle.succeeded(attempt);
                continue;
            }
            const auto attempt = throttle.begin("name:" + std::to_string(n), address_of(n));
            if (attempt.refused_by != ThrottleBlock::None) {
                ++refused;
                continue;
            }
            throttle.failed(attempt);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        report(*store, round == 3 ? "sign-ins from new addresses" : "distinct names",
               round == 3 ? names : round * names, refused, before, took.count(), block_holds());
    }
    return 0;
}
