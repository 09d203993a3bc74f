/*
 * Registers the event logger with the type registry under its class name.
 */
#include "game/analytics/GameAnalyticsRegistration.h"

#include "engine/core/Reflection.h"
#include "game/analytics/GameEventLogger.h"

void RegisterGameAnalyticsTypes() { engine::TypeRegistry::Instance().Register<GameEventLogger>("GameEventLogger"); }
