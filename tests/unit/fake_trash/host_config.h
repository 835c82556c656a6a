// The fake host of ../fake/host_config.h, the conventions of DOS and OS/2, but with a trash, as
// Linux and Windows have one: for the tests of trash mode.
#pragma once
#include "../fake/fake_config.h"

constexpr bool kLongOptions = false;
constexpr bool kDashOptions = false;
constexpr char kProgramName[] = "VORN";
constexpr bool kUsageSummary = false;
constexpr unsigned char kExitStatuses[3] = {0, 0, 0};
constexpr bool kHasTrash = true;
constexpr bool kHasRetention = false;
constexpr bool kHasUndo = true;
constexpr char kUndoRefusal[] = "";
// As DOS and OS/2: no quiet run and no counts.
constexpr bool kHasQuiet = false;
constexpr bool kClosingCounts = false;
constexpr char kWarningPrefix[] = "";
constexpr const char* kOptionHint = nullptr;
