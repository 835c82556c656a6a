// The rules that keep files by their modification times, under the conventions of Linux and of
// Windows: their values and refusals, the newest N and the files newer than an age.
#include "vorn_test.h"
