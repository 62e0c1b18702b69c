// The engine's client tool hooks ("VCLIENTENGINETOOLS001"): the client tells
// the engine's tools of its level and render events and hands them messages.
#pragma once

#include "tier1/vector.h"

class KeyValues;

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
	// A message for the tools, under the tool handle of the entity it is
	// about (0 for none); the caller keeps and destroys the message. Answers
	// the tools' result.
	virtual bool PostToolMessage(int toolHandle, KeyValues *message) = 0;
	// The tools' camera: whether it shows the local player from outside.
	virtual bool IsThirdPersonCamera() = 0;
	// The tools may change the engine viewport's rectangle before rendering.
	virtual void AdjustEngineViewport(int &x, int &y, int &width, int &height) = 0;
	// The tools may replace the main view; true when they did.
	virtual bool OverrideView(Vector &origin, QAngle &angles, float &fov) = 0;
	// The tools may place the sound listener; true when they did.
	virtual bool OverrideMicrophone(Vector &origin, QAngle &angles) = 0;

protected:
	~IClientEngineTools() = default;
};
