/*
 * Keeps one shoe's dealing and its JSON side by side. deal() draws a hand, records the outcome
 * with the analysis, and appends the rendered mark and any new history entries to running
 * comma-separated strings. snapshot() wraps those strings in brackets and adds freshly rendered
 * next-hand forecasts, so a snapshot costs a copy rather than a re-render of every hand.
 * make_shoe_id draws ids from getrandom, apart from the shuffle.
 */
#include "table/shoe_session.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>

#include "table/wire_json.hpp"

namespace obrix::table {
namespace {

// A comma goes only between items, so the list never starts or ends with one.
void append_item(std::string& list, const std::string& item) {
    if (!list.empty()) {
        list += ',';
    }
    list += item;
}

}  // namespace

ShoeSession::ShoeSession(std::string shoe_id, baccarat::Shoe shoe)
    : shoe_id_(std::move(shoe_id)), dealer_(std::move(shoe)) {}

const baccarat::Hand& ShoeSession::deal() {
    last_hand_ = dealer_.deal();
    const auto added = analysis_.record(last_hand_.outcome);
    // hands() is read after record, so the position includes the hand just dealt.
    append_item(marks_, render_mark(shoe_id_, analysis_.hands(), last_hand_.outcome));
    for (const strategies::HistoryEntry& entry : added) {
        append_item(history_, render_history_entry(entry));
    }
    return last_hand_;
}

std::shared_ptr<const Snapshot> ShoeSession::snapshot() const {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->shoe_id = shoe_id_;
    snapshot->hands = analysis_.hands();

    // The two extra bytes are for the brackets, so the body fits the reserved space.
    snapshot->marks_body.reserve(marks_.size() + 2);
    snapshot->marks_body += '[';
    snapshot->marks_body += marks_;
    snapshot->marks_body += ']';

    std::string next;
    for (std::size_t i = 0; i < strategies::kStrategyCount; ++i) {
        append_item(next, render_next_forecast(strategies::kStrategies[i].name,
                                               analysis_.next()[i].forecast));
    }
    std::string& body = snapshot->predictions_body;
    body.reserve(next.size() + history_.size() + 40);
    body += R"({"nextPredictions":[)";
    body += next;
    body += R"(],"history":[)";
    body += history_;
    body += "]}";
    return snapshot;
}

std::string make_shoe_id() {
    // From the operating system, never from the shuffle's stream: with a seed, an id drawn from
    // that stream would give away where it stands, and so the seed and every card to come.
    std::uint32_t bits = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&bits);
    std::size_t got = 0;
    // getrandom can return fewer bytes than asked or fail with EINTR. The loop retries until all
    // four bytes are filled and throws on any other error.
    while (got < sizeof bits) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bits - got, 0);
        if (n < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        got += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    char id[9];
    // The buffer holds eight hex digits and the terminating NUL; %08x pads with zeros, so every id
    // has exactly eight digits.
    std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(bits));
    return id;
}

}  // namespace obrix::table
