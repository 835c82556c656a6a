"""The usage screen of the DOS and OS/2 builds, line by line, as both tests expect it."""
VORN_USAGE = [
    "usage:  VORN [options] files to keep...",
    "",
    "options:",
    "  /P  Prompt for confirmation on delete of each file.",
    "  /V  Verbose mode. Tell what is happening.",
    "  /L  List the files that would be deleted; delete nothing.",
    "  /?  This screen.",
]
