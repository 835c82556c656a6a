// The OS/2 host's screen: set up before the run.
#pragma once

// Takes the colour attribute of all later output from the cell under the cursor.
void ScreenStart();
