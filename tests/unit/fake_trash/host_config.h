// Types and constants of the fake host with a trash, for the unit tests of trash mode.
#pragma once
#include "../fake/fake_config.h"

constexpr bool kHasTrash = true;
