// CHudWeaponSelection as the client mode reaches it: it sees every key the
// mode does not swallow before the active weapon does. Until the weapon
// selection is built it keeps the keys it was shown (the newest 64, with
// their state and binding) and lets each pass.
#pragma once

#include <string>
#include <vector>

#include "client/hud/hudelement.h"
#include "engine/basehandle.h"

class CHudWeaponSelection : public CHudElement
{
public:
	explicit CHudWeaponSelection(const char *elementName) : CHudElement(elementName) {}
	const char *ElementClassName() override { return "CHudWeaponSelection"; }

	// 0 swallows the key, 1 lets the engine have it.
	int KeyInput(int down, int keyNumber, const char *binding);

	struct ShownKey
	{
		int m_nDown;
		int m_nKey;
		std::string m_Binding;
	};
	const std::vector<ShownKey> &ShownKeys() const { return m_Keys; }
	void ClearShownKeys() { m_Keys.clear(); }

	// The local player picked up a weapon: kept (the newest) and counted
	// until the selection shows it.
	void OnWeaponPickup(const CBaseHandle &weapon)
	{
		m_LastPickup = weapon;
		++m_nPickups;
	}
	const CBaseHandle &LastPickup() const { return m_LastPickup; }
	int PickupCount() const { return m_nPickups; }

private:
	std::vector<ShownKey> m_Keys;
	CBaseHandle m_LastPickup;
	int m_nPickups = 0;
};
