/*
 * Holds one player at a time through the handle m_player and turns his buttons into outputs.
 * Activation stores the player and schedules a think, and the think reschedules itself at the
 * current time for as long as the hold lasts. Deactivation undoes the freeze and the hidden
 * weapon, zeroes the axes and stops the thinking. m_bForceUpdate links activation to the first
 * full think, which needs a fresh button baseline and must send every axis once.
 */
#include "server/mapents/gameui.h"

#include "game_shared/player/usercmd.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "server/player/baseviewmodel.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(game_ui, CGameUI);

namespace
{
// Player flags set while a game UI holds the player.
constexpr int kGameUIFrozenFlag = 0x40;
constexpr int kGameUIAtControlsFlag = 0x8;
// The HUD bit that hides the weapon selection while held.
constexpr int kGameUIHideWeaponsHUD = 0x1;
constexpr float kGameUINever = -1.0f;
} // namespace

// The held player, the put-away weapon and the last buttons are listed as fields so that a game
// saved during a hold resumes with the same baseline.
BEGIN_DATADESC(CGameUI)
	DEFINE_KEYFIELD(m_flFieldOfView, FIELD_FLOAT, "FieldOfView"),
	DEFINE_FIELD(m_hSaveWeapon, FIELD_EHANDLE),
	DEFINE_FIELD(m_bForceUpdate, FIELD_BOOLEAN),
	DEFINE_FIELD(m_player, FIELD_EHANDLE),
	DEFINE_FIELD(m_nLastButtonState, FIELD_INTEGER),
	DEFINE_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate),
	DEFINE_INPUTFUNC(FIELD_STRING, "Activate", InputActivate),
	DEFINE_OUTPUT(m_playerOn, "PlayerOn"),
	DEFINE_OUTPUT(m_playerOff, "PlayerOff"),
	DEFINE_OUTPUT(m_pressedMoveLeft, "PressedMoveLeft"),
	DEFINE_OUTPUT(m_pressedMoveRight, "PressedMoveRight"),
	DEFINE_OUTPUT(m_pressedForward, "PressedForward"),
	DEFINE_OUTPUT(m_pressedBack, "PressedBack"),
	DEFINE_OUTPUT(m_pressedAttack, "PressedAttack"),
	DEFINE_OUTPUT(m_pressedAttack2, "PressedAttack2"),
	DEFINE_OUTPUT(m_unpressedMoveLeft, "UnpressedMoveLeft"),
	DEFINE_OUTPUT(m_unpressedMoveRight, "UnpressedMoveRight"),
	DEFINE_OUTPUT(m_unpressedForward, "UnpressedForward"),
	DEFINE_OUTPUT(m_unpressedBack, "UnpressedBack"),
	DEFINE_OUTPUT(m_unpressedAttack, "UnpressedAttack"),
	DEFINE_OUTPUT(m_unpressedAttack2, "UnpressedAttack2"),
	DEFINE_OUTPUT(m_xaxis, "XAxis"),
	DEFINE_OUTPUT(m_yaxis, "YAxis"),
	DEFINE_OUTPUT(m_attackaxis, "AttackAxis"),
	DEFINE_OUTPUT(m_attack2axis, "Attack2Axis"),
END_DATADESC()

void CGameUI::InputActivate(inputdata_t &data)
{
	// A value that is not a string leaves name null, which selects the activator instead of a
	// lookup by name.
	const char *name = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	CBasePlayer *player = nullptr;
	if (name)
	{
		player = ToBasePlayer(gEntList.FindEntityNamed(nullptr, name, this, data.pActivator, data.pCaller));
		if (!player)
		{
			Warning("%s InputActivate: entity %s not found or is not a player!\n", GetEntityName(), name);
			return;
		}
	}
	else
	{
		player = ToBasePlayer(data.pActivator);
		if (!player)
		{
			Warning("%s InputActivate: invalid or missing !activator!\n", GetEntityName());
			return;
		}
	}
	ActivateFor(player);
}

void CGameUI::InputDeactivate(inputdata_t &)
{
	Deactivate();
}

void CGameUI::ActivateFor(CBasePlayer *player)
{
	CBaseEntity *current = m_player.Get();
	// A second player cannot take over a running hold. The same player passes, so a repeated
	// activation fires "PlayerOn" again and forces a new update.
	if (current && current != player)
		return;
	m_player = player;
	m_playerOn.FireWithoutValue(player, this);
	ScheduleThink(gpGlobals->m_flCurTime);
	if (m_spawnflags & SF_GAMEUI_FREEZE_PLAYER)
		player->AddEntityFlags(kGameUIFrozenFlag);
	if (m_spawnflags & SF_GAMEUI_HIDE_WEAPON)
	{
		player->StoreNetworked(player->m_Local.m_iHideHUD, player->m_Local.m_iHideHUD | kGameUIHideWeaponsHUD);
		// Without an active weapon m_hSaveWeapon keeps its value, so activating again while the
		// weapon is away does not lose the saved one.
		if (CBaseCombatWeapon *weapon = player->ActiveWeapon())
		{
			m_hSaveWeapon = weapon;
			weapon->Holster(nullptr);
			player->SetActiveWeapon(nullptr);
			for (int i = 0; i < 2; ++i)
			{
				if (CBaseViewModel *viewModel = player->ViewModel(i))
					viewModel->AssignWeaponModel(nullptr, nullptr);
			}
		}
	}
	m_bForceUpdate = true;
}

void CGameUI::Deactivate()
{
	CBasePlayer *player = ToBasePlayer(m_player.Get());
	if (player)
	{
		if (m_spawnflags & SF_GAMEUI_FREEZE_PLAYER)
			player->RemoveEntityFlags(kGameUIFrozenFlag);
		if (m_spawnflags & SF_GAMEUI_HIDE_WEAPON)
		{
			player->StoreNetworked(player->m_Local.m_iHideHUD, player->m_Local.m_iHideHUD & ~kGameUIHideWeaponsHUD);
			// The handle gives null once the weapon is gone, and the cast then fails harmlessly;
			// whatever weapon is active is taken out below.
			if (auto *saved = dynamic_cast<CBaseCombatWeapon *>(m_hSaveWeapon.Get()))
			{
				player->SwitchToWeapon(saved);
				m_hSaveWeapon = nullptr;
			}
			if (CBaseCombatWeapon *weapon = player->ActiveWeapon())
				weapon->TakeOut();
		}
	}
	// Reached without a held player too; the outputs then fire with a null activator.
	m_playerOff.FireWithoutValue(player, this);
	m_xaxis.Set(0.0f, player, this);
	m_yaxis.Set(0.0f, player, this);
	m_attackaxis.Set(0.0f, player, this);
	m_attack2axis.Set(0.0f, player, this);
	m_nLastButtonState = 0;
	m_player = nullptr;
	ScheduleThink(kGameUINever);
}

void CGameUI::RunThink()
{
	CBasePlayer *player = ToBasePlayer(m_player.Get());
	// If the player no longer exists, the loop just ends: Deactivate is not called, so no
	// "PlayerOff" is sent.
	if (!player)
	{
		ScheduleThink(kGameUINever);
		return;
	}
	// Keys already down at activation count as old. With forward held, "PressedForward" does not
	// fire, yet "YAxis" is sent as 1, and letting go later fires "UnpressedForward".
	if (m_bForceUpdate)
		m_nLastButtonState = player->m_nButtons;

	if (m_flFieldOfView > -1.0f)
	{
		Vector forward;
		player->EyeAxes(&forward, nullptr, nullptr);
		Vector toUI = CurrentAbsOrigin() - player->GetWorldCentre();
		VectorNormalize(toUI);
		// Both vectors are directions, so the limit is the cosine of an angle: 0.5 lets go beyond
		// 60 degrees, 0 beyond 90.
		if (DotProduct(forward, toUI) < m_flFieldOfView)
		{
			Deactivate();
			return;
		}
	}

	player->AddEntityFlags(kGameUIAtControlsFlag);
	// Must come before the key check below, because Deactivate schedules "never" and that has to
	// be the last word.
	ScheduleThink(gpGlobals->m_flCurTime);

	if (((player->m_afButtonPressed & IN_USE) && (m_spawnflags & SF_GAMEUI_USE_DEACTIVATES)) ||
		((player->m_afButtonPressed & IN_JUMP) && (m_spawnflags & SF_GAMEUI_JUMP_DEACTIVATES)))
	{
		Deactivate();
		return;
	}

	const int buttons = player->m_nButtons;
	// XOR leaves the bits that differ. If forward was down and now forward and attack are, just
	// the attack bit remains; it is absent from the old state, so it counts as pressed.
	const int changed = buttons ^ m_nLastButtonState;
	struct KeyOutputs
	{
		int bit;
		CBaseEntityOutput *pressed;
		CBaseEntityOutput *unpressed;
	} const keys[] = {
		{IN_MOVERIGHT, &m_pressedMoveRight, &m_unpressedMoveRight},
		{IN_MOVELEFT, &m_pressedMoveLeft, &m_unpressedMoveLeft},
		{IN_FORWARD, &m_pressedForward, &m_unpressedForward},
		{IN_BACK, &m_pressedBack, &m_unpressedBack},
		{IN_ATTACK, &m_pressedAttack, &m_unpressedAttack},
		{IN_ATTACK2, &m_pressedAttack2, &m_unpressedAttack2},
	};
	for (const KeyOutputs &key : keys)
	{
		if (!(changed & key.bit))
			continue;
		if (m_nLastButtonState & key.bit)
			key.unpressed->FireWithoutValue(player, this);
		else
			key.pressed->FireWithoutValue(player, this);
	}
	m_nLastButtonState = buttons;

	// Right wins over left and forward over back when both are held; releasing right with left
	// still down moves x from 1 to -1.
	const float x = (buttons & IN_MOVERIGHT) ? 1.0f : ((buttons & IN_MOVELEFT) ? -1.0f : 0.0f);
	const float y = (buttons & IN_FORWARD) ? 1.0f : ((buttons & IN_BACK) ? -1.0f : 0.0f);
	const float attack = (buttons & IN_ATTACK) ? 1.0f : 0.0f;
	const float attack2 = (buttons & IN_ATTACK2) ? 1.0f : 0.0f;
	if (m_bForceUpdate || m_xaxis.Get() != x)
		m_xaxis.Set(x, player, this);
	if (m_bForceUpdate || m_yaxis.Get() != y)
		m_yaxis.Set(y, player, this);
	if (m_bForceUpdate || m_attackaxis.Get() != attack)
		m_attackaxis.Set(attack, player, this);
	if (m_bForceUpdate || m_attack2axis.Get() != attack2)
		m_attack2axis.Set(attack2, player, this);
	m_bForceUpdate = false;
}
