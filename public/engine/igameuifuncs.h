// The engine's key-binding queries for the game's menus
// ("VENGINE_GAMEUIFUNCS_VERSION004"). No operation of it is called yet.
#pragma once

#define VENGINE_GAMEUIFUNCS_VERSION "VENGINE_GAMEUIFUNCS_VERSION004"

class IGameUIFuncs
{
protected:
	~IGameUIFuncs() = default;
};
