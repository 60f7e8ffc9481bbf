// Every end-to-end test program sees only the windows of the copies it
// started: a socket folder of its own.
#include "testsupport.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PrivateRuntimeDir("plovan-e2e"));
    return RUN_ALL_TESTS();
}
