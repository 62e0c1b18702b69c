// The game's client mode and the mode manager that hands it to the library's
// start-up and level hooks, the game's viewport, its in-world panel type and
// the "demorecseq" command.
//
// ClientModeZYRNormal is the shared client mode with the game's viewport, a
// fixed view-model field of view (74, whatever "viewmodel_fov" holds) and
// its own name; nothing after the HUD's panels paint. It makes the map
// overview, which no standard panel makes. One static instance
// exists from load; GetClientModeNormal and GetClientModeZYRNormal both
// answer it. CZYRModeManager's start-up makes it the active mode and loads
// the in-world panel definitions ("scripts/vgui_screens.txt"); a level's
// start and end go to the active mode, the game rules' level end first.
//
// "demorecseq" records numbered demos: each use runs "record zkdemo_<n>"
// with n counting from 1 for the library's lifetime (never reset).
#pragma once

#include "client/core/clientmode.h"
#include "client/menus/zyrviewport.h"

class IVModeManager
{
public:
	virtual ~IVModeManager() = default;
	// Makes the game's mode the active one and loads the in-world panel
	// screens' definitions.
	virtual void InitializeModes() = 0;
	virtual void SwitchMode(bool commander, bool force) = 0;
	// A level starts (map name); a level ends.
	virtual void BeginLevel(const char *mapName) = 0;
	virtual void EndLevel() = 0;
	virtual void ActivateMouse(bool active) = 0;
};

class CZYRModeManager final : public IVModeManager
{
public:
	void InitializeModes() override;
	void SwitchMode(bool commander, bool force) override {}
	void BeginLevel(const char *mapName) override;
	void EndLevel() override;
	void ActivateMouse(bool active) override {}
};

class ClientModeZYRNormal final : public ClientModeShared
{
public:
	// Creates the game's viewport and starts it with the engine's game-UI
	// functions and game-event manager (ClientModeShared::DestroyViewport
	// deletes it).
	void SetUpViewport() override;
	// Makes the game's one map overview, a HUD element "CMapOverview" under
	// the viewport (once: it lives until the HUD shuts down), then the
	// base's start.
	void Initialize() override;
	void AfterRenderVGui() override {}
	float GetViewModelFov() override { return 74.0f; }
	const char *GetModeName() override { return "ClientModeZYRNormal"; }
};

IClientMode *GetClientModeNormal();
ClientModeZYRNormal *GetClientModeZYRNormal();

// The game's mode manager.
extern IVModeManager *ActiveModeManager;
