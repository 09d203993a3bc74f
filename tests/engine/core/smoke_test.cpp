/*
 * Checks only that the three core headers compile alongside gtest.
 */
#include <gtest/gtest.h>
#include "engine/core/World.h"
#include "engine/core/Task.h"
#include "engine/core/Reflection.h"
TEST(Placeholder, Builds) { SUCCEED(); }
