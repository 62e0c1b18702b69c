// Sound-script lookups.
#pragma once

#include "tier1/interface.h"

#define SOUNDEMITTERSYSTEM_INTERFACE_VERSION "VSoundEmitter002"

class ISoundEmitterSystem
{
public:
	// The system connects itself to the engine's interfaces; false ends start-up.
	virtual bool Connect(InterfaceFactory factory) = 0;

protected:
	~ISoundEmitterSystem() = default;
};
