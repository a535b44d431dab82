// Limits shared by several rooms, each named once with its unit.
#pragma once

namespace common {

inline constexpr float k_min_power_w = 1.0f;  // the powers a rider may have (typed, given or fitted), W
inline constexpr float k_max_power_w = 10000.0f;

}  // namespace common
