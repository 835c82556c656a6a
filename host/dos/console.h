// The DOS build's text screen and keyboard.
#pragma once

// Reads the screen's geometry from the BIOS and takes the colours of the cell under the cursor.
void ConsoleStart();
