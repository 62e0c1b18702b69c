/*
 * Keeps one shared copy of the factories, null until first stored.
 */
#include "game_shared/core/factorylist.h"

namespace
{
FactoryList g_FactoryList = {};
}

void FactoryList_Store(const FactoryList &factories)
{
	g_FactoryList = factories;
}

void FactoryList_Get(FactoryList &factories)
{
	factories = g_FactoryList;
}
