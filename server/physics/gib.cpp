/*
 * Creates the pieces thrown off a victim and handles their flight, landing, blood marks and
 * removal. The spawners of CGib share one path: MakeGib creates the entity, Spawn puts in the
 * defaults, and then the spawner or InitGib sets body group, position, velocity and blood colour.
 * Spawn has to come first, because it resets the touch function, lifetime and decal count. Launch
 * speed is scaled by the victim's health, and LimitSpeed runs after the last velocity change.
 * Ragdoll gibs take a separate path through CreateRagGib.
 */
#include "server/physics/gib.h"

#include <algorithm>
#include <cmath>

#include "engine/contents.h"
#include "engine/ivphysics.h"
#include "engine/icvar.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "game_shared/physics/ragdoll.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/player/basecombatcharacter.h"
#include "server/core/util/checkclient.h"
#include "server/core/util/entityutils.h"
#include "server/effects/utileffects.h"
#include "server/game/gamerules.h"
#include "server/effects/entityflame.h"
#include "server/mapents/breakable.h"
#include "server/mapents/sprite.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(gib, CGib);
REGISTER_ENTITY_FACTORY(raggib, CRagGib);

BEGIN_DATADESC(CGib)
	DEFINE_ENTITYFUNC(BounceGibTouch),
	DEFINE_ENTITYFUNC(StickyGibTouch),
	DEFINE_FUNCTION(WaitTillLand),
	DEFINE_FUNCTION(DieThink),
END_DATADESC()

namespace
{
const int kBloodDecalsAtSpawn = 5;
const float kLifeTimeAtSpawn = 25.0f;
const int kNoBlood = -1;
const char *const kGermanGibs = "models/germangibs.mdl";
const char *const kHumanGibs = "models/gibs/hgibs.mdl";
const char *const kAlienGibs = "models/gibs/agibs.mdl";
const char *const kStickyGibs = "models/stickygib.mdl";
const float kStickyGibLife = 10.0f;
const char *const kVipGibs[3] = {"models/zk/vip_gib01.mdl", "models/zk/vip_gib02.mdl", "models/zk/vip_gib03.mdl"};

// When true, one model replaces the human and alien ones, bouncing gibs leave no blood and sticky
// gibs are not thrown at all. A missing setting counts as false.
bool GermanGibs()
{
	// The language setting is the client's; the server reads it when the
	// host shares it.
	const ConVar *language = g_pCVar ? g_pCVar->FindVar("g_Language") : nullptr;
	return language && language->GetInt() == 1;
}

// Returns null both when nothing was created and when the class name gave another type; only the
// second case warns. The spawners stop at the first null, so fewer gibs than asked for may appear.
CGib *MakeGib()
{
	CBaseEntity *entity = CreateEntityByName("gib");
	auto *gib = dynamic_cast<CGib *>(entity);
	if (entity && !gib)
		Warning("classname %s used to create wrong class type\n", entity->GetClassname());
	return gib;
}

Vector EyePositionOf(CBaseEntity *entity)
{
	return entity->CurrentAbsOrigin() + entity->GetEyeOffset();
}

// A gib from the victim's eyes, tossed upwards at random.
void TossFromEyes(CGib *gib, CBaseEntity *victim)
{
	gib->SetAbsoluteOrigin(EyePositionOf(victim));
	Vector velocity(RandomFloat(-100.0f, 100.0f), RandomFloat(-100.0f, 100.0f), RandomFloat(200.0f, 300.0f));
	gib->AssignAngularVelocity(QAngle(RandomFloat(100.0f, 200.0f), RandomFloat(100.0f, 300.0f), 0.0f));
	gib->SetBloodColor(victim->GetBloodKind());
	gib->SetAbsoluteVelocity(velocity);
	// Rescales the velocity the entity already has, so it must follow SetAbsoluteVelocity.
	gib->ScaleVelocityByHealth(victim->m_iHealth);
}
} // namespace

CGib::CGib()
	: m_nBloodDecals(0), m_nMaterial(MATERIAL_NONE), m_flLifeTime(0.0f), m_bForceRemove(false),
	  m_flLastPhysicsInfluenceTime(0.0f), m_bloodColor(kNoBlood)
{
}

int CGib::GetCapabilityFlags()
{
	// Keeps gibs out of level transitions and saved games, and lets a player use them, which leads
	// to ReceiveUse.
	return (BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION) | FCAP_IMPULSE_USE | FCAP_DONT_SAVE;
}

// Sets the defaults of a bouncing gib. Callers that want another lifetime, touch function or
// collision group must set it after this call.
void CGib::Spawn(const char *model)
{
	SetMoveKind(MOVETYPE_FLYGRAVITY, MOVECOLLIDE_FLY_BOUNCE);
	m_flFriction = 0.55f;
	SetRenderAlpha(255);
	m_nRenderFX = 0;
	StoreRenderMode(0);
	m_takedamage = 1;
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);
	SetCollisionGroupValue(COLLISION_GROUP_DEBRIS);
	PrecacheModelFile(model);
	AssignModel(model);
	ScheduleThink(Now() + 4.0f);
	m_flLifeTime = kLifeTimeAtSpawn;
	SetTouch(static_cast<ENTITYFUNCPTR>(&CGib::BounceGibTouch));
	m_bForceRemove = false;
	m_nMaterial = MATERIAL_NONE;
	m_nBloodDecals = kBloodDecalsAtSpawn;
}

// Places the gib at random inside the victim's box and throws it against the attack direction.
// Without a victim only the speed limit is applied, so the gib stays where it was created.
void CGib::InitGib(CBaseEntity *victim, float minSpeed, float maxSpeed)
{
	if (victim)
	{
		Vector fraction(RandomFloat(0.0f, 1.0f), RandomFloat(0.0f, 1.0f), RandomFloat(0.0f, 1.0f));
		const Vector mins = victim->CurrentAbsOrigin() + victim->CollisionProp()->BoxMins();
		const Vector size = victim->CollisionProp()->BoxMaxs() - victim->CollisionProp()->BoxMins();
		// Each axis gets its own fraction of the box, and the extra unit lifts the gib off the
		// floor. With a bottom at 0, a height of 72 and a fraction of 0.5, z is 37.
		Vector origin(mins.x + size.x * fraction.x, mins.y + size.y * fraction.y, mins.z + size.z * fraction.z + 1.0f);
		SetAbsoluteOrigin(origin);

		// The reversed attack direction gets up to 0.25 of scatter on each axis before it is
		// multiplied by the speed, so a faster gib also spreads wider.
		Vector velocity = g_vecAttackDir * -1.0f;
		velocity.x += RandomFloat(-0.25f, 0.25f);
		velocity.y += RandomFloat(-0.25f, 0.25f);
		velocity.z += RandomFloat(-0.25f, 0.25f);
		velocity = velocity * RandomFloat(maxSpeed, minSpeed);
		AssignAngularVelocity(QAngle(RandomFloat(100.0f, 200.0f), RandomFloat(100.0f, 300.0f), 0.0f));
		m_bloodColor = victim->GetBloodKind();
		velocity = velocity * HealthScale(victim->m_iHealth);

		// With a physics object the velocity and spin go to that object. Otherwise the entity
		// moves by its own velocity, with a box shrunk to a point.
		if (IPhysicsObject *object = CreatePhysicsFromModel(SOLID_BBOX, 0, false))
		{
			const Vector spin(RandomFloat(-500.0f, 500.0f), RandomFloat(-500.0f, 500.0f), RandomFloat(-500.0f, 500.0f));
			object->AddVelocity(&velocity, &spin);
		}
		else
		{
			CollisionProp()->SetSolidKind(SOLID_BBOX);
			SetCollisionBounds(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
			SetAbsoluteVelocity(velocity);
		}
		SetCollisionGroupValue(COLLISION_GROUP_INTERACTIVE_DEBRIS);
	}
	LimitSpeed();
}

// The further below zero the health, the harder the throw. The comparisons are strict: -49 gives
// 0.7, -50 gives 2 and -200 gives 4, so a speed of 350 becomes 700 at a health of -100.
float CGib::HealthScale(int health)
{
	if (health > -50)
		return 0.7f;
	if (health > -200)
		return 2.0f;
	return 4.0f;
}

void CGib::ScaleVelocityByHealth(int health)
{
	SetAbsoluteVelocity(CurrentAbsVelocity() * HealthScale(health));
}

void CGib::LimitSpeed()
{
	const Vector velocity = CurrentAbsVelocity();
	const float speed = velocity.Length();
	// Scales the whole vector, so the direction survives the limit. The test also keeps a zero
	// speed out of the division.
	if (speed > MAX_SPEED)
		SetAbsoluteVelocity(velocity * (MAX_SPEED / speed));
}

void CGib::SpawnHeadGib(CBaseEntity *victim)
{
	CGib *gib = MakeGib();
	if (!gib)
		return;
	gib->Spawn(GermanGibs() ? kGermanGibs : kHumanGibs);
	gib->SetBodyGroup(0, 0);
	if (victim)
	{
		gib->SetAbsoluteOrigin(EyePositionOf(victim));
		CBaseEntity *player = nullptr;
		// Six of the 101 possible values pass, so about 6% of heads look for a player to fly at.
		// The lookup needs the gib's edict, and if it finds nobody the random toss is used.
		if (RandomInt(0, 100) <= 5 && gib->GetEdict())
		{
			ServerEdict *seen = UTIL_ClientVisibleFrom(gib->GetEdict());
			player = seen && !seen->IsFree() && seen->GetUnknown() ? seen->GetUnknown()->GetEntityObject() : nullptr;
		}
		Vector velocity;
		if (player)
		{
			velocity = EyePositionOf(player) - gib->CurrentAbsOrigin();
			VectorNormalize(velocity);
			velocity = velocity * 300.0f;
			// Lifts the throw after the aim has been scaled to 300, so the head travels in an arc.
			// Health scaling then applies to both parts: at 0.7 they become 210 and 70.
			velocity.z += 100.0f;
		}
		else
			velocity = Vector(RandomFloat(-100.0f, 100.0f), RandomFloat(-100.0f, 100.0f), RandomFloat(200.0f, 300.0f));
		gib->AssignAngularVelocity(QAngle(RandomFloat(100.0f, 200.0f), RandomFloat(100.0f, 300.0f), 0.0f));
		gib->SetBloodColor(victim->GetBloodKind());
		gib->SetAbsoluteVelocity(velocity);
		gib->ScaleVelocityByHealth(victim->m_iHealth);
	}
	gib->LimitSpeed();
}

void CGib::SpawnRandomGibs(CBaseEntity *victim, int count, int type)
{
	for (int i = 0; i < count; ++i)
	{
		CGib *gib = MakeGib();
		if (!gib)
			return;
		// This test comes before the type, so the type has no effect when it holds.
		if (GermanGibs())
		{
			gib->Spawn(kGermanGibs);
			gib->SetBodyGroup(0, RandomInt(0, 3));
		}
		else if (type == 0)
		{
			gib->Spawn(kHumanGibs);
			// Starts at 1 because body 0 of this model is the one SpawnHeadGib uses.
			gib->SetBodyGroup(0, RandomInt(1, 5));
		}
		else
		{
			gib->Spawn(kAlienGibs);
			gib->SetBodyGroup(0, RandomInt(0, 3));
		}
		gib->InitGib(victim, 300.0f, 400.0f);
	}
}

// Throws count pieces of one model, each showing the body group value of its index, so a count of
// 3 gives bodies 0, 1 and 2.
void CGib::SpawnSpecificGibs(CBaseEntity *victim, int count, float minSpeed, float maxSpeed, const char *model,
	float lifeTime)
{
	// Without a model a gib would be an invisible box: none is thrown.
	if (!model || !*model)
		return;
	for (int i = 0; i < count; ++i)
	{
		CGib *gib = MakeGib();
		if (!gib)
			return;
		gib->Spawn(model);
		gib->SetBodyGroup(0, i);
		gib->InitGib(victim, minSpeed, maxSpeed);
		// Must follow Spawn, which sets 25 seconds. WaitTillLand reads the value once the gib is
		// at rest.
		gib->m_flLifeTime = lifeTime;
		if (victim)
		{
			gib->AssignOwner(victim);
			gib->SetBloodColor(victim->GetBloodKind());
		}
	}
}

void CGib::SpawnVipGibs(CBaseEntity *victim)
{
	for (const char *model : kVipGibs)
	{
		CGib *gib = MakeGib();
		if (!gib)
			return;
		gib->Spawn(model);
		gib->SetBodyGroup(0, 0);
		if (victim)
			TossFromEyes(gib, victim);
		gib->LimitSpeed();
	}
}

// Touch handler for gibs that move without a physics object; with one, it leaves at once. On the
// ground it only slows and levels the gib, while in the air a hit can leave blood and make a
// sound.
void CGib::BounceGibTouch(CBaseEntity *other)
{
	if (PhysicsObject())
		return;
	if (m_fFlags & FL_ONGROUND)
	{
		// Each touch on the ground keeps 90% of the speed, so 100 falls to 81 after two. Pitch and
		// roll are cleared to lay the gib flat, and its yaw is kept.
		SetAbsoluteVelocity(CurrentAbsVelocity() * 0.9f);
		QAngle angles = GetLocalAngles();
		angles.x = 0.0f;
		angles.z = 0.0f;
		AssignLocalAngles(angles);
		AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
		return;
	}
	if (!GermanGibs() && m_nBloodDecals > 0 && m_bloodColor != kNoBlood)
	{
		const Vector origin = CurrentAbsOrigin();
		CTraceResult trace;
		// Searches from 8 units above the origin to 16 below, so only a surface close beneath the
		// gib is marked. Each attempt uses up one of the decals granted by Spawn.
		UTIL_TraceLineIgnore(origin + Vector(0.0f, 0.0f, 8.0f), origin - Vector(0.0f, 0.0f, 16.0f), 0x400B, this, 0,
			&trace);
		UTIL_PlaceBloodDecal(trace, m_bloodColor);
		--m_nBloodDecals;
	}
	if (m_nMaterial != MATERIAL_NONE && RandomInt(0, 2) == 0)
	{
		// One hit in three is heard, with a volume that follows vertical speed: 225 gives 0.4, and
		// 450 or more gives the full 0.8.
		const float volume = 0.8f * std::min(1.0f, fabsf(CurrentAbsVelocity().z) / 450.0f);
		CBreakable::PlayMaterialSound(EntityIndex(), m_nMaterial, volume);
	}
}

// Polls every half second until the velocity is exactly zero, then starts the countdown to the
// fade. A gib that has left the world is removed at once, since it might never come to rest.
void CGib::WaitTillLand()
{
	if (!InsideWorldBounds())
	{
		UTIL_RemoveEntity(this);
		return;
	}
	const Vector velocity = CurrentAbsVelocity();
	if (velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f)
	{
		ScheduleThink(Now() + 0.5f);
		return;
	}
	SetRenderAlpha(255);
	StoreRenderMode(2);
	// A gib at rest stops blocking things, but one moved by the physics engine stays solid because
	// it still needs its contacts.
	if (m_MoveType != MOVETYPE_VPHYSICS)
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	// Replaces this function as the think, so the polling ends here and the next think, after the
	// lifetime, begins the fade.
	SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_FadeOut), 0.0f, nullptr);
	ScheduleThink(Now() + m_flLifeTime);
	if (auto *sprite = dynamic_cast<CSprite *>(m_hSprite.Get()))
	{
		if (m_flLifeTime == 0.0f)
			m_flLifeTime = RandomFloat(1.0f, 3.0f);
		sprite->FadeAndDie(m_flLifeTime);
	}
	if (auto *flame = dynamic_cast<CEntityFlame *>(m_hFlame.Get()))
		flame->BurnFor(1.0f);
}

// Ends the gib now instead of waiting for it to rest. The attached sprite and flame are wound down
// first; then multiplayer removes the gib outright, while single player lets it fade.
void CGib::DieThink()
{
	if (auto *sprite = dynamic_cast<CSprite *>(m_hSprite.Get()))
		sprite->FadeAndDie(0.0f);
	if (auto *flame = dynamic_cast<CEntityFlame *>(m_hFlame.Get()))
		flame->BurnFor(1.0f);
	if (g_pGameRules && g_pGameRules->IsMultiplayerGame())
	{
		UTIL_RemoveEntity(this);
		return;
	}
	SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_FadeOut), 0.0f, nullptr);
	ScheduleThink(Now());
}

void CGib::SpawnStickyGibs(CBaseEntity *victim, const Vector &origin, int count)
{
	if (GermanGibs() || count < 1)
		return;
	for (int i = 0; i < count; ++i)
	{
		CGib *gib = MakeGib();
		if (!gib)
			return;
		gib->Spawn(kStickyGibs);
		gib->SetBodyGroup(0, RandomInt(0, 2));
		if (victim)
		{
			gib->AssignLocalOrigin(origin +
				Vector(RandomFloat(-3.0f, 3.0f), RandomFloat(-3.0f, 3.0f), RandomFloat(-3.0f, 3.0f)));
			// Same throw as in InitGib but with less scatter, 0.15, and a fixed speed of 900
			// before health scaling, so the pieces stay in a tighter spray.
			Vector velocity = g_vecAttackDir * -1.0f;
			velocity.x += RandomFloat(-0.15f, 0.15f);
			velocity.y += RandomFloat(-0.15f, 0.15f);
			velocity.z += RandomFloat(-0.15f, 0.15f);
			velocity = velocity * 900.0f;
			gib->AssignAngularVelocity(QAngle(RandomFloat(250.0f, 400.0f), RandomFloat(250.0f, 400.0f), 0.0f));
			gib->SetBloodColor(victim->GetBloodKind());
			gib->SetAbsoluteVelocity(velocity * HealthScale(victim->m_iHealth));
			gib->SetMoveKind(MOVETYPE_FLYGRAVITY, MOVECOLLIDE_DEFAULT);
			gib->CollisionProp()->RemoveSolidFlags(FSOLID_NOT_SOLID);
			gib->SetCollisionBounds(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
			// Takes the place of the bounce handler set by Spawn. The think is cleared as well, so
			// nothing is run until StickyGibTouch installs the removal.
			gib->SetTouch(static_cast<ENTITYFUNCPTR>(&CGib::StickyGibTouch));
			gib->SetThinkContext(nullptr, 0.0f, nullptr);
		}
		gib->LimitSpeed();
	}
}

// Sticks the gib to the world and leaves it there for 10 seconds. Touching anything else, or a
// null entity, brings the removal forward to now.
void CGib::StickyGibTouch(CBaseEntity *other)
{
	SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
	ScheduleThink(Now() + kStickyGibLife);
	if (!other || !other->ClassnameMatches("worldspawn"))
	{
		ScheduleThink(Now());
		return;
	}
	const Vector origin = CurrentAbsOrigin();
	CTraceResult trace;
	// Follows the flight direction to find the surface that was hit, so it must run before the
	// velocity is zeroed below. The plane found also gives the facing, which points into the
	// surface.
	UTIL_TraceLineIgnore(origin, origin + CurrentAbsVelocity() * 32.0f, MASK_SOLID_BRUSHONLY, this, 0, &trace);
	UTIL_PlaceBloodDecal(trace, m_bloodColor);
	QAngle facing;
	DirectionToAngles(trace.m_Plane.normal * -1.0f, facing);
	AssignLocalAngles(facing);
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	SetMoveKind(MOVETYPE_NONE, MOVECOLLIDE_DEFAULT);
}

void CRagGib::Spawn(const char *model, const Vector &origin)
{
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	PrecacheModelFile(model);
	AssignModel(model);
	SetCollisionBounds(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
	SetAbsoluteOrigin(origin);
}

// Returns null only when the entity cannot be created. The force and the ragdoll conversion come
// last because they need the model and position set by Spawn.
CBaseEntity *CreateRagGib(const char *model, const Vector &origin, const QAngle &angles, const Vector &force,
	float fadeTime)
{
	auto *gib = dynamic_cast<CRagGib *>(CreateEntityByName("raggib"));
	if (!gib)
	{
		Warning("**Can't create ragdoll gib!\n");
		return nullptr;
	}
	gib->AssignLocalAngles(angles);
	gib->Spawn(model ? model : "", origin);
	// If the conversion fails, the entity itself stands in for the ragdoll: it loses the non-solid
	// flag from Spawn and fades after fadeTime. A time of 0 or below starts no fade, and after a
	// successful conversion fadeTime is not used.
	if (!gib->TurnIntoClientRagdoll(force))
	{
		gib->CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);
		gib->CollisionProp()->RemoveSolidFlags(FSOLID_NOT_SOLID);
		if (fadeTime > 0.0f)
			gib->BeginFadeOut(fadeTime, true);
	}
	return gib;
}

// Refuses while a player holds the gib or the entity is flagged against fading. In a game for one
// player it also refuses while that player has the gib in view, unless m_bForceRemove is set.
bool CGib::MayFadeOut()
{
	if (IPhysicsObject *object = PhysicsObject(); object && (object->GetGameFlags() & FVPHYSICS_PLAYER_HELD))
		return false;
	if (GetEngineFlags() & EFL_NO_PHYSICS_FADE)
		return false;
	if (gpGlobals->m_nMaxClients == 1 && !m_bForceRemove)
	{
		auto *player = dynamic_cast<CBaseCombatCharacter *>(UTIL_PlayerAtIndex(1));
		if (player && player->EntityInViewCone(this))
			return false;
	}
	return true;
}

void CGib::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	// Use by anything other than a player is ignored, including a null activator, for which the
	// cast gives null.
	if (auto *player = dynamic_cast<CBasePlayer *>(activator))
		player->PickUpPhysicsObject(this, true);
}

void CGib::NotifyPickedUp(CBasePlayer *player, int reason)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
}

void CGib::NotifyDropped(CBasePlayer *player, int reason)
{
	// Stamps the time again, so the window of GetRecentPhysicsAttacker runs from the release and
	// not from the pickup.
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
}

CBaseEntity *CGib::GetRecentPhysicsAttacker(float window)
{
	// The end of the window is included. After a drop at 100 with a window of 4, the player is
	// still returned at 104, but null at 105.
	return Now() - window <= m_flLastPhysicsInfluenceTime ? m_hPhysicsAttacker.Get() : nullptr;
}
