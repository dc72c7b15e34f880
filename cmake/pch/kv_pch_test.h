// What the test programs add to the precompiled headers (Qt Test cannot be
// among them: it defines a macro that differs from one test to the next).
#include <gtest/gtest.h>
