// The lines of the usage screen that Linux and Windows share: those before the options, and the
// exit statuses after them.
#pragma once
#include <string>

const std::string kUsageHead =
    "usage:  vorn [options] files to keep...\r\n"
    "Deletes every other file in the current directory.\r\n"
    "\r\n"
    "options:\r\n";

const std::string kUsageStatuses =
    "\r\n"
    "exit status:\r\n"
    "  0  The run did all it was asked.\r\n"
    "  1  Some file it meant to delete is still there.\r\n"
    "  2  Refused before anything was touched.\r\n";
