// Ray and hull traces against the world and entities (server side).
#pragma once

#define ENGINE_TRACE_SERVER_INTERFACE_VERSION "EngineTraceServer003"

class IEngineTrace
{
public:
	// Operations are added as the game code comes to need them.

protected:
	~IEngineTrace() = default;
};
