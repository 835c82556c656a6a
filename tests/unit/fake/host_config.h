// Types and constants of the fake host that the unit tests run the core against: without a trash.
#pragma once
#include "fake_config.h"

constexpr bool kHasTrash = false;
