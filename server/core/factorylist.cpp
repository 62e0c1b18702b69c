/*
 * Keeps one copy of the interface factories, all null until stored.
 */
#include "server/core/factorylist.h"

namespace
{
FactoryList g_FactoryList = {nullptr, nullptr, nullptr};
}

void FactoryList_Store(const FactoryList &factories)
{
	g_FactoryList = factories;
}

void FactoryList_Get(FactoryList &factories)
{
	factories = g_FactoryList;
}
