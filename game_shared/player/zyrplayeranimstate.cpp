/*
 * Picks the activity and the sequences a player's body plays, and on the client runs the fire,
 * reload and grenade gestures on overlay layers. An animation event only records a sequence, a
 * zero cycle and a running flag; the client's Update then advances those records frame by frame
 * and writes them to their layers. The main activity chosen here is read back through
 * m_eMainActivity when the ground speed, upper-body and fire sequences are picked. A grenade throw
 * follows the player's throw counter instead of an event: a value other than the last one noted
 * means a throw still has to be played.
 */
#include "game_shared/player/zyrplayeranimstate.h"

#include <cstring>

#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/util/gametime.h"
#include "game_shared/player/weaponinfo.h"
#include "sharedanimating.h"
#include "game_shared/player/zyrweaponbase.h"
#include "sharedzyrplayer.h"
#include "tier1/strtools.h"

namespace
{
// No weapon gives no script, which the callers turn into the default prefix.
const FileWeaponInfo_t *ScriptOf(CWeaponZYRBase *weapon)
{
	return weapon ? &weapon->WeaponScriptData() : nullptr;
}

// The prefix without a game weapon, as large as a script's prefix field so
// that both compare whole.
const char kDefaultWeaponPrefix[MAX_WEAPON_PREFIX] = "Pistol";
} // namespace

CZYRPlayerAnimState::CZYRPlayerAnimState(CZYRPlayer *player, IZYRPlayerAnimStateHelpers *helpers)
	: m_pZyrPlayer(player), m_pHelpers(helpers)
{
}

IZYRPlayerAnimState *CreatePlayerAnimState(CZYRPlayer *player, IZYRPlayerAnimStateHelpers *helpers,
	int movementMode, bool upperBodyLayers)
{
	CZYRPlayerAnimState *state = new CZYRPlayerAnimState(player, helpers);
	PlayerAnimStateConfig config;
	config.m_flMaxBodyYaw = 90.0f;
	config.m_eMovementMode = movementMode;
	config.m_bUpperBodyLayers = upperBodyLayers;
	// Init runs on the finished object, so an override it reaches already finds the player and the
	// helpers set. Nothing here keeps the pointer that is returned.
	state->Init(player, config);
	return state;
}

void CZYRPlayerAnimState::TurnOffAllLayers()
{
	if (!m_pPlayer)
		return;
	if (m_pPlayer->m_AnimOverlay.Count() != ZYR_LAYER_COUNT)
		m_pPlayer->SetLayerCount(ZYR_LAYER_COUNT);
	for (CAnimationLayer &layer : m_pPlayer->m_AnimOverlay)
	{
		// Order MAX_OVERLAYS marks a free layer. Skipping those means that on the server
		// StoreOrder runs only for a layer that really changes.
		if (layer.m_nOrder == MAX_OVERLAYS)
			continue;
#ifdef CLIENT_DLL
		layer.m_nOrder = MAX_OVERLAYS;
#else
		layer.StoreOrder(MAX_OVERLAYS);
#endif
	}
}

bool CZYRPlayerAnimState::MovementDrivesRate()
{
	return !m_pHelpers || m_pHelpers->ZYRAnim_CanMove();
}

int CZYRPlayerAnimState::ThrowCounter()
{
	// The 0 without a player equals the initial m_iLastThrowGrenadeCounter, so no throw seems
	// pending.
	return m_pZyrPlayer ? m_pZyrPlayer->m_iThrowGrenadeCounter : 0;
}

const char *CZYRPlayerAnimState::WeaponPrefix()
{
	const FileWeaponInfo_t *script = ScriptOf(m_pHelpers ? m_pHelpers->ZYRAnim_GetActiveWeapon() : nullptr);
	return script ? script->szAnimationPrefix : kDefaultWeaponPrefix;
}

bool CZYRPlayerAnimState::HoldsArmedGrenade()
{
	CWeaponZYRBase *weapon = m_pHelpers ? m_pHelpers->ZYRAnim_GetActiveWeapon() : nullptr;
	return weapon && weapon->IsGrenade() && weapon->IsGrenadeArmed();
}

int CZYRPlayerAnimState::ChooseMainActivity()
{
	// Without a player this reads as airborne, so the answer becomes the hop.
	const bool onGround = m_pPlayer && (m_pPlayer->m_fFlags & FL_ONGROUND);
	const float now = Now();
	// Leaving the ground without a jump event, as when walking off a ledge, starts the same jump
	// state.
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
			// Cleared so the hop restarts once per jump and not every frame; another jump event
			// sets it again.
			m_bFirstJumpFrame = false;
			RestartMainSequence();
		}
		// Right after a jump event the player can still be on the ground, so landing counts only
		// after 0.2 s. A jump at 10.0 still grounded at 10.1 keeps hopping; grounded at 10.3 it
		// ends, and the same call goes on to choose by speed.
		if (now - m_flJumpStartTime > 0.2f && onGround)
		{
			m_bJumping = false;
			RestartMainSequence();
		}
	}
	if (m_bJumping)
		return ACT_HOP;

	const float speed = HorizontalSpeed();
	if (m_pPlayer && (m_pPlayer->m_fFlags & FL_DUCKING))
		return speed <= 0.5f ? ACT_CROUCHIDLE : ACT_RUN_CROUCH;
	if (speed <= 0.5f)
		return ACT_IDLE;
	// Exactly 175 still walks; only a higher speed runs.
	return speed > 175.0f ? ACT_RUN : ACT_WALK;
}

float CZYRPlayerAnimState::CurrentMaxGroundSpeed()
{
	switch (m_eMainActivity)
	{
	case ACT_IDLE:
	case ACT_WALK:
		return 100.0f;
	case ACT_RUN:
		return 250.0f;
	case ACT_RUN_CROUCH:
		return 85.0f;
	// The crouched idle and the hop end up here.
	default:
		return 0.0f;
	}
}

// The cycle and weight references are left unnamed and unwritten, so the caller's values stand.
int CZYRPlayerAnimState::ChooseUpperBodySequence(float &, float &, bool idle)
{
	// The weapon is asked once: its script gives both the parse check and
	// the prefix (WeaponPrefix's answer).
	const FileWeaponInfo_t *script = ScriptOf(m_pHelpers ? m_pHelpers->ZYRAnim_GetActiveWeapon() : nullptr);
	// An unparsed script has no prefix to build a name from, so sequence 0 is given without a
	// lookup.
	if (script && !script->bParsedScript)
		return 0;
	const char *weaponPrefix = script ? script->szAnimationPrefix : kDefaultWeaponPrefix;
	const char *prefix;
	if (idle)
		prefix = m_eMainActivity == ACT_CROUCHIDLE ? "crouch_idle_upper_" : "idle_upper_";
	else
	{
		switch (m_eMainActivity)
		{
		case ACT_WALK:
		case ACT_IDLETORUN:
		case ACT_RUNTOIDLE:
			prefix = "walk_upper_";
			break;
		case ACT_RUN:
			prefix = "run_upper_";
			break;
		case ACT_RUN_CROUCH:
			prefix = "crouch_walk_upper_";
			break;
		case ACT_CROUCHIDLE:
			prefix = "crouch_idle_upper_";
			break;
		// The hop has no upper body of its own and takes the standing idle one.
		default:
			prefix = "idle_upper_";
			break;
		}
	}
	return UpperBodySequence(prefix, weaponPrefix);
}

int CZYRPlayerAnimState::UpperBodySequence(const char *prefix, const char *weaponPrefix)
{
	const void *model = m_pPlayer ? PlayerModel() : nullptr;
	const int modelNumber = m_pPlayer ? m_pPlayer->GetModelNumber() : -1;
	// The weapon's prefix field is compared and kept whole (a fixed-size
	// compare, no string calls); only a kept field ends within its size, so
	// an equal one does too.
	constexpr size_t kPrefixSize = sizeof(UpperBodyLookup::m_szWeaponPrefix);
	for (UpperBodyLookup &lookup : m_UpperBodyLookups)
	{
		// The activity prefix is compared by address, which works because the caller passes string
		// literals; equal text at another address would merely miss. The memcmp reads the full
		// field, so weaponPrefix must point to at least kPrefixSize bytes. An unused entry has a
		// null prefix and cannot match a literal.
		if (lookup.m_pszPrefix == prefix && lookup.m_pModel == model && lookup.m_nModelNumber == modelNumber &&
			memcmp(lookup.m_szWeaponPrefix, weaponPrefix, kPrefixSize) == 0)
			return lookup.m_nSequence;
	}
	const int sequence = CalcSequenceIndex("%s%s", prefix, weaponPrefix);
	// A prefix longer than the kept copy is looked up every time.
	if (!memchr(weaponPrefix, '\0', kPrefixSize))
		return sequence;
	UpperBodyLookup &lookup = m_UpperBodyLookups[m_nNextUpperBodyLookup];
	// The slots are filled in turn, 0, 1, 0, so a third combination replaces the older of the two.
	m_nNextUpperBodyLookup = (m_nNextUpperBodyLookup + 1) % 2;
	lookup.m_pszPrefix = prefix;
	lookup.m_pModel = model;
	lookup.m_nModelNumber = modelNumber;
	memcpy(lookup.m_szWeaponPrefix, weaponPrefix, kPrefixSize);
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
#ifdef CLIENT_DLL
	m_bHoldingGrenade = false;
#endif
	// Taking the current counter drops throws made before the reset; otherwise an old one would
	// play afterwards.
	m_iLastThrowGrenadeCounter = ThrowCounter();
	CBasePlayerAnimState::ResetState();
}

int CZYRPlayerAnimState::FireSequence(int event)
{
	if (!m_pHelpers || !m_pHelpers->ZYRAnim_GetActiveWeapon())
		return 0;
	const char *prefix;
	switch (m_eMainActivity)
	{
	case ACT_WALK:
	case ACT_PLAYER_WALK_FIRE:
		prefix = "walk_shoot_";
		break;
	case ACT_RUN:
	case ACT_PLAYER_RUN_FIRE:
		prefix = "run_shoot_";
		break;
	case ACT_RUN_CROUCH:
	case ACT_PLAYER_CROUCH_WALK_FIRE:
		prefix = "crouch_walk_shoot_";
		break;
	case ACT_CROUCHIDLE:
	case ACT_PLAYER_CROUCH_FIRE:
		prefix = "crouch_idle_shoot_";
		break;
	default:
		prefix = "idle_shoot_";
		break;
	}
	// Running with the prefix "Pistol", a primary shot looks up "run_shoot_Pistol", while the
	// throw event looks up "run_shoot_Gren" whatever the weapon is.
	return CalcSequenceIndex("%s%s", prefix, event == PLAYERANIMEVENT_THROW_GRENADE ? "Gren" : WeaponPrefix());
}

int CZYRPlayerAnimState::ReloadSequence()
{
	if (!m_pPlayer || !m_pHelpers || !m_pHelpers->ZYRAnim_GetActiveWeapon())
		return -1;
	// The weapon's own reload is looked up on the model directly (the
	// formatted lookup answers 0 for a missing name, which would hide it).
	char name[512];
	V_FormatToBuffer(name, sizeof(name), "reload_%s", WeaponPrefix());
	const int sequence = m_pPlayer->FindSequenceByName(name);
	if (sequence != -1)
		return sequence;
	const int fallback = CalcSequenceIndex("reload_m4");
	// The formatted lookup answers 0 for a missing name, so 0 is turned into -1, which
	// DoAnimationEvent takes as no reload gesture.
	return fallback > 0 ? fallback : -1;
}

void CZYRPlayerAnimState::DoAnimationEvent(int event)
{
	switch (event)
	{
	case PLAYERANIMEVENT_FIRE_GUN_PRIMARY:
	case PLAYERANIMEVENT_FIRE_GUN_SECONDARY:
		// A shot fired while the last gesture still runs starts it over from the beginning.
		m_flFireCycle = 0.0f;
		m_iFireSequence = FireSequence(event);
		m_bFiring = m_iFireSequence != -1;
		break;
	case PLAYERANIMEVENT_JUMP:
		m_bJumping = true;
		m_bFirstJumpFrame = true;
		m_flJumpStartTime = Now();
		break;
	case PLAYERANIMEVENT_RELOAD:
		m_iReloadSequence = ReloadSequence();
		if (m_iReloadSequence != -1)
		{
			m_bReloading = true;
			m_flReloadCycle = 0.0f;
		}
		break;
	default:
		break;
	}
}

bool CZYRPlayerAnimState::IsThrowingGrenade()
{
	// Once the throw plays, only its first quarter counts: a cycle of 0.24 is still throwing, 0.25
	// is not.
	if (m_bThrowing)
		return m_flThrowCycle < 0.25f;
	// The throw has been made but its gesture has not started yet.
	if (ThrowCounter() != m_iLastThrowGrenadeCounter)
		return true;
	return HoldsArmedGrenade();
}

#ifdef CLIENT_DLL
// ---------------------------------------------------------------------------
// The client's frame: the gesture layers and the other players' abilities.

void CZYRPlayerAnimState::Update(float eyeYaw, float eyePitch)
{
	CBasePlayerAnimState::Update(eyeYaw, eyePitch);
	if (!m_pPlayer)
		return;
	// The gestures follow the base update because they write their own layers on top of what it
	// leaves. The player check above also covers AdvanceGesture, which uses m_pPlayer unchecked.
	AdvanceGesture(ZYR_LAYER_FIRE, m_bFiring, m_iFireSequence, m_flFireCycle, false);
	AdvanceGesture(ZYR_LAYER_RELOAD, m_bReloading, m_iReloadSequence, m_flReloadCycle, false);
	UpdateGrenadeLayer();
	if (m_pZyrPlayer && !m_pZyrPlayer->IsLocalPlayer())
	{
		m_pZyrPlayer->UpdateLean();
		m_pZyrPlayer->UpdateThermoptic();
		m_pZyrPlayer->CheckMuzzleFlashCount();
		m_pZyrPlayer->m_flLastPreThink = Now();
	}
}

// The flag, sequence and cycle are references to the caller's members, so ending a gesture here
// also ends it for the next frame and for IsThrowingGrenade.
void CZYRPlayerAnimState::AdvanceGesture(int layer, bool &active, int &sequence, float &cycle, bool looping)
{
	if (!active)
		return;
	const float rate = m_pPlayer->SequenceCycleRate(m_pPlayer->StudioHeader(), sequence);
	// At a rate of 2 cycles per second, a 0.02 s frame adds 0.04, so a cycle of 0.98 passes 1 and
	// a gesture that does not loop ends.
	cycle += rate * (gpGlobals ? gpGlobals->m_flFrameTime : 0.0f);
	if (cycle > 1.0f)
	{
		if (!looping)
		{
			active = false;
			sequence = 0;
			return;
		}
		// The hold is pinned to exactly 1, the value UpdateGrenadeLayer tests for.
		cycle = 1.0f;
	}
	// Checked after the cycle has advanced, so a gesture still runs out when its layer does not
	// exist.
	if (layer >= m_pPlayer->m_AnimOverlay.Count())
		return;
	CAnimationLayer &overlay = m_pPlayer->m_AnimOverlay[layer];
	overlay.m_nSequence = sequence;
	overlay.m_flCycle = cycle;
	overlay.m_flWeight = 1.0f;
	// An order other than MAX_OVERLAYS puts the layer back in use.
	overlay.m_nOrder = layer;
}

void CZYRPlayerAnimState::UpdateGrenadeLayer()
{
	// A throw under way has the layer to itself; a new hold or throw waits until it ends.
	if (m_bThrowing)
	{
		AdvanceGesture(ZYR_LAYER_GRENADE, m_bThrowing, m_iGrenadeSequence, m_flThrowCycle, false);
		return;
	}
	// A changed counter keeps the hold going even when the armed grenade is no longer in hand,
	// until the throw starts.
	const bool counterChanged = ThrowCounter() != m_iLastThrowGrenadeCounter;
	if (!counterChanged && !HoldsArmedGrenade())
	{
		m_bHoldingGrenade = false;
		return;
	}
	if (!m_bHoldingGrenade)
	{
		// A hold that begins right after a reset (a fresh spawn, a throw
		// seen late) starts at its end, so the throw follows at once.
		m_flGrenadeCycle = TimeSinceReset() < 0.4f ? 1.0f : 0.0f;
		m_iGrenadeSequence = CalcSequenceIndex("Run_Upper_Grenade");
	}
	m_bHoldingGrenade = true;
	AdvanceGesture(ZYR_LAYER_GRENADE, m_bHoldingGrenade, m_iGrenadeSequence, m_flGrenadeCycle, true);
	// The throw waits for the hold to finish. A hold begun at cycle 1 is clamped back to 1 by the
	// call above and so throws in this same frame.
	if (counterChanged && m_flGrenadeCycle == 1.0f)
	{
		// Noting the current counter plays the change once: if it went from 3 to 5 during the
		// hold, a single throw follows.
		m_iLastThrowGrenadeCounter = ThrowCounter();
		m_iGrenadeSequence = CalcSequenceIndex("idle_shoot_gren1");
		if (m_iGrenadeSequence != -1)
		{
			// The throw first reaches the layer at the next Update; this frame still shows the end
			// of the hold.
			m_bThrowing = true;
			m_bHoldingGrenade = false;
			m_flThrowCycle = 0.0f;
		}
	}
}

void CZYRPlayerAnimState::ShowDebugState(int firstLine)
{
	StudioModelHeader *model = m_pPlayer ? m_pPlayer->StudioHeader() : nullptr;
	AnimStateShowLine(this, firstLine, "fire  : %s, cycle: %.2f\n",
		m_bFiring ? GetSequenceName(model, m_iFireSequence) : "[not firing]", m_flFireCycle);
	AnimStateShowLine(this, firstLine + 1, "reload: %s, cycle: %.2f\n",
		m_bReloading ? GetSequenceName(model, m_iReloadSequence) : "[not reloading]", m_flReloadCycle);
	CBasePlayerAnimState::ShowDebugState(firstLine + 2);
}
#endif
