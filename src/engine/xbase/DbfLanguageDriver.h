// The code page of a dBASE/FoxPro table's names, from the marks its header keeps.
#pragma once

#include <cstdint>
#include <string_view>

#include "CodePage.h"

// Header byte 29: a dBASE language driver id or a FoxPro code page mark; unknown for 0x00 and
// for ids no writer documents (0xF0 is one writer's private UTF-8 mark, not a standard id).
CodePageNumber codePageOfLanguageDriver(std::uint8_t id);

// A dBASE level 7 language driver name: "DB866RU0" is code page 866, "DBWINUS0" Windows-1252;
// unknown for anything else.
CodePageNumber codePageOfDriverName(std::string_view name);
