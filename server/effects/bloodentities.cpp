/*
 * Runs small map effects set off by inputs, use or touch: blood, bubbles, water splashes, a
 * one-shot funnel and a dispenser of cans. Blood, bubbles, splashes and the funnel are sent to
 * clients as effects, so their entities hold little more than settings. The bubbles keep going
 * because each think schedules the next. Dispenser and can work as a pair: the dispenser owns the
 * can it makes and gives out no other until a player's touch on that can clears m_CanInDispenser.
 */
#include "server/effects/bloodentities.h"

#include <cstring>

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/effects/effectdispatch.h"
#include "server/effects/effectrandom.h"
#include "server/effects/networkedfield.h"
#include "server/effects/tempentssystem.h"
#include "server/effects/utileffects.h"
#include "server/player/baseplayer.h"
#include "server/player/precacheregistration.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(env_blood, CBlood);
REGISTER_ENTITY_FACTORY(env_bubbles, CBubbling);
REGISTER_ENTITY_FACTORY(env_splash, CEnvSplash);
REGISTER_ENTITY_FACTORY(env_funnel, CEnvFunnel);
REGISTER_ENTITY_FACTORY(env_beverage, CEnvBeverage);
REGISTER_ENTITY_FACTORY(item_sodacan, CItemSoda);

namespace
{
constexpr int kYellowBlood = 195;
constexpr float kPlayerBloodJitter = 10.0f;
constexpr float kWaterSearchDepth = 4096.0f;
constexpr float kSplashFadeDepth = 120.0f;
constexpr int kDispenserCans = 10;
constexpr int kCanSkins = 6;
constexpr char kCanModel[] = "models/can.mdl";

// The level's effect sounds, precached with every level (the chat sound only
// where more than one player may join).
void PrecacheEffectSounds(const char *)
{
	for (const char *sound : {"Underwater.BulletImpact", "FX_RicochetSound.Ricochet", "Physics.WaterSplash",
			 "BaseExplosionEffect.Sound", "Splash.SplashSound"})
		CBaseEntity::PrecacheScriptSound(sound);
	if (gpGlobals && gpGlobals->m_nMaxClients > 1)
		CBaseEntity::PrecacheScriptSound("HudChat.Message");
}
PrecacheRegistration s_EffectSoundsPrecache(PrecacheEffectSounds, nullptr);

// "bloodspray <name or classname>": every such entity bleeds the client
// spray in front of its eyes.
void BloodSprayCommand()
{
	// Argument 0 is the command itself, so two arguments are the least that include a name.
	if (!engine || engine->Cmd_Argc() < 2)
		return;
	const char *text = engine->Cmd_Argv(1);
	for (CBaseEntity *entity = gEntList.FindEntityNamedOrOfClass(nullptr, text); entity;
		 entity = gEntList.FindEntityNamedOrOfClass(entity, text))
	{
		Vector forward;
		entity->GetDirectionVectors(&forward, nullptr, nullptr);
		// Halfway between centre and eyes, then 4 units forward: a centre at height 36 and eyes at
		// 64 put the spray at 50 for a level view.
		const Vector position = (entity->GetWorldCentre() + entity->GetEyePoint()) * 0.5f + forward * 4.0f;
		UTIL_BloodSpray(position, forward, BLOOD_COLOR_RED, 4, 255);
	}
}
} // namespace

ConCommand bloodspray("bloodspray", BloodSprayCommand, "blood", FCVAR_CHEAT);

// ---------------------------------------------------------------------------
// env_blood.

BEGIN_DATADESC(CBlood)
	DEFINE_KEYFIELD(m_vecSprayDir, FIELD_VECTOR, "spraydir"),
	DEFINE_KEYFIELD(m_flAmount, FIELD_FLOAT, "amount"),
	DEFINE_KEYFIELD(m_Color, FIELD_INTEGER, "color"),
	DEFINE_INPUTFUNC(FIELD_VOID, "EmitBlood", InputEmitBlood),
END_DATADESC()

void CBlood::SpawnEntity()
{
	// The map gives angles, and this turns them into a direction in the same field: (0, 90, 0)
	// becomes (0, 1, 0). It must run once only, as a second pass would read the direction as
	// angles.
	AnglesToForward(QAngle(m_vecSprayDir.x, m_vecSprayDir.y, m_vecSprayDir.z), m_vecSprayDir);
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
	// The map's value is a choice, not a colour: 1 means yellow and anything else red. This too is
	// converted in place, so a second pass would turn yellow into red.
	m_Color = m_Color == 1 ? kYellowBlood : BLOOD_COLOR_RED;
}

Vector CBlood::Direction()
{
	// A random direction is drawn anew on each call, which is why InputEmitBlood calls this once
	// and uses the result for stream, decal and spray alike.
	if (m_spawnflags & SF_BLOOD_RANDOM)
	{
		Vector direction;
		UTIL_RandomBloodVector(direction);
		return direction;
	}
	return m_vecSprayDir;
}

Vector CBlood::BloodPosition(CBaseEntity *activator)
{
	if (m_spawnflags & SF_BLOOD_PLAYER)
	{
		// An activator that is not a player gives way to the single-player host; if there is none
		// either, the blood comes from the entity's own origin.
		CBaseEntity *player = activator && activator->IsPlayerClass() ? activator : UTIL_SinglePlayerHost();
		if (player)
		{
			// Separate statements fix the order of the three draws, which C++ leaves open inside
			// one argument list.
			const float x = EffectRandomFloat(-kPlayerBloodJitter, kPlayerBloodJitter);
			const float y = EffectRandomFloat(-kPlayerBloodJitter, kPlayerBloodJitter);
			const float z = EffectRandomFloat(-kPlayerBloodJitter, kPlayerBloodJitter);
			return player->GetEyePoint() + Vector(x, y, z);
		}
	}
	return CurrentAbsOrigin();
}

int CBlood::SprayFlags() const
{
	// These bits are the ones UTIL_BloodSpray takes, not the spawn flags themselves. A result of
	// zero makes InputEmitBlood skip the spray.
	int flags = 0;
	if (m_spawnflags & SF_BLOOD_CLOUD)
		flags |= 4;
	if (m_spawnflags & SF_BLOOD_DROPS)
		flags |= 1;
	if (m_spawnflags & SF_BLOOD_GORE)
		flags |= 2;
	return flags;
}

void CBlood::InputEmitBlood(inputdata_t &data)
{
	const Vector direction = Direction();
	const Vector position = BloodPosition(data.pActivator);
	const int amount = ClampToInt(m_flAmount);
	if (m_spawnflags & SF_BLOOD_STREAM)
		UTIL_SprayBloodStream(position, direction, m_Color, amount);
	else
		UTIL_BloodDrips(position, direction, m_Color, amount);

	if (m_spawnflags & SF_BLOOD_DECAL)
	{
		CTraceResult trace;
		// The decal reaches twice the amount: 100 searches 200 units along the direction. If no
		// brush lies within reach, no decal is placed.
		UTIL_TraceLineIgnore(position, position + direction * (m_flAmount * 2.0f), MASK_SOLID_BRUSHONLY, this,
			COLLISION_GROUP_NONE, &trace);
		if (trace.m_flFraction != 1.0f)
			UTIL_PlaceBloodDecal(trace, m_Color);
	}
	if (const int flags = SprayFlags())
		UTIL_BloodSpray(CurrentAbsOrigin(), direction, m_Color, amount, flags);
}

// ---------------------------------------------------------------------------
// env_bubbles.

BEGIN_DATADESC(CBubbling)
	DEFINE_KEYFIELD(m_flSpeed, FIELD_FLOAT, "current"),
	DEFINE_KEYFIELD(m_density, FIELD_INTEGER, "density"),
	DEFINE_KEYFIELD(m_frequency, FIELD_INTEGER, "frequency"),
	DEFINE_FIELD(m_state, FIELD_INTEGER),
	DEFINE_FUNCTION(FizzThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "Activate", InputActivate),
	DEFINE_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetCurrent", InputSetCurrent),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetDensity", InputSetDensity),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetFrequency", InputSetFrequency),
END_DATADESC()

namespace
{
int IntegerValue(const inputdata_t &data)
{
	// An input carrying another type counts as 0, so its value is never read as an integer by
	// mistake.
	return data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
}
} // namespace

void CBubbling::PrecacheAssets()
{
	m_bubbleModel = PrecacheModelFile("sprites/bubble.vmt");
}

void CBubbling::SpawnEntity()
{
	PrecacheAssets();
	AssignModel(m_ModelName);
	// Zero alpha keeps the entity's own model from showing; the bubbles are sent separately by
	// FizzThink.
	SetRenderAlpha(0);
	CollisionProp()->SetSolidKind(SOLID_NONE);
	// An entity that starts off has no think function yet; InputActivate supplies it.
	if (m_spawnflags & SF_BUBBLES_STARTOFF)
		return;
	m_state = 1;
	SetThinkContext(static_cast<BASEPTR>(&CBubbling::FizzThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + 2.0f);
}

void CBubbling::ScheduleFizz()
{
	const float now = gpGlobals->m_flCurTime;
	// A higher frequency shortens the wait: 5 gives 2.0 s and 19 gives 0.6 s. From 20 on it stays
	// at 0.5 s, since the formula would reach zero at 25.
	ScheduleThink(m_frequency > 19 ? now + 0.5f : now + 2.5f - 0.1f * static_cast<float>(m_frequency));
}

void CBubbling::FizzThink()
{
	// Limits the message to players in the potentially audible set of the entity's centre.
	CPASFilter filter(GetWorldCentre());
	g_pTempEnts->Fizz(filter, 0.0f, this, m_bubbleModel, m_density, ClampToInt(m_flSpeed));
	ScheduleFizz();
}

void CBubbling::InputActivate(inputdata_t &)
{
	m_state = 1;
	SetThinkContext(static_cast<BASEPTR>(&CBubbling::FizzThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
}

void CBubbling::InputDeactivate(inputdata_t &)
{
	m_state = 0;
	// A think time of -1 cancels the fizz already due, which would otherwise schedule the next one
	// and keep the bubbles going.
	ScheduleThink(-1.0f);
}

void CBubbling::InputToggle(inputdata_t &data)
{
	if (m_state)
		InputDeactivate(data);
	else
		InputActivate(data);
}

void CBubbling::InputSetCurrent(inputdata_t &data)
{
	m_flSpeed = static_cast<float>(IntegerValue(data));
}

void CBubbling::InputSetDensity(inputdata_t &data)
{
	m_density = IntegerValue(data);
}

void CBubbling::InputSetFrequency(inputdata_t &data)
{
	m_frequency = IntegerValue(data);
	// While on, the new rate takes effect at once instead of after the old wait. While off,
	// scheduling here could start the bubbles again, so the value is only stored.
	if (m_state)
		ScheduleFizz();
}

// ---------------------------------------------------------------------------
// env_splash.

BEGIN_DATADESC(CEnvSplash)
	DEFINE_KEYFIELD(m_flScale, FIELD_FLOAT, "scale"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Splash", InputSplash),
END_DATADESC()

void CEnvSplash::InputSplash(inputdata_t &)
{
	CEffectParams data;
	// The scale is worked on in this copy, so a diminished splash does not shrink m_flScale for
	// the next one.
	data.m_flScale = m_flScale;
	Vector point = CurrentAbsOrigin();
	if (m_spawnflags & SF_SPLASH_FIND_WATER)
	{
		// A point already under water has no surface below it, so there is no splash.
		if (enginetrace && (enginetrace->GetPointContents(point) & MASK_WATER))
			return;
		CTraceResult trace;
		// Water is part of the mask here, so the trace stops at the surface and the splash is
		// moved there.
		UTIL_TraceLineIgnore(point, point - Vector(0.0f, 0.0f, kWaterSearchDepth), MASK_SOLID_BRUSHONLY | MASK_WATER,
			this, COLLISION_GROUP_NONE, &trace);
		point = trace.m_vecEnd;
		if (trace.m_nContents & CONTENTS_SLIME)
			data.m_fFlags |= 1;
	}
	if (m_spawnflags & SF_SPLASH_DIMINISH)
	{
		CTraceResult trace;
		// Without water in the mask the trace passes through to the bottom, and the drop in height
		// is the depth.
		UTIL_TraceLineIgnore(point, point - Vector(0.0f, 0.0f, kWaterSearchDepth), MASK_SOLID_BRUSHONLY, this,
			COLLISION_GROUP_NONE, &trace);
		const float depth = point.z - trace.m_vecEnd.z;
		// Shrinks evenly to nothing at a depth of 120: a scale of 1 becomes 0.5 at 60 and 0.05 at
		// 114, which the next test drops. Deeper water gives a negative scale and is dropped too.
		data.m_flScale *= 1.0f - depth / kSplashFadeDepth;
		if (data.m_flScale < 0.1f)
			return;
	}
	data.m_vOrigin = point;
	data.m_vNormal.Init(0.0f, 0.0f, 1.0f);
	DispatchEffectToClients("watersplash", data);
}

// ---------------------------------------------------------------------------
// env_funnel.

BEGIN_DATADESC(CEnvFunnel)
	DEFINE_FIELD(m_iSprite, FIELD_MODELINDEX),
END_DATADESC()

void CEnvFunnel::PrecacheAssets()
{
	m_iSprite = PrecacheModelFile("sprites/flare6.vmt");
}

void CEnvFunnel::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_NONE);
	AddEffectFlags(EF_NODRAW);
}

void CEnvFunnel::ReceiveUse(CBaseEntity *, CBaseEntity *, int, float)
{
	CBroadcastRecipientFilter filter;
	const Vector origin = CurrentAbsOrigin();
	g_pTempEnts->LargeFunnel(filter, 0.0f, &origin, m_iSprite, (m_spawnflags & SF_FUNNEL_REVERSE) ? 1 : 0);
	// The funnel works once. Removal waits for a think due now, so the entity still exists while
	// the caller of this use finishes.
	SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
}

// ---------------------------------------------------------------------------
// env_beverage and item_sodacan.

BEGIN_DATADESC(CEnvBeverage)
	DEFINE_FIELD(m_CanInDispenser, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_nBeverageType, FIELD_INTEGER, "beveragetype"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Activate", InputActivate),
END_DATADESC()

void CEnvBeverage::PrecacheAssets()
{
	PrecacheModelFile(kCanModel);
}

void CEnvBeverage::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_NONE);
	AddEffectFlags(EF_NODRAW);
	m_CanInDispenser = false;
	// Health serves as the number of cans left, so a dispenser with none set starts with ten.
	if (m_iHealth == 0)
		m_iHealth = kDispenserCans;
}

void CEnvBeverage::InputActivate(inputdata_t &data)
{
	// Goes through the use path, so the input obeys the same limits on cans.
	ReceiveUse(data.pActivator, data.pCaller, USE_ON, 0.0f);
}

void CEnvBeverage::ReceiveUse(CBaseEntity *, CBaseEntity *, int, float)
{
	if (m_CanInDispenser || m_iHealth <= 0)
		return;
	// The dispenser is passed as owner, which is how CanTouch finds its way back to it.
	CBaseEntity *entity = CBaseEntity::CreateSpawned("item_sodacan", CurrentAbsOrigin(), CurrentAbsAngles(), this);
	CItemSoda *can = dynamic_cast<CItemSoda *>(entity);
	// Leaves the flag and the count as they were, so a later use can try again.
	if (!can)
		return;
	// Type 6 stands for a random skin from 0 to 5; other values are used as the skin directly.
	const int skin = m_nBeverageType == kCanSkins ? EffectRandomInt(0, kCanSkins - 1) : m_nBeverageType;
	StoreNetworkedField(can, can->m_nSkin, skin);
	m_CanInDispenser = true;
	m_iHealth -= 1;
}

BEGIN_DATADESC(CItemSoda)
	DEFINE_FUNCTION(CanThink),
	DEFINE_ENTITYFUNC(CanTouch),
END_DATADESC()

void CItemSoda::PrecacheAssets()
{
	PrecacheModelFile(kCanModel);
	PrecacheScriptSound("ItemSoda.Bounce");
}

void CItemSoda::SpawnEntity()
{
	PrecacheAssets();
	SetMoveKind(MOVETYPE_FLYGRAVITY);
	// For the first half second the can falls without solidity or size, so it cannot be picked up
	// until CanThink makes it a trigger.
	CollisionProp()->SetSolidKind(SOLID_NONE);
	AssignModel(kCanModel);
	UTIL_SetEntitySize(this, Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
	SetThinkContext(static_cast<BASEPTR>(&CItemSoda::CanThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + 0.5f);
}

void CItemSoda::CanThink()
{
	EmitSound("ItemSoda.Bounce");
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);
	UTIL_SetEntitySize(this, Vector(-8.0f, -8.0f, 0.0f), Vector(8.0f, 8.0f, 8.0f));
	// Clearing the think makes the bounce sound and the change to a trigger happen once.
	SetThinkContext(nullptr, 0.0f, nullptr);
	SetTouch(static_cast<ENTITYFUNCPTR>(&CItemSoda::CanTouch));
}

void CItemSoda::CanTouch(CBaseEntity *other)
{
	if (!other || !other->IsPlayerClass())
		return;
	other->GainHealth(1.0f, DMG_GENERIC);
	// A can without a dispenser as owner makes the cast null and still heals.
	if (CEnvBeverage *dispenser = dynamic_cast<CEnvBeverage *>(OwnerEntity()))
		dispenser->m_CanInDispenser = false;
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	SetMoveKind(MOVETYPE_NONE);
	AddEffectFlags(EF_NODRAW);
	// With touch cleared, one can heals one player once, even if others touch it before the think
	// removes it.
	SetTouch(nullptr);
	SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
}
