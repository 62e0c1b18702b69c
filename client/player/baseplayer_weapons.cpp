// C_BasePlayer: weapon selection by name, the remembered last weapon, the
// active weapon's reload, and the small state helpers the player's own code
// shares with the server (default field of view, observer reset, animation
// extension).
#include <cstring>

#include "client/game/gamerules.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"

#ifdef CLIENT_COMBAT_WEAPON_BUILT
// Changes the weapon in hand and keeps the state that hangs on it. A request by name, or for the
// last weapon, passes its checks in SelectWeaponByName and ends in SwitchToWeapon, which remembers
// the previous weapon once the base class has accepted the switch. The remaining helpers set or
// read small player state and pass muzzle flashes and tracers on.
bool C_BasePlayer::SwitchToWeapon(C_BaseCombatWeapon *weapon, int viewModelIndex)
{
	// Read before the base class switches; afterwards the weapon being left could no longer be
	// told from the new one.
	C_BaseCombatWeapon *previous = ActiveWeapon();
	if (!BaseClass::SwitchToWeapon(weapon, viewModelIndex))
		return false;
	if (previous && previous != weapon && ShouldRememberLastWeapon(previous, weapon))
		SetLastWeapon(previous->GetSwitchBackWeapon());
	if (C_BaseEntity *viewModel = ViewModel(viewModelIndex))
	{
		// A view model hidden earlier is shown again, and its visibility is refreshed after the
		// flag changes so that the refresh sees the new value.
		viewModel->SetEffectFlags(viewModel->m_fEffects & ~EF_NODRAW);
		viewModel->RefreshVisibility();
	}
	ResetAutoaim();
	return true;
}
#endif

void C_BasePlayer::SetLastWeapon(C_BaseCombatWeapon *weapon)
{
	// A null weapon leaves the handle at its default, which clears the remembered weapon.
	CBaseHandle handle;
	if (weapon)
		handle = weapon->GetRefEHandle();
	if (handle != m_hLastWeapon)
		m_hLastWeapon = handle;
}

bool C_BasePlayer::ShouldSelectWeapon(C_BaseCombatWeapon *weapon)
{
	return weapon != ActiveWeapon();
}

void C_BasePlayer::SelectWeaponByName(const char *classname, int subType)
{
	if (!classname || !classname[0])
		return;
	C_BaseCombatWeapon *weapon = FindWeaponByName(classname, subType);
	// Observers cannot select, and choosing the weapon already in hand ends here without a holster
	// check or an autoaim reset.
	if (!weapon || !IsNotObserving() || !ShouldSelectWeapon(weapon))
		return;
	if (C_BaseCombatWeapon *active = ActiveWeapon())
	{
		if (!active->CanHolster())
			return;
	}
	ResetAutoaim();
	SwitchToWeapon(weapon, 0);
}

void C_BasePlayer::SwitchToLastWeapon()
{
	C_BaseCombatWeapon *last = dynamic_cast<C_BaseCombatWeapon *>(GetLastWeapon());
	if (!last)
		return;
	C_BaseCombatWeapon *active = ActiveWeapon();
	if (active && !active->CanHolster())
		return;
	// The classname text lives in a buffer each entity's next answer
	// overwrites (the search asks every carried weapon): keep a copy.
	char classname[64];
	strncpy(classname, last->GetClassname(), sizeof(classname) - 1);
	classname[sizeof(classname) - 1] = '\0';
	SelectWeaponByName(classname, last->GetSubType());
}

bool C_BasePlayer::AbortActiveWeaponReload()
{
	C_BaseCombatWeapon *active = ActiveWeapon();
	if (!active)
		return false;
	active->CancelReload();
	return true;
}

int C_BasePlayer::DefaultFOV() const
{
	// Zero means the player has no default of its own, so the game rules decide; without rules the
	// answer is zero.
	if (m_Local.m_iDefaultFOV != 0)
		return m_Local.m_iDefaultFOV;
	return g_pGameRules ? g_pGameRules->DefaultFieldOfView() : 0;
}

void C_BasePlayer::ResetObserver()
{
	// Clears the handle directly, so the tone mapping reset in SetObserverTarget does not run.
	m_hObserverTarget.Term();
	m_iObserverMode = 0;
}

void C_BasePlayer::SetAnimationExtension(const char *extension)
{
	if (!extension)
		extension = "";
	strncpy(m_szAnimExtension, extension, sizeof(m_szAnimExtension) - 1);
	// strncpy writes no terminator when the text fills the space it is given, so a long extension
	// is cut and closed here.
	m_szAnimExtension[sizeof(m_szAnimExtension) - 1] = '\0';
}

void C_BasePlayer::TriggerMuzzleFlash()
{
	for (int i = 0; i < 2; ++i)
	{
		if (C_BaseAnimating *viewModel = ViewModel(i) ? ViewModel(i)->AsAnimating() : nullptr)
			viewModel->TriggerMuzzleFlash();
	}
	BaseClass::TriggerMuzzleFlash();
}

void C_BasePlayer::EmitTracer(const Vector &start, const CTraceResult &trace, int tracerType)
{
	// With a weapon in hand the tracer is the weapon's alone; falling through would emit a second
	// one.
	if (C_BaseCombatWeapon *weapon = ActiveWeapon())
	{
		weapon->EmitTracer(start, trace, tracerType);
		return;
	}
	BaseClass::EmitTracer(start, trace, tracerType);
}
