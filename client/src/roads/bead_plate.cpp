#include "roads/bead_plate.h"

#include "models/outcome.h"

namespace roads {

namespace {

BeadKind kindOf(const QString& outcome) {
    // The words as the feed writes them first: an exact match is far cheaper than one that
    // folds case, and it is what nearly every hand holds.
    if (outcome == Outcome::banker) {
        return BeadKind::Banker;
    }
    if (outcome == Outcome::player) {
        return BeadKind::Player;
    }
    if (outcome == Outcome::tie) {
        return BeadKind::Tie;
    }
    if (outcome.compare(Outcome::banker, Qt::CaseInsensitive) == 0) {
        return BeadKind::Banker;
    }
    if (outcome.compare(Outcome::player, Qt::CaseInsensitive) == 0) {
        return BeadKind::Player;
    }
    if (outcome.compare(Outcome::tie, Qt::CaseInsensitive) == 0) {
        return BeadKind::Tie;
    }
    return BeadKind::Other;
}

QStringView labelOf(BeadKind kind) {
    switch (kind) {
        case BeadKind::Banker:
            return u"뱅";
        case BeadKind::Player:
            return u"플";
        case BeadKind::Tie:
            return u"타";
        case BeadKind::Other:
            break;
    }
    return {};
}

}  // namespace

QList<Bead> beadPlate(const QList<BaccaratResult>& results) {
    QList<Bead> beads(results.size());
    Bead* bead = beads.data();
    for (qsizetype i = 0; i < results.size(); ++i) {
        const BeadKind kind = kindOf(results[i].outcome);
        bead[i] = Bead{kind, labelOf(kind), static_cast<int>(i / kBeadRows),
                       static_cast<int>(i % kBeadRows)};
    }
    return beads;
}

}  // namespace roads
