// Engine tool hooks (absent on a dedicated server).
#pragma once

#define SERVER_ENGINE_TOOLS_INTERFACE_VERSION "VSERVERENGINETOOLS001"

class IServerEngineTools
{
public:
	// Operations are added as the game code comes to need them.

	// The map entity text to parse in place of the level's own (the text
	// given when the tools replace nothing).
	virtual const char *GetEntityData(const char *entityData) = 0;

protected:
	~IServerEngineTools() = default;
};
