// What the Linux host's files module offers the rest of the host.
#pragma once

// Opens the current directory as the run's directory, which every later search and erase acts
// on, and keeps its path for GetCurDir. Called once at start-up, before anything else.
void HoldRunDirectory();
