// The game's player: how hits land (hit locations, the VIP's armour, the
// class's damage factor, friendly-fire feedback), death (lives, the body
// model of the part that was hit, gore, the VIP's death, the ragdoll, the
// dying state and its fade), the weapons a dying player lets fall, and the
// ragdoll entity the clients build the body from.
#include <iterator>

#include "engine/edict.h"
#include "engine/imodelinfo.h"
#include "game_shared/entity/effectflags.h"
#include "game_shared/util/bloodeffects.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/effects/utileffects.h"
#include "server/game/zyrgamerules.h"
#include "server/game/zyrplayer.h"
#include "game_shared/player/zyrplayeranimstate.h"
#include "server/game/zyrragdoll.h"
#include "game_shared/player/zyrweaponbase.h"
#include "server/physics/gib.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(zyr_ragdoll, CZYRRagdoll);

#define RAGDOLL_OFFSET(field) static_cast<int>(offsetof(CZYRRagdoll, field))

BEGIN_SEND_TABLE(DT_ZYRRagdoll)
	MakeSendPropVector("m_vecRagdollOrigin", RAGDOLL_OFFSET(m_vecRagdollOrigin), 12, 32, SPROP_COORD),
	MakeSendPropEntityHandle("m_hPlayer", RAGDOLL_OFFSET(m_hPlayer)),
	MakeSendPropInteger("m_nModelIndex", RAGDOLL_OFFSET(m_nModelIndex), 2, 11, 0),
	MakeSendPropInteger("m_nForceBone", RAGDOLL_OFFSET(m_nForceBone), 4, 8, 0),
	MakeSendPropVector("m_vecForce", RAGDOLL_OFFSET(m_vecForce), 12, 32, SPROP_NOSCALE),
	MakeSendPropVector("m_vecRagdollVelocity", RAGDOLL_OFFSET(m_vecRagdollVelocity), 12, 32, SPROP_NOSCALE),
END_SEND_TABLE(DT_ZYRRagdoll)

IMPLEMENT_SERVER_CLASS_RECORD(CZYRRagdoll, DT_ZYRRagdoll)

CServerClassRecord *CZYRRagdoll::GetNetworkClass()
{
	return &g_CZYRRagdoll_ServerClass;
}

int CZYRRagdoll::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

namespace
{
// Hit locations, the body parts of the dead-body and gib tables.
enum BodyPart
{
	kPartWhole = 0,
	kPartHead = 1,
	kPartRightLeg = 2,
	kPartLeftLeg = 3,
	kPartRightArm = 4,
	kPartLeftArm = 5,
	kPartAll = 6,
};

// Damage kinds a hit on the player carries on top of its own.
constexpr int kTracedHitKinds = 0x1BFC829;
// The share of its damage the VIP takes anywhere but the head.
constexpr float kVIPBodyShare = 0.05f;
// The damage force the ragdoll gets: a sixteenth of every force.
constexpr float kRagdollForceShare = 0.0625f;
// A dropped weapon: aimed this far ahead of the body's centre, this fast per
// unit of eye direction.
constexpr float kDropDistance = 144.0f;
constexpr float kDropSpeed = 10.0f;
// The amount of blood and its flags for a blast and for one part.
constexpr int kBloodAmount = 10;
constexpr int kBlastBloodFlags = 255;
constexpr int kPartBloodFlags = 3;
constexpr float kGibLifetime = 25.0f;

// What a hit group does to a hit: its damage factor, the hit location it
// gives, and the developer message it writes.
struct HitGroupRule
{
	float factor;
	int location;
	const char *message;
};

const HitGroupRule kHitGroupRules[] = {
	{1.0f, kPartWhole, nullptr},                  // 0 generic
	{1.0f, kPartHead, "HitLoc: Head\n"},          // 1 head (Support 0.51)
	{1.0f, kPartWhole, nullptr},                  // 2 chest
	{0.75f, kPartWhole, nullptr},                 // 3 stomach
	{0.5f, kPartLeftArm, nullptr},                // 4 left arm
	{0.5f, kPartRightArm, "HitLoc: Right Arm\n"}, // 5 right arm
	{0.5f, kPartLeftLeg, nullptr},                // 6 left leg
	{0.5f, kPartRightLeg, nullptr},               // 7 right leg
};
constexpr int kHitGroupHead = 1;
constexpr float kSupportHeadFactor = 0.51f;
// Hit groups past the table: half damage, no location.
const HitGroupRule kOtherHitGroup = {0.5f, kPartWhole, nullptr};

// The five gibs of a body blown apart, in the order they are thrown.
const int kBlastGibParts[] = {kPartHead, kPartLeftArm, kPartRightArm, kPartLeftLeg, kPartRightLeg};
} // namespace

// ----------------------------------------------------------------------
// Hits.

void CZYRPlayer::TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
	if (m_takedamage == 0)
		return;
	CTakeDamageInfo hit = info;

	// A team-mate's hit costs its shooter a share of it. A player is not
	// his own team-mate: his own blast does not hurt him twice.
	CZYRPlayer *shooter = ToZYRPlayer(hit.AttackerEntity());
	if (shooter && shooter != this && g_pGameRules && g_pGameRules->RelationBetweenPlayers(this, shooter) == 1 &&
		!shooter->m_bDeveloper)
	{
		const CTakeDamageInfo feedback(this, shooter, Vector(0.0f, 0.0f, 0.0f), CurrentAbsOrigin(),
			ZyrFriendlyFireFeedback() * hit.GetDamage(), 0, 0);
		shooter->TakeDamage(feedback);
	}

	hit.SetDamageType(hit.GetDamageType() | kTracedHitKinds);

	const int hitGroup = trace ? trace->m_nHitGroup : 0;
	SetLastHitGroup(hitGroup);
	const bool known = hitGroup >= 0 && hitGroup < static_cast<int>(std::size(kHitGroupRules));
	const HitGroupRule &rule = known ? kHitGroupRules[hitGroup] : kOtherHitGroup;
	float factor = rule.factor;
	if (hitGroup == kHitGroupHead)
	{
		hit.m_bHeadHit = true;
		if (m_iClassType == ZYR_CLASS_SUPPORT)
			factor = kSupportHeadFactor;
	}
	else if (m_bIsVIP)
	{
		factor *= kVIPBodyShare;
	}
	if (rule.message)
		DevMsg("%s", rule.message);
	hit.m_iHitLocation = rule.location;
	hit.ScaleDamage(factor);

	AddMultiDamage(hit, this);
}

int CZYRPlayer::ApplyDamage(const CTakeDamageInfo &info)
{
	m_vecAccumulatedDamageForce += info.GetDamageForce() * kRagdollForceShare;
	CTakeDamageInfo scaled = info;
	scaled.ScaleDamage(m_pClassParams ? m_pClassParams->m_flDamageFactor : 0.0f);
	return BaseClass::ApplyDamage(scaled);
}

void CZYRPlayer::PostThink()
{
	BaseClass::PostThink();
	m_vecAccumulatedDamageForce.Init();
	if (HasControlledEntity())
		return;

	// The body never pitches; the eyes do.
	const QAngle &local = GetLocalAngles();
	AssignLocalAngles(QAngle(0.0f, local.y, local.z));
	m_angEyeAngles = GetEyeOrientation();
	if (m_PlayerAnimState)
		m_PlayerAnimState->Update(m_angEyeAngles.y, m_angEyeAngles.x);

	if (IsGameOver() || m_lifeState != ZYR_LIFE_ALIVE)
		return;
	const int cls = static_cast<unsigned>(m_iClassType) < ZYR_CLASS_COUNT ? m_iClassType : ZYR_CLASS_NONE;
	const CViewVectors &v = m_ViewVectorsByClass[cls];
	if (m_fFlags & FL_DUCKING)
		SetCollisionBounds(v.m_vDuckHullMin, v.m_vDuckHullMax);
	else
		SetCollisionBounds(v.m_vHullMin, v.m_vHullMax);
}

// ----------------------------------------------------------------------
// Death.

void CZYRPlayer::HandleKilled(const CTakeDamageInfo &info)
{
	BaseClass::HandleKilled(info);
	if (m_iLives != -1 && RulesGameState() != ZYR_GAMESTATE_WAITING)
		SetLivesValue(m_iLives - 1);
	m_bReadyToSpawn = false;
	DevMsg("Death HitLocation %i\n", info.m_iHitLocation);

	const bool blast = (info.GetDamageType() & DMG_BLAST) != 0;
	const int part = blast ? kPartAll : info.m_iHitLocation;
	const int team = TeamNumber();
	const char *body = GetDeadPartModel(team, m_iClassType, m_iVariant, part);
	if (modelinfo && modelinfo->GetModelIndex(body) >= 0)
		AssignModel(body);

	if (part == kPartAll)
	{
		UTIL_BloodSpray(info.GetDamagePosition(), info.GetDamageForce(), BLOOD_COLOR_RED, kBloodAmount,
			kBlastBloodFlags);
		for (int gibPart : kBlastGibParts)
			CGib::SpawnSpecificGibs(this, 1, 10.0f, 1000.0f, GetGibModel(team, m_iClassType, m_iVariant, gibPart),
				kGibLifetime);
	}
	else if (part != kPartWhole)
	{
		UTIL_BloodSpray(info.GetDamagePosition(), info.GetDamageForce(), BLOOD_COLOR_RED, kBloodAmount,
			kPartBloodFlags);
		CGib::SpawnSpecificGibs(this, 1, 1.0f, 10.0f, GetGibModel(team, m_iClassType, m_iVariant, part), kGibLifetime);
	}

	if (m_bIsVIP)
		HandleVIPDeath(info);

	CreateRagdoll();
	SwitchPlayerState(STATE_PLAYDEATH);
	UTIL_FadeScreenOfPlayer(this, 0, 0, 0, 255, 7.5f, 0.0f, 10);
	m_bDeathFadePending = true;
	m_flDeathFadeStart = gpGlobals->m_flCurTime;
}

void CZYRPlayer::HandleVIPDeath(const CTakeDamageInfo &info)
{
	if (modelinfo && modelinfo->GetModelIndex("models/player/vip_dead.mdl") >= 0)
		AssignModel("models/player/vip_dead.mdl");
	CGib::SpawnVipGibs(this);

	CZYRGameRules *rules = ZYRGameRules();
	if (!rules)
		return;
	int mvp = -1;
	if (CBasePlayer *attacker = ToBasePlayer(info.AttackerEntity()))
	{
		if (attacker->TeamNumber() != rules->DefendingTeam())
		{
			mvp = attacker->EntityIndex();
			attacker->AddFrags(2);
		}
		else
		{
			// The VIP's own side killed him.
			UTIL_PrintToAllClients(HUD_PRINTCENTER, "%s1 fucked up!", attacker->GetPlayerName());
			DemoteRank();
		}
	}
	rules->SetMVP(mvp);
	rules->m_bVIPKilled = true;
}

void CZYRPlayer::StateEnterPlayDeath()
{
	FlashlightOff();
	if (CarriesAnyWeapon())
		DropItemsOnDeath();
	SetLifeStateValue(ZYR_LIFE_DYING);
	m_flDeathStateTime = gpGlobals->m_flCurTime;
	// Mode 7 is refused by the mode setter: the player gets the rest of the
	// observer set-up (dead, not hurt, "specgui") and keeps its mode.
	StartObserving(7);
}

void CZYRPlayer::FlashlightOff()
{
	if (m_fEffects & EF_DIMLIGHT)
	{
		AndEffects(~EF_DIMLIGHT);
		RefreshTransmitState();
	}
	SetVisionValue(0);
	if (m_lifeState == ZYR_LIFE_ALIVE)
		EmitSound("ZU2Player.FlashlightOff");
}

void CZYRPlayer::DropAim(Vector *target, Vector *velocity)
{
	Vector forward;
	EyeAxes(&forward, nullptr, nullptr);
	*target = GetWorldCentre() + forward * kDropDistance;
	*velocity = forward * kDropSpeed;
}

void CZYRPlayer::DropItemsOnDeath()
{
	Vector target, velocity;
	DropAim(&target, &velocity);
	for (int slot = 0; slot < WeaponSlotCount(); ++slot)
	{
		CWeaponZYRBase *weapon = ToZYRWeapon(WeaponAt(slot));
		if (!weapon)
			continue;
		if (weapon->IsGrenade() && weapon->IsGrenadeArmed())
			weapon->ThrowGrenade();
		else if (weapon->IsRegularWeapon())
			DropWeapon(weapon, &target, &velocity);
	}
	StripAllItems(true);
}

void CZYRPlayer::PrepareForRemoval()
{
	if (CBaseEntity *ragdoll = m_hRagdoll.Get())
		UTIL_DeleteEntityNow(ragdoll);
	m_hRagdoll = nullptr;
	BaseClass::PrepareForRemoval();
}

void CZYRPlayer::CreateRagdoll()
{
	if (CBaseEntity *previous = m_hRagdoll.Get())
		UTIL_DeleteEntityNow(previous);
	m_hRagdoll = nullptr;

	CZYRRagdoll *ragdoll = dynamic_cast<CZYRRagdoll *>(CreateEntityByName("zyr_ragdoll"));
	if (!ragdoll)
		return;
	ragdoll->m_hPlayer = this;
	ragdoll->m_vecRagdollOrigin = CurrentAbsOrigin();
	ragdoll->m_vecRagdollVelocity = CurrentAbsVelocity();
	ragdoll->StoreModelIndex(m_nModelIndex);
	ragdoll->m_nForceBone = m_nForceBone;
	ragdoll->m_vecForce = m_vecAccumulatedDamageForce;
	m_hRagdoll = ragdoll;
}
