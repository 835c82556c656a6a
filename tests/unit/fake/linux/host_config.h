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
constexpr bool kHasUndo = true;
constexpr char kUndoRefusal[] = "";
// A quiet run (-q) for scripts and cron; the counts close every other run. Warnings share standard
// error with other programs', so they name the program, and a refused option points to the help.
constexpr bool kHasQuiet = true;
constexpr bool kClosingCounts = true;
constexpr char kWarningPrefix[] = "vorn: ";
constexpr const char* kOptionHint = "Try 'vorn --help'.";
