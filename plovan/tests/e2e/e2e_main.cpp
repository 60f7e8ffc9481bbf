// Every end-to-end test program sees only the windows of the copies it
// started: a socket folder of its own.
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    // Pictures go to the build's test-png/, wherever the test runs.
    setenv("PLOVAN_TEST_PNG", PLOVAN_E2E_PNG_DIR, 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("plovan-e2e"));
    return RUN_ALL_TESTS();
}
