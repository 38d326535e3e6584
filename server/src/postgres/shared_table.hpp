// The one table of several instances sharing a database. The instance holding an advisory
// lock deals: it writes each snapshot to the database and announces it with NOTIFY; every
// instance listens and serves the newest snapshot it has seen from memory. When the dealer
// goes, another takes the lock within about `lead_retry` and deals a new shoe.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "baccarat/shuffle_random.hpp"
#include "postgres/connection.hpp"
#include "table/snapshot.hpp"
#include "table/snapshot_source.hpp"
#include "table/table_program.hpp"

namespace obrix::postgres {

struct SharedTableSettings {
    std::string conninfo;
    table::TableTiming timing;
    // Written beside each snapshot, so an operator can tell which instance dealt it.
    std::string instance;
    // How often an instance that does not deal asks for the lead.
    std::chrono::milliseconds lead_retry{1000};
    // The pause between attempts to reach the database while it is away.
    std::chrono::milliseconds reconnect_pause{500};
};

class SharedTable final : public table::SnapshotSource {
public:
    using RandomSource = std::function<baccarat::ShuffleRandom()>;
    using Log = std::function<void(bool warning, const std::string& line)>;

    // `random` gives the shuffle source of each new dealing term.
    SharedTable(SharedTableSettings settings, RandomSource random, table::SnapshotBoard& board,
                Log log);
    ~SharedTable() override;
    SharedTable(const SharedTable&) = delete;
    SharedTable& operator=(const SharedTable&) = delete;

    // Connects, takes the lead if nobody holds it, and publishes the newest snapshot before
    // returning; throws PgError when the database cannot be reached.
    void start() override;
    // Stops, closing the connection: the lead passes to another instance at once.
    void stop() override;

    bool dealing() const override { return dealing_.load(); }
    std::optional<std::string> unavailable() const override;
    // Whether the table's connection to the database is up; false from a failure until it
    // is made again.
    bool connected() const { return connected_.load(); }
    // The sequence number of the newest snapshot served here.
    std::int64_t newest() const { return newest_.load(); }

private:
    void run(std::stop_token stop);
    void connect();
    void follow();
    void try_to_lead();
    void deal();
    void lose_connection(const std::string& why);
    // Waits until `until`, a notification or a stop, whichever comes first.
    void wait(std::chrono::steady_clock::time_point until, bool for_notifications);

    const SharedTableSettings settings_;
    const RandomSource random_;
    table::SnapshotBoard& board_;
    const Log log_;

    // Touched by the table's thread only, once started.
    std::optional<Connection> connection_;
    std::optional<table::TableProgram> program_;
    std::int64_t written_ = -1;  // the last snapshot this instance wrote
    std::string shoe_seen_;      // the newest shoe id the board showed
    std::chrono::steady_clock::time_point next_hand_;
    std::chrono::steady_clock::time_point next_lead_try_;
    bool outage_logged_ = false;

    std::atomic<bool> dealing_{false};
    std::atomic<bool> connected_{false};
    std::atomic<std::int64_t> newest_{0};
    int wake_fd_ = -1;
    std::jthread thread_;
};

}  // namespace obrix::postgres
