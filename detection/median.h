#pragma once

#include <algorithm>
#include <vector>

namespace arv::detail {

// The middle of the values (of two middles, the upper), which must not be empty; their order
// is changed.
template <typename T>
T median(std::vector<T>& values) {
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace arv::detail
