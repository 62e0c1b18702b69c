// The HUD as the client entry drives it. It stands in for the HUD until it
// is built: its start and stop and its level events are recorded in the call
// journal, its per-frame update as a frame call.
//
// The values the input and the local player share with the HUD are plain
// fields here: the key-bit mask (its bits 0x100000 and 0x200000 go into every
// user command), the mouse sensitivity (not 0: it replaces "sensitivity" for
// the mouse), the mouse-sensitivity factor and the field-of-view sensitivity
// factor. The HUD has no elements yet: FindHudElement finds none.
#pragma once

class CHudElement;

class CHud
{
public:
	void Init();
	void Shutdown();
	void LevelInit();
	void LevelShutdown();
	// The per-frame update with the active flag.
	void UpdateHud(bool active);

	// The element of that name; none exists yet ("Could not find Hud
	// Element: %s\n" as a developer warning).
	CHudElement *FindHudElement(const char *name);

	int m_iKeyBits = 0;
	float m_flMouseSensitivity = 0.0f;
	float m_flMouseSensitivityFactor = 0.0f;
	float m_flFOVSensitivityAdjust = 1.0f;
};

extern CHud gHUD;
