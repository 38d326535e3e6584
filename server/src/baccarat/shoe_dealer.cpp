/*
 * Burns the shoe at construction, then deals hands through play_hand, counting every hand and each
 * one begun after the cut card was already out.
 */
#include "baccarat/shoe_dealer.hpp"

#include <stdexcept>
#include <utility>

namespace obrix::baccarat {

ShoeDealer::ShoeDealer(Shoe shoe) : shoe_(std::move(shoe)) {
    burned_ = shoe_.burn();
}

Hand ShoeDealer::deal() {
    if (finished()) {
        throw std::logic_error("the shoe is closed");
    }
    const bool cut_was_out = shoe_.cut_card_out();
    Hand hand = play_hand([this] { return shoe_.draw(); });
    ++hands_dealt_;
    if (cut_was_out) {
        ++hands_after_cut_;
    }
    return hand;
}

}  // namespace obrix::baccarat
