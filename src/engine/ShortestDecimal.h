#pragma once

#include <string>

// The shortest decimal text that reads back as exactly `value`, written the way std::to_chars
// writes a double without a format: plain or with an exponent, whichever is shorter (plain on a
// tie), "inf" and "nan" for the rest. Unlike printf it ignores the locale.
//
// std::to_chars itself is not used: its object in the static C++ runtime makes the program load
// the maths library at every start, for a function it never calls.
std::string shortestDecimal(double value);
