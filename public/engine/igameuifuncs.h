// The engine's key-binding queries for the game's menus
// ("VENGINE_GAMEUIFUNCS_VERSION004").
#pragma once

#define VENGINE_GAMEUIFUNCS_VERSION "VENGINE_GAMEUIFUNCS_VERSION004"

class IGameUIFuncs
{
public:
	// The lowest key code whose binding is the command (letter case ignored;
	// a leading "+" on either side is left out: "+jump" answers "jump"); 0
	// when no key is bound to it.
	virtual int KeyCodeForBinding(const char *binding) = 0;

protected:
	~IGameUIFuncs() = default;
};
