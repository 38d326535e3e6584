// Requests that may be answered out of order (overlapping polls, prediction refreshes on
// connections of their own): each takes a number when it starts, and an answer older than the
// newest one already applied is dropped.
#pragma once

#include <QtGlobal>

class AnswerOrder {
public:
    quint64 start() { return ++started_; }

    // Whether the answer to request `number` may still be applied, which makes it the newest.
    bool apply(quint64 number) {
        if (number < newestApplied_) {
            return false;
        }
        newestApplied_ = number;
        return true;
    }
    quint64 newestApplied() const { return newestApplied_; }

    // For a reset that makes whatever the requests under way would bring stale: takes a new
    // number that counts as applied at once, so their answers are dropped. With none under way
    // no number is taken.
    void supersedeAll() {
        if (started_ > newestApplied_) {
            newestApplied_ = start();
        }
    }

private:
    quint64 started_ = 0;
    quint64 newestApplied_ = 0;
};
