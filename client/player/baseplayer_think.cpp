// C_BasePlayer: the think of a predicted player around each command.
#include "client/core/engineinterfaces.h"
#include "client/input/prediction.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "client/player/baseviewmodel.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/movement/imovehelper.h"

void C_BasePlayer::PhysicsSimulate()
{
	if (!BeginTickSimulation())
		return;
	if (!IsLocalPlayer() || !m_CommandContext.needsprocessing)
		return;
	m_CommandContext.needsprocessing = false;
	if (m_fFlags & FL_FROZEN)
	{
		CUserCmd &command = m_CommandContext.cmd;
		command.forwardmove = 0.0f;
		command.sidemove = 0.0f;
		command.upmove = 0.0f;
		command.buttons = 0;
		command.impulse = 0;
	}
	// Steered from push-away props as the server steers the same command, so
	// that the predicted move matches the server's.
	PushAwayInCommand(&m_CommandContext.cmd);
	if (prediction)
		prediction->RunPlayerCommand(this, &m_CommandContext.cmd, IMoveHelper::GetSingleton());
}

void C_BasePlayer::BeforeMovementThink()
{
	WeaponsPreFrame();
	UpdateCarriedWeapons();
	if (m_lifeState == 0 && !(m_fFlags & FL_ONGROUND))
	{
		RecomputeAbsoluteVelocity();
		m_Local.m_flFallVelocity = -m_vecAbsVelocity.z;
	}
}

void C_BasePlayer::PostThink()
{
	if (m_lifeState == 0)
	{
		WeaponsPostFrame();
		if (m_fFlags & FL_ONGROUND)
			m_Local.m_flFallVelocity = 0.0f;
		if (m_nSequence == -1)
			AssignSequence(0);
		AdvanceFrame();
	}
	// Always, alive or not: the entities this player simulates.
	SimulateOwnedEntities();
}


void C_BasePlayer::WeaponsPreFrame()
{
	C_BaseCombatWeapon *active = ActiveWeapon();
	if (!active || gpGlobals->m_flCurTime < m_flNextAttack || !active->IsPredictedWeapon())
		return;
	active->PreFrameUpdate();
	for (int i = 0; i < WeaponSlotCount(); ++i)
	{
		// Most slots are empty: their handles are skipped without a lookup.
		if (!m_hMyWeapons[i].IsValid())
			continue;
		C_BaseCombatWeapon *weapon = WeaponAt(i);
		if (weapon && weapon != active)
			weapon->HolsteredFrameUpdate();
	}
}

void C_BasePlayer::UpdateCarriedWeapons()
{
	for (int i = 0; i < WeaponSlotCount(); ++i)
	{
		if (!m_hMyWeapons[i].IsValid())
			continue;
		if (C_BaseCombatWeapon *weapon = WeaponAt(i))
			weapon->UpdateCarriedState();
	}
}

void C_BasePlayer::WeaponsPostFrame()
{
	PlaceViewModels(GetEyePoint(), pl.v_angle);
	// A player in a vehicle or using an entity runs no weapon step.
	if (!HasVehicle() && !ResolveClientHandle(m_hUseEntity))
	{
		C_BaseCombatWeapon *active = ActiveWeapon();
		if (active && gpGlobals->m_flCurTime < m_flNextAttack)
			active->BusyFrameUpdate();
		else if (active && active->IsPredictedWeapon())
			active->PostFrameUpdate();
	}
	m_nImpulse = 0;
}

void C_BasePlayer::PlaceViewModels(const Vector &eyePosition, const QAngle &eyeAngles)
{
	for (int i = 0; i < 2; ++i)
	{
		if (C_BaseViewModel *viewModel = dynamic_cast<C_BaseViewModel *>(ViewModel(i)))
			viewModel->PositionForOwner(this, eyePosition, eyeAngles);
	}
}
