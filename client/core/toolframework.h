// CToolFrameworkClient: the per-frame game system that forwards the client's
// level and render events to the engine's client tool hooks
// ("VCLIENTENGINETOOLS001"). It takes the hooks from the app-system factory
// when the game systems start; an engine without them makes the start fail.
#pragma once

#include "game_shared/core/gamesystem.h"

class IClientEngineTools;

class CToolFrameworkClient : public CBaseGameSystemPerFrame
{
public:
	const char *GetSystemName() override { return "CToolFrameworkClient"; }
	// True only when the engine offers its tool hooks.
	bool InitSystem() override;
	// The hooks are the engine's: they are not kept past the shutdown.
	void ShutdownSystem() override;
	void OnLevelLoadBeforeEntities() override;
	void OnLevelLoadAfterEntities() override;
	void OnLevelUnloadBeforeEntities() override;
	void OnLevelUnloadAfterEntities() override;
	void PreRender() override;
	void AfterRender() override;

	IClientEngineTools *GetTools() const { return m_pTools; }

private:
	IClientEngineTools *m_pTools = nullptr;
};

// The one instance (start-up adds it third).
CToolFrameworkClient *ToolFrameworkClientSystem();

class KeyValues;
// Hands a message to the tools under a tool handle (0 for none) and answers
// their result; false without the tools. The caller destroys the message.
bool ToolFrameworkClient_PostMessage(int toolHandle, KeyValues *message);

struct Vector;
struct QAngle;
// The tools' camera services (each answers false, or changes nothing,
// without the tools): whether the tools' camera shows the local player from
// outside; a change of the engine viewport before rendering; a replaced main
// view (true when the tools replaced it); the sound listener's place (true
// when the tools placed it).
bool ToolCameraIsThirdPerson();
void ToolAdjustViewport(int &x, int &y, int &width, int &height);
bool ToolOverrideView(Vector &origin, QAngle &angles, float &fov);
bool ToolOverrideMicrophone(Vector &origin, QAngle &angles);
