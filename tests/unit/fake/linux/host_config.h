// The fake host with the command line, usage screen and exit statuses of Linux.
#pragma once
#include "../fake_config.h"

constexpr bool kLongOptions = true;
constexpr bool kDashOptions = true;
constexpr char kProgramName[] = "vorn";
constexpr bool kUsageSummary = true;
constexpr unsigned char kExitStatuses[3] = {0, 1, 2};
constexpr bool kHasTrash = true;
constexpr bool kHasRetention = true;
