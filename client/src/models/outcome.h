// The outcome vocabulary every part of the client speaks: "Player", "Banker", "Tie",
// compared exactly, and "Unknown" for a mark that reads as none of them.
#pragma once

#include <QStringView>

namespace Outcome {

inline constexpr QStringView player = u"Player";
inline constexpr QStringView banker = u"Banker";
inline constexpr QStringView tie = u"Tie";
inline constexpr QStringView unknown = u"Unknown";

}  // namespace Outcome
