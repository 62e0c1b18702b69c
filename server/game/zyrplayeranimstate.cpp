/*
 * Turns the player's movement and weapon into sequence choices for the base animation state. The
 * main activity comes first: the ground speed, the upper-body sequence and the firing sequence are
 * all picked from the stored m_eMainActivity. Events only set flags, cycles and sequence numbers,
 * and a jump begun by an event is ended later by the activity choice. Weapon sequences are found
 * by name, an activity prefix followed by the weapon's own prefix.
 */
#include "server/game/zyrplayeranimstate.h"

#include <cstring>

#include "game_shared/weaponinfo.h"
#include "server/core/engineinterfaces.h"
#include "server/game/zyrplayer.h"
#include "game_shared/player/zyrweaponbase.h"

CZYRPlayerAnimState::CZYRPlayerAnimState(CZYRPlayer *player, IZYRPlayerAnimStateHelpers *helpers)
	: m_pZyrPlayer(player), m_pHelpers(helpers)
{
}

// The state is allocated here and never deleted here, so it belongs to the caller. The player is
// handed over twice: to the constructor for the grenade counter, and to Init for the base state.
IZYRPlayerAnimState *CreatePlayerAnimState(CZYRPlayer *player, IZYRPlayerAnimStateHelpers *helpers,
	int movementMode, bool upperBodyLayers)
{
	CZYRPlayerAnimState *state = new CZYRPlayerAnimState(player, helpers);
	PlayerAnimStateConfig config;
	config.m_flMaxBodyYaw = 90.0f;
	config.m_eMovementMode = movementMode;
	config.m_bUpperBodyLayers = upperBodyLayers;
	state->Init(player, config);
	return state;
}

void CZYRPlayerAnimState::TurnOffAllLayers()
{
	if (!m_pPlayer)
		return;
	// Sized first, so that the loop below covers all eight layers.
	m_pPlayer->SetLayerCount(8);
	for (CAnimationLayer &layer : m_pPlayer->m_AnimOverlay)
	{
		if (layer.m_nOrder != MAX_OVERLAYS)
			layer.StoreOrder(MAX_OVERLAYS);
	}
}

int CZYRPlayerAnimState::ThrowCounter()
{
	// Without a player both the noted and the current counter read 0, so no throw is seen.
	return m_pZyrPlayer ? m_pZyrPlayer->m_iThrowGrenadeCounter : 0;
}

const char *CZYRPlayerAnimState::WeaponPrefix()
{
	CWeaponZYRBase *weapon = m_pHelpers ? m_pHelpers->ZYRAnim_GetActiveWeapon() : nullptr;
	if (!weapon)
		return "Pistol";
	return weapon->WeaponScriptData().szAnimationPrefix;
}

int CZYRPlayerAnimState::ChooseMainActivity()
{
	const bool onGround = m_pPlayer && (m_pPlayer->m_fFlags & FL_ONGROUND);
	const float now = gpGlobals->m_flCurTime;
	// Walking off a ledge counts as a jump too, although no jump event came.
	if (!m_bJumping && !onGround)
	{
		m_bJumping = true;
		m_bFirstJumpFrame = true;
		m_flJumpStartTime = now;
	}
	if (m_bJumping)
	{
		if (m_bFirstJumpFrame)
		{
			m_bFirstJumpFrame = false;
			RestartMainSequence();
		}
		// A jump event can arrive while the player still stands on the ground, so landing only
		// counts after more than 0.2 seconds. With a jump at 10.0, ground contact at 10.1 keeps
		// the hop and contact at 10.25 ends it.
		if (now - m_flJumpStartTime > 0.2f && onGround)
		{
			m_bJumping = false;
			RestartMainSequence();
		}
	}
	if (m_bJumping)
		return ZYR_ACT_HOP;

	const float speed = HorizontalSpeed();
	// Ducking is tested before the standing speeds, so a crouched player never gets the walk or
	// run activity.
	if (m_pPlayer && (m_pPlayer->m_fFlags & FL_DUCKING))
		return speed <= 0.5f ? ZYR_ACT_CROUCHIDLE : ZYR_ACT_RUN_CROUCH;
	if (speed <= 0.5f)
		return ZYR_ACT_IDLE;
	// Exactly 175 still walks; anything above it runs.
	return speed > 175.0f ? ZYR_ACT_RUN : ZYR_ACT_WALK;
}

float CZYRPlayerAnimState::CurrentMaxGroundSpeed()
{
	switch (m_eMainActivity)
	{
	case ZYR_ACT_IDLE:
	case ZYR_ACT_WALK:
		return 100.0f;
	case ZYR_ACT_RUN:
		return 250.0f;
	case ZYR_ACT_RUN_CROUCH:
		return 85.0f;
	default:
		return 0.0f;
	}
}

int CZYRPlayerAnimState::ChooseUpperBodySequence(float &, float &, bool idle)
{
	CWeaponZYRBase *weapon = m_pHelpers ? m_pHelpers->ZYRAnim_GetActiveWeapon() : nullptr;
	// An unparsed script has no usable animation prefix yet, so no name is built from it. Having
	// no weapon at all goes on and uses "Pistol".
	if (weapon && !weapon->WeaponScriptData().bParsedScript)
		return 0;
	const char *prefix;
	if (idle)
		prefix = m_eMainActivity == ZYR_ACT_CROUCHIDLE ? "crouch_idle_upper_" : "idle_upper_";
	else
	{
		switch (m_eMainActivity)
		{
		case ZYR_ACT_WALK:
		case ZYR_ACT_IDLETORUN:
		case ZYR_ACT_RUNTOIDLE:
			prefix = "walk_upper_";
			break;
		case ZYR_ACT_RUN:
			prefix = "run_upper_";
			break;
		case ZYR_ACT_RUN_CROUCH:
			prefix = "crouch_walk_upper_";
			break;
		case ZYR_ACT_CROUCHIDLE:
			prefix = "crouch_idle_upper_";
			break;
		default:
			prefix = "idle_upper_";
			break;
		}
	}
	// A running player with the prefix "Pistol" gets "run_upper_Pistol".
	return UpperBodySequence(prefix);
}

int CZYRPlayerAnimState::UpperBodySequence(const char *prefix)
{
	const char *weaponPrefix = WeaponPrefix();
	const void *model = m_pPlayer ? m_pPlayer->StudioHeader() : nullptr;
	const int modelNumber = m_pPlayer ? m_pPlayer->GetModelNumber() : -1;
	// A prefix longer than the kept copy is looked up every time.
	const bool keepable = strlen(weaponPrefix) < sizeof(UpperBodyLookup::m_szWeaponPrefix);
	for (UpperBodyLookup &lookup : m_UpperBodyLookups)
	{
		// The activity prefix is compared by address, which works because the callers pass string
		// literals. Equal text at another address only costs a new search.
		if (keepable && lookup.m_pszPrefix == prefix && lookup.m_pModel == model &&
			lookup.m_nModelNumber == modelNumber && strcmp(lookup.m_szWeaponPrefix, weaponPrefix) == 0)
			return lookup.m_nSequence;
	}
	const int sequence = CalcSequenceIndex("%s%s", prefix, weaponPrefix);
	if (!keepable)
		return sequence;
	// The two entries are overwritten in turn, 0, 1, 0, whatever the age of their last use.
	UpperBodyLookup &lookup = m_UpperBodyLookups[m_nNextUpperBodyLookup];
	m_nNextUpperBodyLookup = (m_nNextUpperBodyLookup + 1) % 2;
	lookup.m_pszPrefix = prefix;
	lookup.m_pModel = model;
	lookup.m_nModelNumber = modelNumber;
	// The copy fits with its terminator, because keepable demanded a length below the array's
	// size.
	strcpy(lookup.m_szWeaponPrefix, weaponPrefix);
	lookup.m_nSequence = sequence;
	return sequence;
}

void CZYRPlayerAnimState::ResetState()
{
	m_bFiring = false;
	m_bReloading = false;
	m_bJumping = false;
	m_bFirstJumpFrame = false;
	m_bThrowing = false;
	// Noting the counter here keeps throws made before the reset from being taken for a new one.
	m_iLastThrowGrenadeCounter = ThrowCounter();
	CBasePlayerAnimState::ResetState();
}

void CZYRPlayerAnimState::DoAnimationEvent(int event)
{
	CWeaponZYRBase *weapon = m_pHelpers ? m_pHelpers->ZYRAnim_GetActiveWeapon() : nullptr;
	switch (event)
	{
	case PLAYERANIMEVENT_FIRE_GUN_PRIMARY:
	case PLAYERANIMEVENT_FIRE_GUN_SECONDARY:
	{
		// Each shot starts the firing cycle over, even while the last one still plays.
		m_flFireCycle = 0.0f;
		const char *prefix;
		switch (m_eMainActivity)
		{
		case ZYR_ACT_WALK:
		case ZYR_ACT_PLAYER_WALK_FIRE:
			prefix = "walk_shoot_";
			break;
		case ZYR_ACT_RUN:
		case ZYR_ACT_PLAYER_RUN_FIRE:
			prefix = "run_shoot_";
			break;
		case ZYR_ACT_RUN_CROUCH:
		case ZYR_ACT_PLAYER_CROUCH_WALK_FIRE:
			prefix = "crouch_walk_shoot_";
			break;
		case ZYR_ACT_CROUCHIDLE:
		case ZYR_ACT_PLAYER_CROUCH_FIRE:
			prefix = "crouch_idle_shoot_";
			break;
		default:
			prefix = "idle_shoot_";
			break;
		}
		m_iFireSequence = weapon ? CalcSequenceIndex("%s%s", prefix, WeaponPrefix()) : 0;
		m_bFiring = m_iFireSequence != -1;
		break;
	}
	case PLAYERANIMEVENT_JUMP:
		m_bJumping = true;
		m_bFirstJumpFrame = true;
		m_flJumpStartTime = gpGlobals->m_flCurTime;
		break;
	case PLAYERANIMEVENT_RELOAD:
	{
		int sequence = -1;
		if (weapon)
		{
			sequence = CalcSequenceIndex("reload_%s", WeaponPrefix());
			if (sequence == -1)
			{
				// The fallback must be above 0, so sequence 0 counts as not found here.
				const int fallback = CalcSequenceIndex("reload_m4");
				sequence = fallback > 0 ? fallback : -1;
			}
		}
		m_iReloadSequence = sequence;
		if (sequence != -1)
		{
			m_bReloading = true;
			m_flReloadCycle = 0.0f;
		}
		break;
	}
	// The throw event lands here and does nothing; throws are noticed through the player's counter
	// instead.
	default:
		break;
	}
}

bool CZYRPlayerAnimState::IsThrowingGrenade()
{
	if (m_bThrowing)
		return m_flThrowCycle < 0.25f;
	if (ThrowCounter() != m_iLastThrowGrenadeCounter)
		return true;
	// A grenade that is armed but not yet thrown already counts as throwing.
	CWeaponZYRBase *weapon = m_pHelpers ? m_pHelpers->ZYRAnim_GetActiveWeapon() : nullptr;
	return weapon && weapon->IsGrenade() && weapon->IsGrenadeArmed();
}
