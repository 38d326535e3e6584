/*
 * Counts open connections against a total, a cap per address group and a reserve per listener, all
 * under one mutex. admit hands out a Ticket whose destruction or reassignment calls release, so
 * each admitted connection is counted down once. wait_until_closed lets shutdown wait for the
 * count to reach zero.
 */
#include "http/connection_gate.hpp"

#include <numeric>
#include <stdexcept>
#include <utility>

#include "accounts/address_group.hpp"

namespace obrix::http {

// The moved-from ticket loses its gate, so only one of the two tickets releases.
ConnectionGate::Ticket::Ticket(Ticket&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)),
      listener_(other.listener_),
      address_(std::move(other.address_)) {}

ConnectionGate::Ticket& ConnectionGate::Ticket::operator=(Ticket&& other) noexcept {
    if (this != &other) {
        release();
        gate_ = std::exchange(other.gate_, nullptr);
        listener_ = other.listener_;
        address_ = std::move(other.address_);
    }
    return *this;
}

ConnectionGate::Ticket::~Ticket() {
    release();
}

void ConnectionGate::Ticket::release() {
    if (gate_ != nullptr) {
        std::exchange(gate_, nullptr)->release(listener_, address_);
    }
}

ConnectionGate::ConnectionGate(std::size_t total, std::size_t per_address,
                               std::vector<std::size_t> reserved)
    : total_(total),
      per_address_(per_address),
      reserved_(std::move(reserved)),
      open_per_listener_(reserved_.size(), 0) {
    // The reserves must leave at least one connection to share: a total of 10 with reserves {1, 0}
    // passes, while reserves summing to 10 throw.
    if (std::accumulate(reserved_.begin(), reserved_.end(), std::size_t{0}) >= total_) {
        throw std::invalid_argument("the reserved connections leave none to share");
    }
}

ConnectionGate::Verdict ConnectionGate::admit(std::size_t listener, std::string_view address,
                                              bool count_address, Ticket& ticket) {
    std::string group = count_address ? accounts::address_group(address) : std::string();
    {
        std::lock_guard lock(mutex_);
        // What the other listeners have reserved and not yet used is not this listener's.
        std::size_t held_for_others = 0;
        for (std::size_t other = 0; other < reserved_.size(); ++other) {
            if (other != listener && open_per_listener_[other] < reserved_[other]) {
                held_for_others += reserved_[other] - open_per_listener_[other];
            }
        }
        if (open_ + held_for_others >= total_) {
            return Verdict::AllTaken;
        }
        // An empty group is not counted, either because count_address was false or because the
        // group came back empty; release skips the same empty group.
        if (!group.empty()) {
            const auto found = open_per_address_.find(group);
            const std::size_t held = found == open_per_address_.end() ? 0 : found->second;
            if (held >= per_address_) {
                return Verdict::AddressFull;
            }
            ++open_per_address_[group];
        }
        ++open_;
        ++open_per_listener_.at(listener);
    }
    // Outside the lock: replacing a ticket releases the one it held.
    ticket = Ticket(this, listener, std::move(group));
    return Verdict::Admitted;
}

void ConnectionGate::release(std::size_t listener, const std::string& address) {
    std::lock_guard lock(mutex_);
    if (!address.empty()) {
        const auto found = open_per_address_.find(address);
        if (found != open_per_address_.end() && --found->second == 0) {
            open_per_address_.erase(found);
        }
    }
    --open_per_listener_[listener];
    // When the last connection closes, any thread in wait_until_closed is woken.
    if (--open_ == 0) {
        all_closed_.notify_all();
    }
}

std::size_t ConnectionGate::open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

std::size_t ConnectionGate::open(std::size_t listener) const {
    std::lock_guard lock(mutex_);
    return open_per_listener_.at(listener);
}

bool ConnectionGate::wait_until_closed(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return all_closed_.wait_until(lock, deadline, [this] { return open_ == 0; });
}

}  // namespace obrix::http
