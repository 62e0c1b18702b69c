// The engine's dynamic lights and effects ("VEngineEffects001"). No
// operation of it is called by the client yet.
#pragma once

#define VENGINE_EFFECTS_INTERFACE_VERSION "VEngineEffects001"

class IVEfx
{
protected:
	~IVEfx() = default;
};
