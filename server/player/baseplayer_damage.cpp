// The player's damage and death: hit-group scaling of traced hits, armour,
// the damage bookkeeping with its screen, sound and suit feedback, the
// "player_hurt" game event, the Geiger counter, time-based damage recovery,
// the killed and dying handlers, the think that runs while dead until the
// player respawns, suicide and the "SetHealth" input.
#include "server/player/baseplayer.h"

#include <cmath>
#include <cstddef>

#include "engine/icollideable.h"
#include "engine/icvar.h"
#include "engine/iengineserver.h"
#include "engine/ienginesound.h"
#include "engine/igameevents.h"
#include "engine/ivphysics.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/effectflags.h"
#include "game_shared/movement/imovehelper.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/player/viewvectors.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/entityoutput.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/net/usermessages.h"
#include "server/core/save/datadesc.h"
#include "game_shared/save/utlvectordataops.h"
#include "server/core/util/playermessages.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/effects/soundent.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default.h"
#include "server/effects/utileffects.h"
#include "server/game/clienthooks.h"
#include "server/game/gamerules.h"
#include "server/mapents/commentarysystem.h"
#include "server/physics/iservervehicle.h"
#include "server/player/basecombatweapon.h"
#include "server/player/playernavarea.h"
#include "tier1/appsystems.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "game_shared/util/enginerandom.h"
#include "vstdlib/random.h"
#include "server/game/zyrplayer.h"

// Turns hits into lost health, spent armour and feedback, then carries a killed player through to
// respawn. ApplyDamage filters a hit, charges the armour, passes the remainder to the base class
// and reacts to the health that is left. HandleKilled and HandleDying set up the dying state and
// start DeathThink, which moves m_lifeState from dying to dead to respawnable over several thinks.
// m_bitsDamageType and m_rgbTimeBasedDamage link a hit to CheckTimeBasedDamage, which later gives
// poison and drowning losses back. Suit warnings pass through a small ring that QueueSuitSentence
// fills and UpdateSuitSpeech empties one entry at a time.
ConVar sk_player_head("sk_player_head", "2");
ConVar sk_player_chest("sk_player_chest", "1");
ConVar sk_player_stomach("sk_player_stomach", "1");
ConVar sk_player_arm("sk_player_arm", "1");
ConVar sk_player_leg("sk_player_leg", "1");
ConVar player_old_armor("player_old_armor", "0");

namespace
{
// The saved fields of the player's state block: the record is shared with
// the engine, so its description is written here rather than in its class.
DataDescMap *PlayerStateDataDescMap()
{
	// Static, because the returned map keeps a pointer to this table and both must outlive the
	// call. Offsets come from offsetof, so reordering the record is harmless, but a renamed field
	// needs its entry here changed too.
	static FieldDesc s_Fields[] = {
		{FIELD_VECTOR, "v_angle", static_cast<int32>(offsetof(CPlayerState, v_angle)), 0, 1, FDESC_SAVE, nullptr,
			nullptr, nullptr, nullptr, static_cast<int32>(sizeof(QAngle)), nullptr, 0, 0.0f},
		{FIELD_BOOLEAN, "deadflag", static_cast<int32>(offsetof(CPlayerState, deadflag)), 0, 1, FDESC_SAVE, nullptr,
			nullptr, nullptr, nullptr, static_cast<int32>(sizeof(bool)), nullptr, 0, 0.0f},
	};
	static DataDescMap s_Map = {s_Fields, static_cast<int32>(ARRAYSIZE(s_Fields)), "CPlayerState", nullptr, 0, 0, 0};
	return &s_Map;
}

// Stateless helper whose address goes into the m_hTriggerSoundscapeList entry below, so it has to
// be declared before the table.
CUtlVectorDataOps<CHandle<CBaseEntity>, FIELD_EHANDLE> g_TriggerSoundscapeListOps;
} // namespace

// The saved fields, in order; the player's movement timers in milliseconds
// (water jump, step and swim sounds) are plain floats, not game times.
BEGIN_DATADESC(CBasePlayer)
	DEFINE_EMBEDDED(m_Local),
	DEFINE_CUSTOM_FIELD(m_hTriggerSoundscapeList, &g_TriggerSoundscapeListOps),
	DEFINE_FIELD_FULL(pl, FIELD_EMBEDDED, 1, FDESC_SAVE, nullptr, nullptr, PlayerStateDataDescMap(), DATADESC_SIZE(pl)),
	DEFINE_FIELD(m_StuckLast, FIELD_INTEGER),
	DEFINE_FIELD(m_nButtons, FIELD_INTEGER),
	DEFINE_FIELD(m_afButtonLast, FIELD_INTEGER),
	DEFINE_FIELD(m_afButtonPressed, FIELD_INTEGER),
	DEFINE_FIELD(m_afButtonReleased, FIELD_INTEGER),
	DEFINE_FIELD(m_iObserverMode, FIELD_INTEGER),
	DEFINE_FIELD(m_iObserverLastMode, FIELD_INTEGER),
	DEFINE_FIELD(m_hObserverTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_bForcedObserverMode, FIELD_BOOLEAN),
	DEFINE_ARRAY(m_szAnimExtension, FIELD_CHARACTER, 32),
	DEFINE_FIELD(m_nUpdateRate, FIELD_INTEGER),
	DEFINE_FIELD(m_fLerpTime, FIELD_FLOAT),
	DEFINE_FIELD(m_bLagCompensation, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bPredictWeapons, FIELD_BOOLEAN),
	DEFINE_FIELD(m_vecAdditionalPVSOrigin, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecCameraPVSOrigin, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_hUseEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_iTrain, FIELD_INTEGER),
	DEFINE_FIELD(m_iRespawnFrames, FIELD_FLOAT),
	DEFINE_FIELD(m_afPhysicsFlags, FIELD_INTEGER),
	DEFINE_FIELD(m_hVehicle, FIELD_EHANDLE),
	DEFINE_ARRAY(m_szNetworkIDString, FIELD_CHARACTER, 64),
	DEFINE_FIELD(m_oldOrigin, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecSmoothedVelocity, FIELD_VECTOR),
	DEFINE_FIELD(m_iTargetVolume, FIELD_INTEGER),
	DEFINE_ARRAY(m_rgItems, FIELD_INTEGER, 5),
	DEFINE_FIELD(m_flTimeStepSound, FIELD_TIME),
	DEFINE_FIELD(m_flSwimTime, FIELD_TIME),
	DEFINE_FIELD(m_flDuckTime, FIELD_TIME),
	DEFINE_FIELD(m_flSuitUpdate, FIELD_TIME),
	DEFINE_ARRAY(m_rgSuitPlayList, FIELD_INTEGER, 4),
	DEFINE_FIELD(m_iSuitPlayNext, FIELD_INTEGER),
	DEFINE_ARRAY(m_rgiSuitNoRepeat, FIELD_INTEGER, 32),
	DEFINE_ARRAY(m_rgflSuitNoRepeatTime, FIELD_TIME, 32),
	DEFINE_FIELD(m_lastDamageAmount, FIELD_INTEGER),
	DEFINE_FIELD(m_tbdPrev, FIELD_TIME),
	DEFINE_FIELD(m_idrowndmg, FIELD_INTEGER),
	DEFINE_FIELD(m_idrownrestored, FIELD_INTEGER),
	DEFINE_FIELD(m_nPoisonDmg, FIELD_INTEGER),
	DEFINE_FIELD(m_nPoisonRestored, FIELD_INTEGER),
	DEFINE_FIELD(m_bitsHUDDamage, FIELD_INTEGER),
	DEFINE_FIELD(m_fInitHUD, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flDeathTime, FIELD_TIME),
	DEFINE_FIELD(m_iFrags, FIELD_INTEGER),
	DEFINE_FIELD(m_iDeaths, FIELD_INTEGER),
	DEFINE_FIELD(m_flNextDecalTime, FIELD_TIME),
	DEFINE_FIELD(m_ArmorValue, FIELD_INTEGER),
	DEFINE_FIELD(m_DmgOrigin, FIELD_VECTOR),
	DEFINE_FIELD(m_DmgTake, FIELD_FLOAT),
	DEFINE_FIELD(m_DmgSave, FIELD_FLOAT),
	DEFINE_FIELD(m_AirFinished, FIELD_TIME),
	DEFINE_FIELD(m_PainFinished, FIELD_TIME),
	DEFINE_FIELD(m_iPlayerLocked, FIELD_INTEGER),
	DEFINE_ARRAY(m_hViewModel, FIELD_EHANDLE, MAX_VIEWMODELS),
	DEFINE_FIELD(m_flMaxspeed, FIELD_FLOAT),
	DEFINE_FIELD(m_flWaterJumpTime, FIELD_FLOAT),
	DEFINE_FIELD(m_vecWaterJumpVel, FIELD_VECTOR),
	DEFINE_FIELD(m_nImpulse, FIELD_INTEGER),
	DEFINE_FIELD(m_flStepSoundTime, FIELD_FLOAT),
	DEFINE_FIELD(m_flSwimSoundTime, FIELD_FLOAT),
	DEFINE_FIELD(m_vecLadderNormal, FIELD_VECTOR),
	DEFINE_FIELD(m_flFlashTime, FIELD_TIME),
	DEFINE_FIELD(m_nDrownDmgRate, FIELD_INTEGER),
	DEFINE_FIELD(m_bitsDamageType, FIELD_INTEGER),
	DEFINE_ARRAY(m_rgbTimeBasedDamage, FIELD_CHARACTER, CDMG_TIMEBASED),
	DEFINE_FIELD(m_fLastPlayerTalkTime, FIELD_FLOAT),
	DEFINE_FIELD(m_hLastWeapon, FIELD_EHANDLE),
	DEFINE_FIELD(m_flOldPlayerZ, FIELD_FLOAT),
	DEFINE_FIELD(m_flOldPlayerViewOffsetZ, FIELD_FLOAT),
	DEFINE_FIELD(m_bPlayerUnderwater, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hViewEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_hConstraintEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_vecConstraintCenter, FIELD_VECTOR),
	DEFINE_FIELD(m_flConstraintRadius, FIELD_FLOAT),
	DEFINE_FIELD(m_flConstraintWidth, FIELD_FLOAT),
	DEFINE_FIELD(m_flConstraintSpeedFactor, FIELD_FLOAT),
	DEFINE_FIELD(m_hZoomOwner, FIELD_EHANDLE),
	DEFINE_FIELD(m_flLaggedMovementValue, FIELD_FLOAT),
	DEFINE_FIELD(m_vNewVPhysicsPosition, FIELD_VECTOR),
	DEFINE_FIELD(m_vNewVPhysicsVelocity, FIELD_VECTOR),
	DEFINE_FIELD(m_bSinglePlayerGameEnding, FIELD_BOOLEAN),
	// A restored dead player keeps thinking.
	DEFINE_FUNCTION(DeathThink),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetHealth", InputSetHealth),
	DEFINE_INPUTFUNC(FIELD_BOOLEAN, "SetHUDVisibility", InputSetHUDVisibility),
	DEFINE_FIELD(m_nNumCrouches, FIELD_INTEGER),
	DEFINE_FIELD(m_bDuckToggled, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nNumCrateHudHints, FIELD_INTEGER),
END_DATADESC()

namespace
{

// Kinds the armour does not absorb: fall, drowning, poison, radiation.
const int DMG_ARMOR_IGNORES = DMG_FALL | DMG_DROWN | DMG_POISON | DMG_RADIATION;
// Damage kinds a heal clears (the time-based ones stay).
const int DMG_HEAL_CLEARS = static_cast<int>(0xFFC07FFFu);

// Counters of the time-based kinds with their own lengths.
const int kTimeBasedPoison = 2;
// These values are positions counted from DMG_PARALYZE: index 4 stands for the bit DMG_PARALYZE <<
// 4, and also for slot 4 of m_rgbTimeBasedDamage.
const int kTimeBasedDrownRecover = 4;

const int OVERLAY_BUDDHA_MODE = 0x2000000;

const float kSuitUpdateInterval = 3.5f;
// Used when the suit has been idle (m_flSuitUpdate is 0), so a first warning comes almost at once
// while later ones keep the longer spacing.
const float kSuitFirstUpdateDelay = 0.1f;
const int kSuitPlayListSize = 4;
const int kSuitNoRepeatSlots = 32;

// Before the game rules exist this answers false, so callers then behave as in single player.
bool IsMultiplayer()
{
	return g_pGameRules && g_pGameRules->IsMultiplayerGame();
}

// The damage scale of a hit group; 1 outside groups 1 to 7.
float HitGroupDamageScale(int hitGroup)
{
	// Each arm and each leg shares one variable with its pair. The variables are read on every
	// hit, so a changed value applies from the next hit.
	switch (hitGroup)
	{
	case 1:
		return sk_player_head.GetFloat();
	case 2:
		return sk_player_chest.GetFloat();
	case 3:
		return sk_player_stomach.GetFloat();
	case 4:
	case 5:
		return sk_player_arm.GetFloat();
	case 6:
	case 7:
		return sk_player_leg.GetFloat();
	default:
		return 1.0f;
	}
}

// While the commentary runs, a player is hurt only by itself, by untyped
// damage, by a moving thing crushing it, by falls, burns and plasma.
bool CommentaryLetsDamageThrough(const CTakeDamageInfo &info, CBasePlayer *player)
{
	// The attacker may be null. Such damage passes only if it is untyped or a fall, burn or plasma
	// kind, since the crush test below needs an attacker that moves.
	CBaseEntity *attacker = info.AttackerEntity();
	const int type = info.GetDamageType();
	if (attacker == player || type == 0)
		return true;
	if ((type & DMG_CRUSH) && attacker && attacker->m_MoveType != MOVETYPE_NONE)
		return true;
	return (type & (DMG_FALL | DMG_BURN | DMG_PLASMA)) != 0;
}

// Looks the variable up by name on each call and falls back to the given value if the variable
// system or the variable itself is absent.
float ConVarValue(const char *name, float missing)
{
	const ConVar *variable = g_pCVar ? g_pCVar->FindVar(name) : nullptr;
	return variable ? variable->GetFloat() : missing;
}
} // namespace

// ----------------------------------------------------------------------
// Taking damage.

void CBasePlayer::TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
	if (m_takedamage == 0)
		return;
	// A character that may not hit players misses them unless it hates them.
	CBaseEntity *attacker = info.AttackerEntity();
	// The cast is tried only for non-player characters. All three conditions must hold to discard
	// the hit: a character without the capability bit, or one that hates this player, still hits.
	if (CAI_BaseNPC *npc = attacker && attacker->IsNonPlayerCharacter() ? dynamic_cast<CAI_BaseNPC *>(attacker) : nullptr;
		npc && (npc->CapabilityBits() & bits_CAP_NO_HIT_PLAYER) && npc->RelationTo(this) != D_HT)
		return;
	if (attacker && attacker->IsPlayerClass() && g_pGameRules && !g_pGameRules->CanPlayerBeHurtBy(this, attacker))
		return;

	// The incoming info is const and may be used further by the caller, so the scaling works on a
	// copy.
	CTakeDamageInfo scaled = info;
	m_LastHitGroup = trace->m_nHitGroup;
	// With sk_player_head at 2, a 25-point hit on group 1 becomes 50. Blood and decals below use
	// the scaled figure, so they match the harm done.
	if (m_LastHitGroup >= 1 && m_LastHitGroup <= 7)
		scaled.ScaleDamage(HitGroupDamageScale(m_LastHitGroup));

	SpawnBloodAtPoint(trace->m_vecEnd, direction, GetBloodKind(), scaled.GetDamage());
	SprayBloodDecals(scaled.GetDamage(), direction, trace, scaled.GetDamageType());
	// No health is lost in this method; the scaled hit is only added to the pending multi-damage
	// for this player.
	AddMultiDamage(scaled, this);
}

int CBasePlayer::ApplyDamage(const CTakeDamageInfo &inputInfo)
{
	CTakeDamageInfo info = inputInfo;
	const int arrivedType = info.GetDamageType();

	// A seated player is spared blasts and takes its seat's share of the
	// rest.
	if (IServerVehicle *vehicle = VehicleInterface())
	{
		// Blast and radiation end here for a seated player, before any armour is spent or any
		// feedback plays.
		if (info.GetDamageType() & (DMG_BLAST | DMG_RADIATION))
			return 0;
		info.SetDamage(info.GetDamage() * vehicle->PassengerScaleFactor(info));
	}
	if (IsCommentaryModeActive() && !CommentaryLetsDamageThrough(info, this))
		return 0;
	if (m_fFlags & FL_GODMODE)
		return 0;
	// The test uses the damage before armour: at 20 health a 25-point hit sets health to 1 and
	// stops here, leaving the armour as it was.
	if ((m_debugOverlays & OVERLAY_BUDDHA_MODE) && m_iHealth - info.GetDamage() <= 0.0f)
	{
		StoreHealth(1);
		return 0;
	}
	// A player who is dying or dead takes no further damage here, so the death handling is not
	// started again by later hits.
	if (info.GetDamage() == 0.0f || m_lifeState != LIFE_ALIVE)
		return 0;
	if (g_pGameRules && !g_pGameRules->CanPlayerBeHurtBy(this, info.AttackerEntity()))
		return 0;

	// Kept because the base class lowers m_iHealth below, and the suit warnings compare the health
	// before the hit with the health after it.
	const int healthBefore = m_iHealth;
	// Damage may be any float (map keys, inputs): whole numbers are held to
	// the int range.
	m_lastDamageAmount = ClampToInt(info.GetDamage());

	// Armour normally lets a fifth of the damage through and pays for the rest. A 50-point hit
	// against 100 armour takes 10 health and costs 40 armour, leaving 60.
	if (m_ArmorValue > 0 && !(arrivedType & DMG_ARMOR_IGNORES))
	{
		// The bonus is the armour price of one absorbed point: 1 normally, 0.5 under
		// player_old_armor, and doubled for blasts in multiplayer.
		const bool oldArmor = player_old_armor.GetFloat() != 0.0f;
		float bonus = oldArmor ? 0.5f : 1.0f;
		if ((arrivedType & DMG_BLAST) && IsMultiplayer())
			bonus *= 2.0f;
		const float damage = info.GetDamage();
		float taken = damage * 0.2f;
		float cost = (damage - taken) * bonus;
		// Small hits still wear the armour down: 1 point of damage would cost 0.8, which is raised
		// to 1. The old armour rule has no such minimum.
		if (!oldArmor && cost < 1.0f)
			cost = 1.0f;
		if (cost > static_cast<float>(m_ArmorValue))
		{
			m_DmgSave = static_cast<float>(m_ArmorValue);
			// When the armour cannot pay, it absorbs only what it can afford and the rest reaches
			// health. With 20 armour, a 50-point hit at bonus 1 takes 30 health; dividing by the
			// bonus turns armour points back into damage points.
			taken = damage - static_cast<float>(m_ArmorValue) / bonus;
			SetArmorValue(0);
		}
		else
		{
			m_DmgSave = cost;
			SetArmorValue(ClampToInt(static_cast<float>(m_ArmorValue) - cost));
		}
		info.SetDamage(taken);
	}

	// The base class sees the damage left after vehicle and armour. A result of 0 skips all the
	// bookkeeping, effects and suit speech below.
	const int result = BaseClass::ApplyDamage(info);
	if (result == 0)
		return 0;

	if (CBaseEntity *inflictor = info.InflictorEntity(); inflictor && inflictor->GetEdict())
		m_DmgOrigin = inflictor->CurrentAbsOrigin();
	// Only whole points are added, so a hit of 10.8 adds 10.
	m_DmgTake += std::trunc(info.GetDamage());
	for (int i = 0; i < CDMG_TIMEBASED; ++i)
	{
		// Clearing the counter makes CheckTimeBasedDamage start the full length again, so a
		// repeated hit of the same kind prolongs its effect.
		if (arrivedType & (DMG_PARALYZE << i))
			m_rgbTimeBasedDamage[i] = 0;
	}

	PlayDamageEffect(info.GetDamage(), arrivedType);

	m_bitsHUDDamage = -1;
	m_bitsDamageType |= arrivedType;

	// Suit warnings (the suit speaks only outside multiplayer).
	const bool timeBased = (arrivedType & DMG_TIMEBASED) != 0;
	// m_iHealth is already the health after the hit, while m_lastDamageAmount is the damage before
	// armour. A 30-point hit counts as major even if armour took most of it.
	const bool trivial = m_iHealth >= 76 || m_lastDamageAmount < 5;
	const bool major = m_lastDamageAmount >= 26;
	const bool critical = m_iHealth < 30;
	// Time-based kinds are announced, and poison is recorded, even when the hit is light or health
	// is still high.
	if (!trivial || timeBased)
	{
		if ((arrivedType & DMG_CLUB) && major)
			QueueSuitSentence("!HEV_DMG4", false, 30.0f);
		if (arrivedType & (DMG_FALL | DMG_CRUSH))
			QueueSuitSentence(major ? "!HEV_DMG5" : "!HEV_DMG4", false, 30.0f);
		if ((arrivedType & DMG_BULLET) && m_lastDamageAmount >= 6)
			QueueSuitSentence("!HEV_DMG6", false, 30.0f);
		if (arrivedType & DMG_SLASH)
			QueueSuitSentence(major ? "!HEV_DMG1" : "!HEV_DMG0", false, 30.0f);
		if ((arrivedType & DMG_SONIC) && major)
			QueueSuitSentence("!HEV_DMG2", false, 60.0f);
		if (arrivedType & (DMG_POISON | DMG_PARALYZE))
		{
			QueueSuitSentence("!HEV_DMG3", false, 60.0f);
			if (arrivedType & DMG_POISON)
			{
				// The poison total is what CheckTimeBasedDamage later gives back. The sum is made
				// in double and then clamped, so a very large total cannot overflow the int.
				m_nPoisonDmg = ClampToInt(static_cast<double>(m_nPoisonDmg) + ClampToInt(info.GetDamage()));
				m_tbdPrev = gpGlobals->m_flCurTime;
				m_rgbTimeBasedDamage[kTimeBasedPoison] = 0;
			}
		}
		if (arrivedType & DMG_ACID)
			QueueSuitSentence("!HEV_DET1", false, 60.0f);
		if (arrivedType & DMG_NERVEGAS)
			QueueSuitSentence("!HEV_DET0", false, 60.0f);
		if (arrivedType & DMG_RADIATION)
			QueueSuitSentence("!HEV_DET2", false, 60.0f);
		// Shock says nothing.
	}

	// Kicks the view pitch by 2 degrees on every hit that gets this far. It is a set value, not a
	// sum, so rapid hits do not build up.
	StoreNetworked(m_Local.m_vecPunchAngle.x, -2.0f);

	if (!trivial)
	{
		// The first serious injury of a still healthy player. The 1800-second no-repeat time holds
		// each line to at most once in half an hour while its record lasts.
		if (major && healthBefore >= 75)
		{
			QueueSuitSentence("!HEV_MED1", false, 1800.0f);
			QueueSuitSentence("!HEV_HEAL7", false, 1800.0f);
		}
		// Critical means under 30 health now. Below 6 and below 20 have their own lines; from 20
		// to 29 only the random one, with a chance of 1 in 4, can follow.
		if (critical && healthBefore < 75)
		{
			if (m_iHealth < 6)
				QueueSuitSentence("!HEV_HLTH3", false, 600.0f);
			else if (m_iHealth < 20)
				QueueSuitSentence("!HEV_HLTH2", false, 600.0f);
			if (healthBefore < 50 && EngineRandomInt(0, 3) == 0)
				QueueSuitSentence("!HEV_DMG7", false, 300.0f);
		}
		if (timeBased && healthBefore < 75)
		{
			if (healthBefore < 50)
			{
				if (EngineRandomInt(0, 3) == 0)
					QueueSuitSentence("!HEV_DMG7", false, 300.0f);
			}
			else
			{
				QueueSuitSentence("!HEV_HLTH1", false, 600.0f);
			}
		}
	}

	// The info passed on holds the damage after armour, so a 100-point blast that armour cut to 20
	// counts as a weak one in OnExplosionDamage.
	if (arrivedType & DMG_BLAST)
		OnExplosionDamage(info);
	return result;
}

// Only the first matching kind has an effect, so the order of the tests is a priority: a hit that
// is both crush and bullet fades the screen and plays no bullet sound.
void CBasePlayer::PlayDamageEffect(float damage, int damageType)
{
	if (damageType & DMG_CRUSH)
	{
		UTIL_FadeScreenOfPlayer(this, 128, 0, 0, 128, 1.0f, 0.1f, FFADE_IN);
	}
	else if (damageType & DMG_DROWN)
	{
		UTIL_FadeScreenOfPlayer(this, 0, 0, 128, 128, 1.0f, 0.1f, FFADE_IN);
	}
	else if (damageType & DMG_SLASH)
	{
		SpawnBloodAtPoint(GetEyePoint(), g_vecAttackDir, GetBloodKind(), damage);
	}
	else if (damageType & DMG_PLASMA)
	{
		UTIL_FadeScreenOfPlayer(this, 0, 0, 255, 100, 0.2f, 0.4f, FFADE_MODULATE);
		EmitSound("Player.PlasmaDamage");
	}
	else if (damageType & DMG_SONIC)
	{
		EmitSound("Player.SonicDamage");
	}
	else if (damageType & DMG_BULLET)
	{
		EmitSound("Flesh.BulletImpact");
	}
}

// Picks a sound-processing preset for this player alone. A blast under 30 damage has an effect
// only if its inflictor is within 240 units; from 30 up, distance does not matter and the other
// group of presets is used.
void CBasePlayer::OnExplosionDamage(const CTakeDamageInfo &info)
{
	CBaseEntity *inflictor = info.InflictorEntity();
	const bool near = inflictor && (inflictor->CurrentAbsOrigin() - CurrentAbsOrigin()).Length() < 240.0f;
	int preset;
	if (info.GetDamage() < 30.0f)
	{
		if (!near)
			return;
		preset = EngineRandomInt(32, 34);
	}
	else
	{
		preset = EngineRandomInt(35, 37);
	}
	if (!enginesound)
		return;
	CSingleUserRecipientFilter filter(this);
	enginesound->SetPlayerDSP(filter, preset, false);
}

int CBasePlayer::TakeDamageWhileAlive(const CTakeDamageInfo &info)
{
	// Recorded before the base call, since ApplyDamage adds the kinds only after its own base call
	// returns. If this hit kills, PlayDeathSound can already see its kind.
	m_bitsDamageType |= info.GetDamageType();
	if (!BaseClass::TakeDamageWhileAlive(info))
		return 0;
	CBaseEntity *attacker = info.AttackerEntity();
	// Without an attacker there is no "player_hurt" event and no combat sound, and the result is
	// 0.
	if (!attacker)
		return 0;

	if (gameeventmanager)
	{
		if (IGameEvent *event = gameeventmanager->CreateEvent("player_hurt"))
		{
			CBasePlayer *attackingPlayer = ToBasePlayer(attacker);
			event->SetInt("userid", UserId());
			// Health can be negative after a killing hit; listeners get 0 instead. An attacker
			// that is not a player is reported as user 0.
			event->SetInt("health", m_iHealth > 0 ? m_iHealth : 0);
			event->SetInt("priority", 5);
			event->SetInt("attacker", attackingPlayer ? attackingPlayer->UserId() : 0);
			gameeventmanager->FireEvent(event);
		}
	}

	if (attacker->IsNonPlayerCharacter())
		CSoundEnt::InsertSound(SOUND_COMBAT, CurrentAbsOrigin(), 512, 0.5f);
	return 1;
}

int CBasePlayer::GainHealth(float amount, int damageKind)
{
	// Time-based bits survive a heal and are cleared by CheckTimeBasedDamage once their count runs
	// out. A kind of 0, as passed in this file, clears nothing.
	if (m_takedamage != 0)
		m_bitsDamageType &= ~(damageKind & DMG_HEAL_CLEARS);
	return BaseClass::GainHealth(amount, damageKind);
}

// ----------------------------------------------------------------------
// Death.

void CBasePlayer::HandleKilled(const CTakeDamageInfo &info)
{
	if (g_pGameRules)
		g_pGameRules->OnPlayerKilled(this, info);

	StopUsingEntity();
	if (CSound *sound = CSoundEnt::SoundPointerForIndex(CSoundEnt::ClientReservedSoundIndex(GetEdict())))
		sound->Reset();

	// Only deep negatives are reset: -99 is kept, while -100 becomes 0.
	if (m_iHealth < -99)
		StoreHealth(0);

	if (CBaseCombatWeapon *weapon = ActiveWeapon())
		weapon->Holster();

	SetAnimation(PLAYER_DIE);
	if (const CViewVectors *view = GameViewVectors())
		AssignViewOffset(view->m_vDeadViewHeight);

	// The change is announced only on a real transition, so a player already dying causes no extra
	// network update.
	if (m_lifeState != LIFE_DYING)
	{
		LifeStateChangedAt(&m_lifeState);
		m_lifeState = LIFE_DYING;
	}
	pl.deadflag = true;
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	if (IPhysicsObject *object = PhysicsObject())
		object->Wake();
	// The body keeps falling under gravity. Dropping the ground entity lets it leave whatever it
	// stood on.
	StoreMoveType(MOVETYPE_FLYGRAVITY);
	AssignGroundEntity(nullptr);

	// A null name empties the play list, so warnings queued by the fatal fight are not spoken by a
	// dead player.
	if (IsSuitEquipped() && !IsMultiplayer())
		QueueSuitSentence(nullptr, false, 0.0f);

	SetFieldOfView(this, 0, 0.0f);

	// DeathThink measures its observer and forced-respawn delays from this time.
	m_flDeathTime = gpGlobals->m_flCurTime;
	NoteNetworkVarChanged(&m_flDeathTime);

	LeaveLastNavArea(this);

	BaseClass::HandleKilled(info);
}

void CBasePlayer::HandleDying(const CTakeDamageInfo &info)
{
	PlayDeathSound();
	if (HasVehicle())
		LeaveCurrentVehicle();
	const QAngle angles = GetLocalAngles();
	// Keeps the facing but removes pitch and roll, so the body does not lie tilted the way the
	// player was looking.
	AssignLocalAngles(QAngle(0.0f, angles.y, 0.0f));
	SetThinkContext(static_cast<BASEPTR>(&CBasePlayer::DeathThink), 0.0f, nullptr);
	// The think needs both a function and a time; DeathThink then renews the time itself.
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
	BaseClass::HandleDying(info);
}

void CBasePlayer::PlayDeathSound()
{
	// The choice uses the accumulated damage kinds, not just the last hit.
	EmitSound((m_bitsDamageType & DMG_FALL) ? "Player.FallGib" : "Player.Death");
	if (IsSuitEquipped())
		PlaySuitSentenceGroupByName(this, "HEV_DEAD");
}

void CBasePlayer::DropItemsOnDeath()
{
	StripAllItems(true);
}

void CBasePlayer::DeathThink()
{
	const float now = gpGlobals->m_flCurTime;
	// Scheduled first, so each early return below still leads to another think. Only the respawn
	// at the end cancels it.
	ScheduleThink(now + 0.1f);

	if (m_fFlags & FL_ONGROUND)
	{
		Vector velocity = CurrentAbsVelocity();
		const float speed = velocity.Length();
		// On the ground the body loses 20 units of speed per think: 90 becomes 70. A speed of 20
		// or less goes straight to zero, which also keeps a zero speed out of the division.
		const float slower = speed - 20.0f;
		if (slower <= 0.0f)
			SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
		else
			SetAbsoluteVelocity(velocity * (slower / speed));
	}

	if (CarriesAnyWeapon())
		DropItemsOnDeath();

	if (m_lifeState == LIFE_DYING)
	{
		// Waits for the death animation, but for no more than 60 thinks, about six seconds at this
		// rate. An entity without a model skips the wait.
		if (m_nModelIndex != 0 && !m_bSequenceFinished)
		{
			AdvanceFrame();
			m_iRespawnFrames += 1.0f;
			if (m_iRespawnFrames < 60.0f)
				return;
		}
		LifeStateChangedAt(&m_lifeState);
		m_lifeState = LIFE_DEAD;
		StorePlaybackRate(0.0f);
		AddEffectFlags(EF_NOINTERP);
	}

	// Looking at the scoreboard does not count as a key press, and neither does duck when it is a
	// toggle, since that bit could stay set without a key being held.
	int held = m_nButtons & ~IN_SCORE;
	if (m_bDuckToggled)
		held &= ~IN_DUCK;

	if (m_lifeState == LIFE_DEAD)
	{
		// All counted keys must be released first, so that a key held at the moment of death does
		// not respawn the player unseen.
		if (held != 0)
			return;
		if (!g_pGameRules || g_pGameRules->CanPlayerRespawn(this))
		{
			LifeStateChangedAt(&m_lifeState);
			m_lifeState = ZYR_LIFE_RESPAWNABLE;
		}
		// Respawning waits for a later think, so it takes a press made after the release.
		return;
	}

	const bool multiplayer = IsMultiplayer();
	if (multiplayer && now > m_flDeathTime + 3.0f && !(m_afPhysicsFlags & PFLAG_OBSERVER))
		StartObserving(m_iObserverLastMode);

	// Forcing needs mp_forcerespawn above 0 and five seconds since death; 0 is assumed if the
	// variable does not exist. It applies only once the respawnable state is reached.
	const bool forced = multiplayer && ConVarValue("mp_forcerespawn", 0.0f) > 0.0f && now > m_flDeathTime + 5.0f;
	if (held == 0 && !forced)
		return;

	m_nButtons = 0;
	// The frame count is reset here so that the next death gets its full animation wait.
	m_iRespawnFrames = 0.0f;
	const bool observing = (m_afPhysicsFlags & PFLAG_OBSERVER) != 0;
	// The think is cancelled before the respawn, so DeathThink does not run on a living player and
	// a think set during the respawn is not overwritten.
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	RespawnPlayer(this, !observing);
}

// Goes straight to the death handlers instead of through ApplyDamage, so god mode and armour play
// no part. After a success, further calls are ignored for five seconds.
void CBasePlayer::KillSelf()
{
	const float now = gpGlobals->m_flCurTime;
	if (m_lifeState != LIFE_ALIVE || now < m_fNextSuicideTime)
		return;
	m_fNextSuicideTime = now + 5.0f;
	StoreHealth(0);
	const CTakeDamageInfo info(this, this, 0.0f, DMG_NEVERGIB);
	HandleKilled(info);
	HandleDying(info);
}

void CBasePlayer::InputSetHealth(inputdata_t &data)
{
	SetHealthTo(data.value.Int());
}

void CBasePlayer::InputSetHUDVisibility(inputdata_t &data)
{
	// A value that is not of boolean type counts as false and hides the HUD. Only bit 0x4 changes;
	// other hide bits are kept.
	const bool shown = data.value.FieldType() == FIELD_BOOLEAN && data.value.Bool();
	StoreNetworked(m_Local.m_iHideHUD, shown ? (m_Local.m_iHideHUD & ~0x4) : (m_Local.m_iHideHUD | 0x4));
}

void CBasePlayer::SetHealthTo(int health)
{
	if (health > m_iHealth)
	{
		// Both directions go through the normal heal and damage paths instead of writing the
		// health directly. An equal value does nothing.
		GainHealth(static_cast<float>(health - m_iHealth), 0);
	}
	else if (health < m_iHealth)
	{
		// The armour neither absorbs this nor pays for it.
		const int32 armor = m_ArmorValue;
		m_ArmorValue = 0;
		// Going from 80 to 50 deals 30 points. The damage is untyped and self-inflicted, which
		// CommentaryLetsDamageThrough accepts.
		TakeDamage(CTakeDamageInfo(this, this, static_cast<float>(m_iHealth - health), 0));
		m_ArmorValue = armor;
	}
}

// ----------------------------------------------------------------------
// The suit.
//
// Play-list entries and no-repeat records hold a sentence index plus 1, or
// a group index plus 1 negated, so that sentence 0 and group 0 are told
// apart from an empty entry.

void CBasePlayer::QueueSuitSentence(const char *name, bool group, float noRepeatSeconds)
{
	if (!IsSuitEquipped() || IsMultiplayer())
		return;
	if (!name)
	{
		for (int32 &entry : m_rgSuitPlayList)
			entry = 0;
		return;
	}

	int entry;
	if (group)
	{
		const int index = LookupSentenceGroupIndex(name);
		if (index < 0)
			return;
		// Sentence 4 is stored as 5 and group 4 as -5; UpdateSuitSpeech undoes this.
		entry = -(index + 1);
	}
	else
	{
		const int index = LookupSentenceIndex(name);
		if (index < 0)
			return;
		entry = index + 1;
	}

	const float now = gpGlobals->m_flCurTime;
	int freeSlot = -1;
	// The scan does not stop at the first free slot, because a record of this same entry may sit
	// further on and must still be able to block it.
	for (int i = 0; i < kSuitNoRepeatSlots; ++i)
	{
		if (m_rgiSuitNoRepeat[i] == entry)
		{
			if (m_rgflSuitNoRepeatTime[i] >= now)
				return;
			m_rgiSuitNoRepeat[i] = 0;
			m_rgflSuitNoRepeatTime[i] = 0.0f;
		}
		if (m_rgiSuitNoRepeat[i] == 0 && freeSlot < 0)
			freeSlot = i;
	}
	if (noRepeatSeconds > 0.0f)
	{
		// With all slots taken, a random record is overwritten, so that sentence may repeat early.
		if (freeSlot < 0)
			freeSlot = EngineRandomInt(0, kSuitNoRepeatSlots - 1);
		m_rgiSuitNoRepeat[freeSlot] = entry;
		m_rgflSuitNoRepeatTime[freeSlot] = now + noRepeatSeconds;
	}

	// The list is a ring: when it is full, the new entry replaces the oldest one.
	m_rgSuitPlayList[m_iSuitPlayNext] = entry;
	m_iSuitPlayNext = (m_iSuitPlayNext + 1) % kSuitPlayListSize;

	// An update already set for the future is left alone, so a burst of warnings does not keep
	// pushing the speech back.
	if (m_flSuitUpdate <= now)
		m_flSuitUpdate = now + (m_flSuitUpdate == 0.0f ? kSuitFirstUpdateDelay : kSuitUpdateInterval);
}

void CBasePlayer::UpdateSuitSpeech()
{
	if (!IsSuitEquipped())
		return;
	// Runs before the speech checks, so the counter works with an empty play list and in
	// multiplayer too.
	UpdateGeigerCounter();
	// The game's kind is asked only when an entry is due: none is queued in
	// a multiplayer game.
	const float now = gpGlobals->m_flCurTime;
	if (!SuitEntryDue(now) || IsMultiplayer())
		return;

	// The next slot to write is also the oldest, so scanning from it plays entries in the order
	// queued. With entries in slots 0 and 1 the next slot is 2; the scan passes 2 and 3 and finds
	// 0.
	int slot = m_iSuitPlayNext;
	for (int i = 0; i < kSuitPlayListSize && m_rgSuitPlayList[slot] == 0; ++i)
		slot = (slot + 1) % kSuitPlayListSize;
	const int entry = m_rgSuitPlayList[slot];
	if (entry == 0)
	{
		// Zero marks the suit as idle, which gives the next queued warning the short first delay.
		m_flSuitUpdate = 0.0f;
		return;
	}
	m_rgSuitPlayList[slot] = 0;
	if (entry < 0)
	{
		PlaySuitSentenceGroup(this, -entry - 1);
	}
	else if (engine)
	{
		char sound[80];
		V_FormatToBuffer(sound, sizeof(sound), "!%s", engine->SentenceNameFromIndex(entry - 1));
		PlaySuitSound(this, sound);
	}
	m_flSuitUpdate = now + kSuitUpdateInterval;
}

void CBasePlayer::UpdateGeigerCounter()
{
	const float now = gpGlobals->m_flCurTime;
	if (now < m_flgeigerDelay)
		return;
	m_flgeigerDelay = now + 0.25f;

	// Scales the range to fit one message byte: 400 gives 100, and anything from 1020 up gives
	// 255.
	float value = m_flgeigerRange * 0.25f;
	value = value < 0.0f ? 0.0f : (value > 255.0f ? 255.0f : value);
	int range = static_cast<int>(value);
	// A player in a vehicle hears it louder.
	if (HasVehicle())
		range = range < 64 ? range * 4 : 255;
	// Sent only when the value changes, over the reliable stream, since a lost message would not
	// be repeated.
	if (range != m_igeigerRangePrev)
	{
		m_igeigerRangePrev = range;
		CSingleUserRecipientFilter filter(this);
		filter.UseReliableStream();
		UserMessageBegin(filter, "Geiger");
		WRITE_BYTE(range);
		FinishUserMessage();
	}
	// A 1-in-4 chance to reset the range to 1000. A range already at 1000
	// (no radiation source lowered it) would not change: no number is taken
	// from the engine's random stream, which the game's other chances (spawn
	// points, spread) share, for a reset that does nothing.
	if (m_flgeigerRange != 1000.0f && EngineRandomInt(0, 3) == 0)
		m_flgeigerRange = 1000.0f;
}

void CBasePlayer::CheckTimeBasedDamage()
{
	const float now = gpGlobals->m_flCurTime;
	if (!TimeBasedDamageDue(now))
		return;
	m_tbdPrev = now;

	for (int i = 0; i < CDMG_TIMEBASED; ++i)
	{
		const int bit = DMG_PARALYZE << i;
		if (!(m_bitsDamageType & bit))
			continue;
		int length = 2;
		if (i == kTimeBasedPoison)
		{
			length = 9;
			if (m_nPoisonRestored < m_nPoisonDmg)
			{
				// Gives back at most 10 points per pass: a loss of 25 returns as 10, 10 and 5. The
				// restored total keeps the payback from exceeding the loss.
				const int back = m_nPoisonDmg - m_nPoisonRestored > 10 ? 10 : m_nPoisonDmg - m_nPoisonRestored;
				GainHealth(static_cast<float>(back), 0);
				m_nPoisonRestored += back;
			}
		}
		else if (i == kTimeBasedDrownRecover)
		{
			length = 4;
			if (m_idrownrestored < m_idrowndmg)
			{
				const int back = m_idrowndmg - m_idrownrestored > 10 ? 10 : m_idrowndmg - m_idrownrestored;
				GainHealth(static_cast<float>(back), 0);
				m_idrownrestored += back;
			}
		}

		// The first pass only loads the counter and later ones count it down. With length 2, the
		// passes leave 2, 1 and 0, and the third clears the damage bit, which ends the effect.
		if (m_rgbTimeBasedDamage[i] == 0)
		{
			m_rgbTimeBasedDamage[i] = static_cast<uint8>(length);
		}
		else if (--m_rgbTimeBasedDamage[i] == 0)
		{
			m_bitsDamageType &= ~bit;
		}
	}
}
