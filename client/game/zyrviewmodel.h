// C_ZyrViewModel: the game's first-person view model (network class
// "CZyrViewModel", table "DT_ZyrViewModel" with only its base's
// "DT_PredictedViewModel"; classname "zyr_viewmodel"). It is always
// predicted, and it draws the hands and gun with the local player's looks:
//  - a camouflaged local player (m_iThermoptic 1) sees them through the
//    thermoptic refraction look, or not at all without version 1.4 pixel
//    shaders;
//  - under thermal vision (m_iVision 3) they draw with "dev/vm_thermal",
//    whose "$eyevec" gets the local player's forward direction and the gun's
//    heat: 2.75 at a shot of the active game weapon, cooling by 4 a second to
//    1.25 (1.25 without a game weapon); a missing material prints
//    "Fuck me...\n" and draws them plainly, a material without "$eyevec"
//    prints "eyevec not found\n" and is still used; without 1.4 pixel
//    shaders they draw plainly.
// The first-person muzzle flash it owns in the game is not made yet (no
// such entity exists on this client). Engine thread only.
#pragma once

#include "client/player/baseviewmodel.h"

class C_ZyrViewModel : public C_PredictedViewModel
{
public:
	typedef C_PredictedViewModel BaseClass;

	const char *GetDeclaredClassName() override { return "CZyrViewModel"; }
	const char *GetNetworkClassName() override { return "C_ZyrViewModel"; }
	CClientClassRecord *GetNetworkClass() override;
	// "DT_ZyrViewModel".
	static ReceivePropTable *GetReceiveTable();

	bool WantsPrediction() override { return true; }
	// Adds the view-model draw flag (0x1000), then the local player's look.
	int DrawModelNow(int flags) override;
};

// The heat the thermal look gives the view model at now, for the local
// player's active weapon (none, or not one of the game's: 1.25).
class C_BaseCombatWeapon;
float ThermalViewModelHeat(C_BaseCombatWeapon *activeWeapon, float now);
