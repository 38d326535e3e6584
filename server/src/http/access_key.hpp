// The data endpoints' access key check. Both sides are hashed before a constant-time compare,
// so neither the content nor the length of the key leaks through the answer time.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace obrix::http {

class AccessKey {
public:
    // An empty key is refused: it would open the data endpoints to anyone.
    explicit AccessKey(std::string_view key);
    ~AccessKey();

    bool matches(std::optional<std::string_view> presented) const;

private:
    std::array<unsigned char, 32> digest_{};
};

}  // namespace obrix::http
