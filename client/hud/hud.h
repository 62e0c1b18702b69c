// The HUD as the client entry starts and stops it. It stands in for the HUD
// until it is built: its start and stop are recorded in the call journal.
#pragma once

class CHud
{
public:
	void Init();
	void Shutdown();
};

extern CHud gHUD;
