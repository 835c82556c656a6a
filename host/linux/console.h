// The Linux host's screen and keys: set up before the run.
#pragma once

// Opens standard output and the terminal that gives the keys.
void ScreenStart();
