// Deals the hands of one shoe until it closes: the hand in which the cut card comes out is
// finished, one more hand is dealt, and then the shoe is done.
#pragma once

#include <cstddef>

#include "baccarat/rules.hpp"
#include "baccarat/shoe.hpp"

namespace obrix::baccarat {

class ShoeDealer {
public:
    // Burns the first cards of `shoe` right away, as the croupier does before the first hand.
    explicit ShoeDealer(Shoe shoe);

    bool finished() const { return hands_after_cut_ > 0; }
    // Precondition: !finished().
    Hand deal();

    // The cards the next hand will come from, by point value.
    ValueCounts remaining_values() const { return shoe_.remaining_values(); }
    std::size_t burned() const { return burned_; }
    std::size_t hands_dealt() const { return hands_dealt_; }

private:
    Shoe shoe_;
    std::size_t burned_ = 0;
    std::size_t hands_dealt_ = 0;
    std::size_t hands_after_cut_ = 0;
};

}  // namespace obrix::baccarat
