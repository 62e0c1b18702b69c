// The three interface factories the engine handed the server at start-up,
// kept for the parts that connect their own interfaces later (the physics
// start-up reads them).
#pragma once

#include "tier1/interface.h"

struct FactoryList
{
	InterfaceFactory engineFactory;
	InterfaceFactory physicsFactory;
	InterfaceFactory fileSystemFactory;
};

// Copies the three factories in and out.
void FactoryList_Store(const FactoryList &factories);
void FactoryList_Get(FactoryList &factories);
