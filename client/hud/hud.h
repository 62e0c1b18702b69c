// The HUD as the client entry drives it. It stands in for the HUD until it
// is built: its start and stop and its level events are recorded in the call
// journal, its per-frame update as a frame call.
#pragma once

class CHud
{
public:
	void Init();
	void Shutdown();
	void LevelInit();
	void LevelShutdown();
	// The per-frame update with the active flag.
	void UpdateHud(bool active);
};

extern CHud gHUD;
