// Whether a year, month and day name a day of the Gregorian calendar: the one test of a date
// that every reader and writer of dates uses.
#pragma once

#include <chrono>

inline bool isCalendarDate(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    return std::chrono::year_month_day(std::chrono::year(year),
                                       std::chrono::month(static_cast<unsigned>(month)),
                                       std::chrono::day(static_cast<unsigned>(day)))
        .ok();
}
