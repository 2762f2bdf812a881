#pragma once

#include "tests/support/TempHome.h"
