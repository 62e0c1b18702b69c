#include "client/hud/hudweaponselection.h"

DECLARE_HUDELEMENT(CHudWeaponSelection);

int CHudWeaponSelection::KeyInput(int down, int keyNumber, const char *binding)
{
	if (m_Keys.size() >= 64)
		m_Keys.erase(m_Keys.begin());
	m_Keys.push_back(ShownKey{down, keyNumber, binding ? binding : ""});
	return 1;
}
