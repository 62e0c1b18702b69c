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
// It owns the first-person muzzle flash (CZYR_MuzzleflashFP), made at its
// first frame-effects update and pointed at the "muzzle" attachment of every
// weapon model it shows (disabled on a model without one), and released with
// it. Engine thread only.
#pragma once

#include "client/player/baseviewmodel.h"

class CZYR_MuzzleflashFP;
class C_ZyrViewModel : public C_PredictedViewModel
{
public:
	typedef C_PredictedViewModel BaseClass;

	// The flash goes with the view model: nothing else releases a
	// client-only entity, and each new view model (a full update makes one)
	// would otherwise leave one more flash in the entity list.
	~C_ZyrViewModel() override;

	const char *GetDeclaredClassName() override { return "CZyrViewModel"; }
	const char *GetNetworkClassName() override { return "C_ZyrViewModel"; }
	CClientClassRecord *GetNetworkClass() override;
	// "DT_ZyrViewModel".
	static ReceivePropTable *GetReceiveTable();

	bool WantsPrediction() override { return true; }
	// Adds the view-model draw flag (0x1000), then the local player's look.
	int DrawModelNow(int flags) override;
	// The base's frame effects; then, once, the muzzle flash is made.
	void UpdateFrameEffects() override;
	// The base's model change; then the flash's instances are cleared and
	// it follows the new model's "muzzle".
	bool AssignWeaponModel(const char *modelPath, C_BaseCombatWeapon *weapon) override;
	// The flash (the entity list owns it); none before it is made or after
	// the entity list removed it.
	CZYR_MuzzleflashFP *MuzzleFlash() const;

	CBaseHandle m_hMuzzleFlash;
};

// The heat the thermal look gives the view model at now, for the local
// player's active weapon (none, or not one of the game's: 1.25).
class C_BaseCombatWeapon;
float ThermalViewModelHeat(C_BaseCombatWeapon *activeWeapon, float now);
