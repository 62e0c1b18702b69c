// The engine's networked string tables (server side).
#pragma once

#define SERVER_STRINGTABLE_INTERFACE_VERSION "VEngineServerStringTable001"

class INetworkStringTableContainer
{
public:
	// Operations are added as the game code comes to need them.

protected:
	~INetworkStringTableContainer() = default;
};
