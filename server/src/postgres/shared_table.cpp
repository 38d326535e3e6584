#include "postgres/shared_table.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace obrix::postgres {
namespace {

using Clock = std::chrono::steady_clock;

// The table's lead is the advisory lock (20290, 1), held by the dealer's session for as long as
// it lives: when the dealer dies, the database ends the session and frees the lock.
constexpr std::string_view kTryLead = "SELECT pg_try_advisory_lock(20290, 1)";

constexpr std::string_view kListen = "LISTEN obrix_table";

constexpr std::string_view kNewer =
    "SELECT seq, shoe_id, hands, marks_body, predictions_body FROM table_snapshot "
    "WHERE id = 1 AND seq > $1";

// One statement, so one transaction: the row and the announcement go together, and only from
// the session that holds the lead (a dealer that lost it writes nothing).
constexpr std::string_view kPublish = R"(
WITH written AS (
    UPDATE table_snapshot
       SET seq = seq + 1, shoe_id = $1, hands = $2, marks_body = $3, predictions_body = $4,
           dealer = $5, written_at = now()
     WHERE id = 1 AND EXISTS (
           SELECT 1 FROM pg_locks
            WHERE locktype = 'advisory' AND pid = pg_backend_pid() AND granted
              AND classid = 20290 AND objid = 1 AND objsubid = 2)
    RETURNING seq)
SELECT seq, pg_notify('obrix_table', seq::text) FROM written)";

}  // namespace

SharedTable::SharedTable(SharedTableSettings settings, RandomSource random,
                         table::SnapshotBoard& board, Log log)
    : settings_(std::move(settings)),
      random_(std::move(random)),
      board_(board),
      log_(std::move(log)) {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

SharedTable::~SharedTable() {
    stop();
    ::close(wake_fd_);
}

void SharedTable::start() {
    if (thread_.joinable()) {
        return;
    }
    connect();
    try_to_lead();
    if (dealing()) {
        deal();
    }
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void SharedTable::stop() {
    if (!thread_.joinable()) {
        return;
    }
    thread_.request_stop();
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
    thread_.join();
    connection_.reset();
    dealing_ = false;
    connected_ = false;
}

std::optional<std::string> SharedTable::unavailable() const {
    if (!connected()) {
        return "the database is out of reach";
    }
    return std::nullopt;
}

void SharedTable::connect() {
    connection_.emplace(settings_.conninfo);
    connection_->run_script(kListen);
    connected_ = true;
    if (outage_logged_) {
        log_(false, "table: the database is back, following the table");
        outage_logged_ = false;
    }
    // Notifications sent while away are lost: read the newest snapshot now.
    follow();
    next_lead_try_ = Clock::now();
}

void SharedTable::follow() {
    const Result rows = connection_->run(kNewer, {param(newest_.load())});
    if (rows.rows() == 0) {
        return;
    }
    auto snapshot = std::make_shared<table::Snapshot>(table::Snapshot{
        .shoe_id = rows.text(0, 1),
        .hands = static_cast<int>(rows.integer(0, 2)),
        .marks_body = rows.text(0, 3),
        .predictions_body = rows.text(0, 4),
    });
    if (!snapshot->shoe_id.empty()) {
        shoe_seen_ = snapshot->shoe_id;
    }
    board_.publish(std::move(snapshot));
    newest_ = rows.integer(0, 0);
}

void SharedTable::try_to_lead() {
    next_lead_try_ = Clock::now() + settings_.lead_retry;
    if (!connection_->run(kTryLead).boolean(0, 0)) {
        return;
    }
    dealing_ = true;
    // After a lost connection the same instance may win the lead back with nobody dealing in
    // between: then its shoe goes on where it was.
    if (program_ && written_ == newest_.load()) {
        log_(false, "table: dealing again, the shoe goes on");
    } else {
        table::TableTiming timing = settings_.timing;
        if (newest_.load() > 0) {
            timing.start_hands = 1;  // the table was open before: no head start for a new shoe
        }
        program_.emplace(random_(), timing);
        program_->follows_shoe(shoe_seen_);
        log_(false, newest_.load() > 0 ? "table: took the lead from a dealer that left; a new "
                                         "shoe begins"
                                       : "table: took the lead; dealing");
    }
    next_hand_ = Clock::now();
}

void SharedTable::deal() {
    table::TableStep step = program_->advance();
    const table::Snapshot& snapshot = *step.snapshot;
    const Result written =
        connection_->run(kPublish, {param(snapshot.shoe_id), param(std::int64_t{snapshot.hands}),
                                    param(snapshot.marks_body), param(snapshot.predictions_body),
                                    param(settings_.instance)});
    if (written.rows() == 0) {
        // The session lost the lock without losing the connection (an operator ended it).
        dealing_ = false;
        log_(true, "table: the lead was lost; following again");
        return;
    }
    written_ = written.integer(0, 0);
    newest_ = written_;
    if (!snapshot.shoe_id.empty()) {
        shoe_seen_ = snapshot.shoe_id;
    }
    board_.publish(std::move(step.snapshot), step.dealt);
    next_hand_ += std::chrono::duration_cast<Clock::duration>(step.wait);
    // After a stall (a slow database, a suspended machine), the normal pace, not a burst.
    next_hand_ = std::max(next_hand_, Clock::now());
}

void SharedTable::lose_connection(const std::string& why) {
    if (dealing()) {
        log_(true, "table: stopped dealing, the database connection failed: " + why);
    } else if (!outage_logged_) {
        log_(true, "table: cannot reach the database, serving the last snapshot: " + why);
    }
    outage_logged_ = true;
    dealing_ = false;
    connected_ = false;
    connection_.reset();
}

void SharedTable::wait(Clock::time_point until, bool for_notifications) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    pollfd fds[2] = {{wake_fd_, POLLIN, 0},
                     {for_notifications ? connection_->socket() : -1, POLLIN, 0}};
    ::poll(fds, 2, static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000)));
}

void SharedTable::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        try {
            if (!connection_) {
                connect();
            }
            const auto now = Clock::now();
            if (!dealing() && now >= next_lead_try_) {
                try_to_lead();
            }
            if (dealing() && Clock::now() >= next_hand_) {
                deal();
            }
            wait(dealing() ? next_hand_ : next_lead_try_, true);
            if (stop.stop_requested()) {
                break;
            }
            // The dealer hears its own announcements; it already has what they announce.
            if (!connection_->take_notifications().empty() && !dealing()) {
                follow();
            }
        } catch (const std::exception& error) {
            // A lost connection, mostly; anything else is handled the same way: start afresh.
            lose_connection(error.what());
            wait(Clock::now() + settings_.reconnect_pause, false);
        }
    }
}

}  // namespace obrix::postgres
