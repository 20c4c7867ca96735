#pragma once

#include <chrono>
#include <functional>

namespace ostrune::test {

// Pumps real events until done() holds; false when the limit passes first. Virtual time, where a
// test uses it, stands still meanwhile.
[[nodiscard]] bool waitUntil(const std::function<bool()>& done,
                             std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace ostrune::test
