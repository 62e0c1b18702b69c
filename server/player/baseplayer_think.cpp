// The player's think around each movement step: before it the water and
// drowning step, the HUD and observer upkeep, train control and the jump
// and duck hooks; after it the hull, the use entity, AI landing sounds, the
// animation choice, the player's AI-audible sound and the entities the
// player simulates.
#include "server/player/baseplayer.h"

#include <cmath>
#include <cstring>

#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "game_shared/animation/playeractivities.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/effectflags.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/movement/imovehelper.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/player/viewvectors.h"
#include "server/ai/ai_default.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/entity/baseentity.h"
#include "server/core/net/clientconnections.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/net/usermessages.h"
#include "game_shared/util/traces.h"
#include "server/effects/soundent.h"
#include "server/game/gamerules.h"
#include "server/game/multiplayrules.h"
#include "server/mapents/functracktrain.h"
#include "server/nav/navmesh.h"
#include "server/player/basecombatweapon.h"
#include "server/player/playernavarea.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

namespace
{
// WaterStep compares m_nWaterLevel with this: at this level the air can run out, while levels 1
// and 2 count as wading.
const int kWaterLevelEyes = 3;

const int FL_INWATER_BIT = 0x200;

// Slot of m_rgbTimeBasedDamage that WaterStep zeroes whenever it sets or clears DMG_DROWNRECOVER.
const int kDrownRecoverCounter = 4;

const int ACT_HOVER = 26;
const int ACT_SWIM = 28;
const int ACT_LEAP = 31;

// The train of a player at a train's controls: its ground when that takes
// directional use, else what lies up to 38 units below.
CBaseEntity *TrainUnder(CBasePlayer *player)
{
	CBaseEntity *ground = player->GroundEntity();
	if (ground && (ground->GetCapabilityFlags() & FCAP_DIRECTIONAL_USE))
		return ground;
	// The trace ignores the player, so its own hull cannot be the answer. What it hits may be
	// anything solid, or nothing at all, so UpdateTrainState checks the result for null and for
	// directional use.
	CTraceResult trace;
	const Vector origin = player->CurrentAbsOrigin();
	UTIL_TraceLineIgnore(origin, origin + Vector(0.0f, 0.0f, -38.0f), MASK_PLAYERSOLID_BRUSHONLY, player, 0, &trace);
	return trace.m_flFraction < 1.0f ? trace.m_pEnt : nullptr;
}

// The name made of a prefix and the animation extension. Joined by hand:
// formatting costs more than the search (this runs at every think); cut at
// the buffer as formatting would.
constexpr size_t kAnimNameSize = 64;
void JoinAnimName(char (&name)[kAnimNameSize], const char *prefix, const char *extension)
{
	// The prefix may take at most 63 characters and the extension gets what is left, so the
	// terminator has room at every length. With "ref_aim_" (8 characters) an extension can keep
	// 55.
	const size_t head = strnlen(prefix, sizeof(name) - 1);
	memcpy(name, prefix, head);
	const size_t tail = strnlen(extension, sizeof(name) - 1 - head);
	memcpy(name + head, extension, tail);
	name[head + tail] = '\0';
}

// Sequence of a name made of a prefix and the animation extension; 0 when
// the model has none.
int SequenceOf(CBasePlayer *player, const char *prefix)
{
	char name[kAnimNameSize];
	JoinAnimName(name, prefix, player->m_szAnimExtension);
	const int sequence = player->FindSequenceByName(name);
	// A missing name becomes sequence 0, so the caller can pass the result to ResetSequence
	// without testing for -1.
	return sequence == -1 ? 0 : sequence;
}
} // namespace

bool CBasePlayer::IsGameOver()
{
	// The scope operator picks the free function; without it the method would call itself without
	// end.
	return ::IsGameOver();
}

// Runs before the movement step and is skipped whole when the game is over or the player is locked
// in place. The steps down to the observer check also run for a dead player; train control, the
// jump and duck hooks, the fall speed and the navigation place need a living one.
void CBasePlayer::BeforeMovementThink()
{
	if (IsGameOver() || IsLockedInPlace())
		return;

	// The use button, then the weapons' frames before the movement.
	UseButtonHandling();
	WeaponsPreFrame();
	WaterStep();

	if (g_pGameRules && g_pGameRules->AllowsFlashlight())
		StoreNetworked(m_Local.m_iHideHUD, m_Local.m_iHideHUD & ~0x2);
	else
		StoreNetworked(m_Local.m_iHideHUD, m_Local.m_iHideHUD | 0x2);

	UpdateClientData();

	if (m_iObserverMode > OBS_MODE_FIXED)
		CheckObserverSettings();

	if (m_lifeState != LIFE_ALIVE)
		return;

	UpdateTrainState();

	if (m_nButtons & IN_JUMP)
		JumpHook();

	if ((m_nButtons & IN_DUCK) || (m_fFlags & FL_DUCKING) || (m_afPhysicsFlags & PFLAG_DUCKING))
		HandleDuckAnimation();

	// Written only in the air, so on landing the value from before the movement is still there for
	// PostThink, which uses it for the landing sound and then zeroes it. The sign is turned: a
	// vertical speed of -300 is stored as 300, and rising gives a negative number.
	if (!(m_fFlags & FL_ONGROUND))
		StoreNetworked(m_Local.m_flFallVelocity, -CurrentAbsVelocity().z);

	UpdateNavigationPlace();
}

// Keeps the player counted in one navigation area at a time. The count in the old area is taken
// back before the new one is added, and nothing happens while the player stays in the same area or
// no area is found.
void CBasePlayer::UpdateNavigationPlace()
{
	if (!g_pNavMesh)
		return;
	CNavArea *area = g_pNavMesh->GetNavArea(CurrentAbsOrigin(), 120.0f);
	if (!area || area == m_lastNavArea)
		return;
	if (m_lastNavArea)
		m_lastNavArea->RemovePlayer(TeamNumber());
	area->AddPlayer(TeamNumber());
	m_lastNavArea = area;
	const char *name = area->m_place ? g_pNavMesh->PlaceToName(area->m_place) : nullptr;
	// An area without a place name leaves the last name standing, so m_szLastPlaceName holds the
	// latest named place and not necessarily the current area's.
	if (name && *name)
		V_CopyString(m_szLastPlaceName, name, sizeof(m_szLastPlaceName));
}

// Takes the player out of the area UpdateNavigationPlace last counted it in. The team number is
// read at this moment, so a change of team has to come after this call for the count to leave the
// team it was added to. Clearing the pointer makes a second call do nothing.
void LeaveLastNavArea(CBasePlayer *player)
{
	if (!player->m_lastNavArea)
		return;
	player->m_lastNavArea->RemovePlayer(player->TeamNumber());
	player->m_lastNavArea = nullptr;
}

void CBasePlayer::HandleDuckAnimation()
{
	// The caller also comes here for the ducking flags, but only a held button asks for the
	// animation, and a leap in progress is not interrupted.
	if ((m_nButtons & IN_DUCK) && m_Activity != ACT_LEAP)
		SetAnimation(PLAYER_WALK);
}

void CBasePlayer::WaterStep()
{
	const float now = gpGlobals->m_flCurTime;
	// A free noclip player does not use up air. One with a parent goes on to the checks below,
	// which matters because EnterVehicle gives a seated player MOVETYPE_NOCLIP too.
	if (m_MoveType == MOVETYPE_NOCLIP && !MoveParentEntity())
	{
		m_AirFinished = now + 12.0f;
		return;
	}

	const bool alive = m_iHealth >= 0 && m_lifeState == LIFE_ALIVE;
	if (alive)
	{
		// Air is refilled to 12 seconds at every think spent with the eyes out of the water or
		// able to breathe there, so m_AirFinished is the time at which the current breath ends.
		if (m_nWaterLevel != kWaterLevelEyes || CanBreatheUnderwater())
		{
			// Must be tested before the refill on the next line: a time already past means the
			// player had run out of air, and after the refill that can no longer be told.
			if (m_AirFinished < now)
				EmitSound("Player.DrownStart");
			m_AirFinished = now + 12.0f;
			m_nDrownDmgRate = 2;
			// More drowning damage taken than given back switches the damage bits from drowning to
			// recovery.
			if (m_idrowndmg > m_idrownrestored)
			{
				m_bitsDamageType &= ~DMG_DROWN;
				m_bitsDamageType |= DMG_DROWNRECOVER;
				m_rgbTimeBasedDamage[kDrownRecoverCounter] = 0;
			}
		}
		else
		{
			m_bitsDamageType &= ~DMG_DROWNRECOVER;
			m_rgbTimeBasedDamage[kDrownRecoverCounter] = 0;
			if (m_AirFinished < now && !(m_fFlags & FL_GODMODE))
			{
				if (m_PainFinished < now)
				{
					// The rate is raised before the damage is dealt. From the reset value of 2 the
					// hits are 3, 4, 5 and then 5 each time, one second apart as m_PainFinished
					// sets it.
					m_nDrownDmgRate += 1;
					if (m_nDrownDmgRate > 5)
						m_nDrownDmgRate = 5;
					CBaseEntity *world = WorldEntityOrNone();
					CTakeDamageInfo info;
					info.Assign(world, world, static_cast<float>(m_nDrownDmgRate), DMG_DROWN);
					TakeDamage(info);
					// Kept as a running total, so that on surfacing it can be compared with what
					// was restored.
					m_idrowndmg += m_nDrownDmgRate;
					m_PainFinished = now + 1.0f;
				}
			}
			else
			{
				m_bitsDamageType &= ~DMG_DROWN;
			}
		}
	}

	// Stands before the return for dead players, so the looping sound is also stopped for a body
	// that leaves the water.
	SetUnderwaterSound(m_nWaterLevel >= kWaterLevelEyes);

	if (!alive)
		return;
	// Wading: levels 1 and 2 set the in-water flag with a splash; out of the
	// water (level 0) a set flag is cleared with the same sound, so each
	// entry into the water splashes again.
	if (m_nWaterLevel == 1 || m_nWaterLevel == 2)
	{
		if (!(m_fFlags & FL_INWATER_BIT))
		{
			if (m_nWaterType & CONTENTS_WATER)
				EmitSound("Player.Wade");
			m_fFlags |= FL_INWATER_BIT;
		}
	}
	else if (m_nWaterLevel == 0 && (m_fFlags & FL_INWATER_BIT))
	{
		EmitSound("Player.Wade");
		m_fFlags &= ~FL_INWATER_BIT;
	}
}

void CBasePlayer::SetUnderwaterSound(bool on)
{
	// Acts on a change only; without this test the sound would be started again at every think
	// under water.
	if (m_bPlayerUnderwater == on)
		return;
	m_bPlayerUnderwater = on;
	if (on)
		EmitSound("Player.AmbientUnderWater");
	else
		StopSound("Player.AmbientUnderWater");
}

// Sorts a speed by its share of the maximum. With a maximum of 400, speed 100 gives 0.25 and is
// slow, 200 gives 0.5 and is medium, 300 gives 0.75 and is fast. Negative and zero speeds are
// settled first, whatever the maximum.
int CBasePlayer::TrainSpeedClass(float speed, float maximum)
{
	if (speed < 0.0f)
		return TRAIN_BACK;
	if (speed == 0.0f)
		return TRAIN_NEUTRAL;
	// A train without a maximum counts as going fast.
	const float ratio = maximum > 0.0f ? speed / maximum : 1.0f;
	if (ratio < 0.33f)
		return TRAIN_SLOW;
	if (ratio < 0.66f)
		return TRAIN_MEDIUM;
	return TRAIN_FAST;
}

// PFLAG_DIROVERRIDE says that the player is at a train's controls, and FL_ONTRAIN is set from it
// at each call. While it holds, the player is kept still and its forward and back presses are
// passed to the train.
void CBasePlayer::UpdateTrainState()
{
	if (m_afPhysicsFlags & PFLAG_DIROVERRIDE)
		m_fFlags |= FL_ONTRAIN;
	else
		m_fFlags &= ~FL_ONTRAIN;

	if (m_afPhysicsFlags & PFLAG_DIROVERRIDE)
	{
		CBaseEntity *train = TrainUnder(this);
		// Any one of these lets go of the controls: no usable train, another controller, leaving
		// the ground, a train that allows no control, or a press of a sideways key.
		if (!train || !(train->GetCapabilityFlags() & FCAP_DIRECTIONAL_USE) || !train->IsControlledBy(this) ||
			!(m_fFlags & FL_ONGROUND) || (train->m_spawnflags & SF_TRACKTRAIN_NOCONTROL) ||
			(m_nButtons & (IN_MOVELEFT | IN_MOVERIGHT)))
		{
			m_afPhysicsFlags &= ~PFLAG_DIROVERRIDE;
			m_iTrain = TRAIN_NEW;
			return;
		}

		SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
		float direction = 0.0f;
		// Reads fresh presses, not held buttons, so one press makes one change of speed. Forward
		// wins when both are pressed in the same think.
		if (m_afButtonPressed & IN_FORWARD)
			direction = 1.0f;
		else if (m_afButtonPressed & IN_BACK)
			direction = -1.0f;
		if (direction == 0.0f)
			return;
		train->ReceiveUse(this, this, USE_SET, direction);
		// Read after ReceiveUse, so the class reflects the speed the train has once it has taken
		// the use.
		m_iTrain = TRAIN_NEW | TrainSpeedClass(train->m_flSpeed, train->TrainMaxSpeed());
	}
	else if (m_iTrain & TRAIN_ACTIVE)
	{
		m_iTrain = TRAIN_NEW;
	}
}

void CBasePlayer::SendTrainStatus()
{
	// Values below 0x40 carry no news. With 0x43 the message holds 3 and m_iTrain is left at 3, so
	// the next call returns here until UpdateTrainState sets the upper bits again.
	if (m_iTrain < 0x40)
		return;
	CSingleUserRecipientFilter filter(this);
	filter.UseReliableStream();
	UserMessageBegin(filter, "Train");
	WRITE_BYTE(m_iTrain & 0xF);
	FinishUserMessage();
	m_iTrain &= 0x3F;
}

void CBasePlayer::PostThink()
{
	// A running average that takes a tenth of the new velocity at each call. From rest, a steady
	// 300 gives 30, then 57, then 81.3.
	m_vecSmoothedVelocity = CurrentAbsVelocity() * 0.1f + m_vecSmoothedVelocity * 0.9f;

	if (!IsGameOver() && !IsLockedInPlace() && m_lifeState == LIFE_ALIVE)
	{
		const CViewVectors *view = GameViewVectors();
		if (view)
		{
			// The hull follows the ducking flag as the movement left it, so this belongs after the
			// movement step.
			if (m_fFlags & FL_DUCKING)
				SetCollisionBounds(view->m_vDuckHullMin, view->m_vDuckHullMax);
			else
				SetCollisionBounds(view->m_vHullMin, view->m_vHullMax);
		}

		if (CBaseEntity *used = m_hUseEntity.Get())
		{
			CBaseCombatWeapon *weapon = ActiveWeapon();
			const bool weaponAway =
				!weapon || (weapon->m_fEffects & EF_NODRAW) || weapon->m_Activity == ACT_VM_HOLSTER;
			// An entity under control is used again at each think, but only while the weapon is
			// out of the way. Taking out a weapon, or losing control, ends the use.
			if (used->IsControlledBy(this) && weaponAway)
				used->ReceiveUse(this, this, USE_SET, 2.0f);
			else
				StopUsingEntity();
		}

		WeaponsPostFrame();

		if (m_fFlags & FL_ONGROUND)
		{
			// The sound's volume is the fall speed itself, cut to a whole number: a landing at
			// 300.7 is inserted with 300. Slower landings, up to 64, are silent to the AI.
			if (m_Local.m_flFallVelocity > 64.0f && g_pGameRules && !g_pGameRules->IsMultiplayerGame())
				CSoundEnt::InsertSound(SOUND_PLAYER, CurrentAbsOrigin(), static_cast<int>(m_Local.m_flFallVelocity),
					0.2f, this);
			StoreNetworked(m_Local.m_flFallVelocity, 0.0f);
		}

		const Vector velocity = CurrentAbsVelocity();
		// A player in the air and out of the water who is moving sideways matches no branch, so
		// its animation is left as it was.
		if (HasVehicle())
			SetAnimation(PLAYER_IN_VEHICLE);
		else if (velocity.x == 0.0f && velocity.y == 0.0f)
			SetAnimation(PLAYER_IDLE);
		else if ((m_fFlags & FL_ONGROUND) || m_nWaterLevel >= 2)
			SetAnimation(PLAYER_WALK);

		// AdvanceFrame follows, so the player is given a sequence first.
		if (m_nSequence == -1)
			AssignSequence(0);
		AdvanceFrame();
		FireSequenceEvents(this);

		StoreSimulationTime(gpGlobals->m_flCurTime);
		if (CBaseCombatWeapon *weapon = ActiveWeapon())
			weapon->HandleAIAnimEvent(this);
		UpdatePlayerSound();

		// While the flag is set the origin is put back after each movement, which holds the player
		// at the point given to ForceOrigin.
		if (m_bForceOrigin)
		{
			AssignLocalOrigin(m_vecForcedOrigin);
			AssignLocalAngles(m_Local.m_vecPunchAngle);
			StoreNetworked(m_Local.m_vecPunchAngle,
				QAngle(RandomFloat(-25.0f, 25.0f), RandomFloat(-25.0f, 25.0f), RandomFloat(-25.0f, 25.0f)));
			StoreNetworked(m_Local.m_vecPunchAngleVel, QAngle(0.0f, 0.0f, 0.0f));
		}
		UpdatePhysicsShadowAfterMove();
	}

	// Outside the block above, so owned entities are simulated for dead and locked players and
	// after the game is over as well.
	SimulateOwnedEntities();
}

bool CBasePlayer::StopUsingEntity()
{
	CBaseEntity *used = m_hUseEntity.Get();
	if (!used)
		return false;
	// The entity is told before the handle is cleared, since the handle is the only link to it
	// here.
	used->ReceiveUse(this, this, USE_OFF, 0.0f);
	m_hUseEntity = nullptr;
	return true;
}

// Turns a requested animation into an activity, then into a sequence. The result takes one of
// three paths: a shot, the aim pose when no activity was chosen (-1), or a sequence drawn for the
// activity. A frozen player is treated as idle.
void CBasePlayer::SetAnimation(int animation)
{
	const Vector velocity = CurrentAbsVelocity();
	float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
	if (m_fFlags & (FL_FROZEN | FL_ATCONTROLS))
	{
		speed = 0.0f;
		animation = PLAYER_IDLE;
	}

	int activity = -1;
	bool shoot = false;
	switch (animation)
	{
	case PLAYER_JUMP:
		activity = ACT_HOP;
		break;
	case PLAYER_SUPERJUMP:
		activity = ACT_LEAP;
		break;
	case PLAYER_DIE:
		if (m_lifeState == LIFE_ALIVE)
			activity = ChooseDeathActivity();
		break;
	case PLAYER_ATTACK1:
		// A jump or swim under way is kept while firing: the activity then equals m_Activity and
		// the method returns without touching the sequence.
		if (m_Activity == 20 || m_Activity == ACT_HOVER || m_Activity == ACT_SWIM || m_Activity == ACT_HOP ||
			m_Activity == ACT_LEAP)
			activity = m_Activity;
		else
			shoot = true;
		break;
	case PLAYER_IDLE:
	case PLAYER_WALK:
		// Walk and idle are requested at each think, so without this a jump would be replaced
		// before landing.
		if (!(m_fFlags & FL_ONGROUND) && (m_Activity == ACT_HOP || m_Activity == ACT_LEAP))
			activity = m_Activity;
		else if (m_nWaterLevel >= 2)
			activity = speed == 0.0f ? ACT_HOVER : ACT_SWIM;
		break;
	default:
		break;
	}

	const bool ducking = (m_fFlags & FL_DUCKING) != 0;
	if (shoot)
	{
		const int sequence = SequenceOf(this, ducking ? "crouch_shoot_" : "ref_shoot_");
		// A shot that does not loop starts over at each attack, even when its sequence is already
		// playing; a looping one runs on.
		if (sequence != m_nSequence || !m_bSequenceLoops)
			StoreCycle(0.0f);
		if (sequence != m_nSequence)
			ResetSequence(sequence);
		m_Activity = ACT_RANGE_ATTACK1;
		return;
	}

	if (activity == -1)
	{
		// The idle branch: a shot still playing is left to finish.
		if (m_Activity == ACT_RANGE_ATTACK1 && !IsActivityDone())
			return;
		const int sequence = AimSequence(ducking);
		// Standing and walking share ACT_WALK, as both use the aim pose.
		m_Activity = ACT_WALK;
		if (sequence != m_nSequence)
		{
			ResetSequence(sequence);
			StoreCycle(0.0f);
		}
		return;
	}

	if (activity == m_Activity)
		return;
	m_Activity = activity;
	const int sequence = SelectWeightedSequence(activity);
	if (sequence != -1 && sequence != m_nSequence)
	{
		ResetSequence(sequence);
		StoreCycle(0.0f);
	}
}

// SequenceOf for the aim prefixes, with the search by label kept for the
// model and extension: the label's sequence is the same every time, while
// the fallback by activity name draws afresh.
int CBasePlayer::AimSequence(bool ducking)
{
	const char *prefix = ducking ? "crouch_aim_" : "ref_aim_";
	StudioModelHeader *model = StudioHeader();
	if (!IsSequenceModelReady(model))
		return 0;
	AimSequenceLookup &lookup = m_AimSequenceLookups[ducking ? 1 : 0];
	const int modelNumber = GetModelNumber();
	char name[kAnimNameSize];
	// The whole buffers are compared, including bytes after the terminator. Leftover bytes there
	// can cause a needless new search but never a wrong match.
	if (!lookup.m_Model.Matches(model, modelNumber) ||
		memcmp(lookup.m_szExtension, m_szAnimExtension, sizeof(m_szAnimExtension)) != 0)
	{
		JoinAnimName(name, prefix, m_szAnimExtension);
		lookup.m_nSequence = SequenceWithLabel(model, name);
		lookup.m_Model.Assign(model, modelNumber);
		memcpy(lookup.m_szExtension, m_szAnimExtension, sizeof(m_szAnimExtension));
	}
	// A label that was not found is kept as -1 too, so the search by label is not repeated and the
	// fallback below runs.
	if (lookup.m_nSequence != -1)
		return lookup.m_nSequence;
	JoinAnimName(name, prefix, m_szAnimExtension);
	const int sequence = WeightedSequenceOfActivityName(model, name);
	return sequence == -1 ? 0 : sequence;
}

void CBasePlayer::UpdatePlayerSound()
{
	CSound *sound = CSoundEnt::SoundPointerForIndex(CSoundEnt::ClientReservedSoundIndex(GetEdict()));
	if (!sound)
	{
		Msg("Client lost reserved sound!\n");
		return;
	}

	int target = 0;
	if (!(m_fFlags & FL_NOTARGET))
	{
		if (m_fFlags & FL_ONGROUND)
		{
			const float speed = CurrentAbsVelocity().Length();
			target = speed > 512.0f ? 512 : static_cast<int>(speed);
		}
		if (m_nButtons & IN_JUMP)
			target += 100;
	}
	m_iTargetVolume = target;

	// Louder takes effect at once, while a fall in volume is spread over time at 250 a second.
	// Running at 600 while jumping gives a target of 512 + 100 = 612.
	if (target > sound->m_iVolume)
	{
		sound->m_iVolume = target;
	}
	else if (target < sound->m_iVolume)
	{
		sound->m_iVolume -= static_cast<int>(250.0f * gpGlobals->m_flFrameTime);
		if (sound->m_iVolume < target)
			sound->m_iVolume = 0;
	}
	sound->m_vecOrigin = CurrentAbsOrigin();
	sound->m_iType = SOUND_PLAYER;
}

void CBasePlayer::SetArmorValue(int value)
{
	if (m_ArmorValue == value)
		return;
	// The change is reported before the value is written, as with m_lifeState in StartObserving.
	ArmorChangedAt(&m_ArmorValue);
	m_ArmorValue = value;
}

void CBasePlayer::AddArmor(int amount, int cap)
{
	int armor = m_ArmorValue + amount;
	// A negative cap means no limit. With 80 armour, adding 50 gives 100 under a cap of 100 and
	// 130 under a cap of -1.
	if (cap >= 0 && armor > cap)
		armor = cap;
	SetArmorValue(armor);
}

void CBasePlayer::ShowCrosshair(bool show)
{
	if (show)
		StoreNetworked(m_Local.m_iHideHUD, m_Local.m_iHideHUD & ~0x100);
	else
		StoreNetworked(m_Local.m_iHideHUD, m_Local.m_iHideHUD | 0x100);
}

void CBasePlayer::ForceOrigin(const Vector &origin)
{
	m_bForceOrigin = true;
	m_vecForcedOrigin = origin;
}

void CBasePlayer::StoreAnimationPrefix(const char *extension)
{
	// Null is stored as an empty extension. AimSequence compares this buffer at each call, so a
	// new extension needs no separate notice.
	V_CopyString(m_szAnimExtension, extension ? extension : "", sizeof(m_szAnimExtension));
}
