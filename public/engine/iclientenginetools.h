// The engine's client tool hooks ("VCLIENTENGINETOOLS001"): the client tells
// the engine's tools of its level and render events.
#pragma once

#define VCLIENTENGINETOOLS_INTERFACE_VERSION "VCLIENTENGINETOOLS001"

class IClientEngineTools
{
public:
	virtual void LevelStartBeforeEntities() = 0;
	virtual void LevelStartAfterEntities() = 0;
	virtual void LevelEndBeforeEntities() = 0;
	virtual void LevelEndAfterEntities() = 0;
	virtual void PreRender() = 0;
	virtual void PostRender() = 0;

protected:
	~IClientEngineTools() = default;
};
