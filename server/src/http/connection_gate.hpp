// How many connections may be open at once: in all, from one client address, and how many of
// them are kept for one listener alone, so that a flood on the data listener cannot take the
// capacity that sign-ins need. Counting only; the server closes what the gate refuses.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace obrix::http {

class ConnectionGate {
public:
    enum class Verdict { Admitted, AllTaken, AddressFull };

    // One admitted connection; it leaves the gate when the ticket is destroyed.
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&& other) noexcept;
        ~Ticket();
        explicit operator bool() const { return gate_ != nullptr; }

    private:
        friend class ConnectionGate;
        Ticket(ConnectionGate* gate, std::size_t listener, std::string address)
            : gate_(gate), listener_(listener), address_(std::move(address)) {}
        void release();

        ConnectionGate* gate_ = nullptr;
        std::size_t listener_ = 0;
        std::string address_;  // empty: not counted against an address
    };

    // `reserved[i]`: connections that only listener i may use; their sum must stay below
    // `total`. `per_address` bounds the connections of one address group (an IPv4 address,
    // an IPv6 /64) across all listeners.
    ConnectionGate(std::size_t total, std::size_t per_address, std::vector<std::size_t> reserved);
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    // Admits a connection from `address` on `listener`, or says why not. An address that is
    // a trusted reverse proxy carries many clients: `count_address` false exempts it from the
    // per-address bound (never from the total).
    Verdict admit(std::size_t listener, std::string_view address, bool count_address,
                  Ticket& ticket);

    std::size_t open() const;
    std::size_t open(std::size_t listener) const;
    // Waits until every ticket is gone or the deadline passes; true when none is left.
    bool wait_until_closed(std::chrono::steady_clock::time_point deadline);

private:
    void release(std::size_t listener, const std::string& address);

    const std::size_t total_;
    const std::size_t per_address_;
    const std::vector<std::size_t> reserved_;
    mutable std::mutex mutex_;
    std::condition_variable all_closed_;
    std::size_t open_ = 0;
    std::vector<std::size_t> open_per_listener_;
    std::unordered_map<std::string, std::size_t> open_per_address_;
};

}  // namespace obrix::http
