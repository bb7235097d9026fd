#include <gtest/gtest.h>
#include "platform/registry/registry.h"
using namespace registry;
TEST(Registry, Placeholder) { EXPECT_TRUE(writeString(Root::CurrentUser, "Software\\A", "x", "y").ok); }
