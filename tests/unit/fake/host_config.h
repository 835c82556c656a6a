// The fake host with the command line, usage screen and exit statuses of DOS and OS/2.
#pragma once
#include "fake_config.h"

constexpr bool kLongOptions = false;
constexpr bool kDashOptions = false;
constexpr char kProgramName[] = "VORN";
constexpr bool kUsageSummary = false;
constexpr unsigned char kExitStatuses[3] = {0, 0, 0};
constexpr bool kHasTrash = false;
constexpr bool kHasRetention = false;
constexpr bool kHasUndo = false;
constexpr char kUndoRefusal[] = "";
// As DOS and OS/2: no quiet run and no counts.
constexpr bool kHasQuiet = false;
constexpr bool kClosingCounts = false;
constexpr char kWarningPrefix[] = "";
constexpr const char* kOptionHint = nullptr;
