// The fake host with the command line, usage screen and exit statuses of Windows.
#pragma once
#include "../fake_config.h"

constexpr bool kLongOptions = true;
constexpr bool kDashOptions = false;
constexpr char kProgramName[] = "vorn";
constexpr bool kUsageSummary = true;
constexpr unsigned char kExitStatuses[3] = {0, 1, 2};
constexpr bool kHasTrash = true;
constexpr bool kHasRetention = true;
constexpr bool kHasUndo = true;
constexpr char kUndoRefusal[] = "";
#define VORN_TRASH_NAME "the Recycle Bin"
// A quiet run (/Q) for scripts; the counts close every other run.
constexpr bool kHasQuiet = true;
constexpr bool kClosingCounts = true;
constexpr char kWarningPrefix[] = "";
constexpr const char* kOptionHint = nullptr;
