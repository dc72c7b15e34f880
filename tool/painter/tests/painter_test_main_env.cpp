#include "PainterTestSupport.h"

// Registered before main runs; gtest_main calls it around all tests.
static ::testing::Environment* const kQtEnv = ::testing::AddGlobalTestEnvironment(new kv::painter::QtAppEnvironment);
