// The interface factories the engine handed the library at start-up, kept
// for the parts that connect their own interfaces later (the physics start-up
// and the client's tool framework read them). The server is handed three
// (engine, physics, file system), the client two (its app-system factory,
// which is the engine's, and the physics factory).
#pragma once

#include "tier1/interface.h"

struct FactoryList
{
	InterfaceFactory engineFactory;
	InterfaceFactory physicsFactory;
#ifdef GAME_DLL
	InterfaceFactory fileSystemFactory;
#endif
};

// Copies the factories in and out.
void FactoryList_Store(const FactoryList &factories);
void FactoryList_Get(FactoryList &factories);
