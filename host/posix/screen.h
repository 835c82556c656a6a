// The Linux host's screen and keys: set up before the run.
#pragma once

// Opens the terminal and finds where its cursor stands.
void ScreenStart();
