// The length of a day in the unit times of day and timestamps are kept in.
#pragma once

#include <cstdint>

inline constexpr std::int64_t MillisecondsPerDay = 86'400'000;
