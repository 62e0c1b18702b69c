/*
 * Carries a dissolve on the server from the request to the removal of the victim. The static entry
 * point sorts targets first: a player just takes damage, an AI character under an electrical type
 * may be swapped for a ragdoll, and what remains gets a dissolver parented to it. Spawning then
 * writes the fade times and starts the main think, which finds its victim through the move parent.
 * Type, start time and parent therefore have to be set before the spawn. The ragdoll's twitching
 * runs in a think context of its own beside the main one.
 */
#include "server/effects/entitydissolve.h"

#include <cstddef>
#include <cstdlib>

#include "engine/edict.h"
#include "engine/ivphysics.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/util/gametime.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/effects/networkedfield.h"
#include "server/physics/ragdollprop.h"
#include "server/player/baseplayer.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(env_entity_dissolver, CEntityDissolve);

namespace
{
const char *const kDefaultGlow = "sprites/blueglow1.vmt";
const char *const kElectroContext = "ElectroThinkContext";
constexpr int kCollisionGroupDissolving = 16;
// What a dissolve kills with, and what an electrical dissolve first kills a
// character with before its ragdoll takes over.
constexpr int kDamageDissolveKill = DMG_NO_PHYSICS_FORCE_MASK | DMG_REMOVENORAGDOLL;
constexpr int kDamageDissolveRagdoll = DMG_REMOVENORAGDOLL | DMG_SHOCK | DMG_HELD_KILL;
constexpr int kDamageDissolvePlayer = DMG_REMOVENORAGDOLL | DMG_HELD_KILL;

bool Electrical(int type)
{
	return type == ENTITY_DISSOLVE_ELECTRICAL || type == ENTITY_DISSOLVE_ELECTRICAL_LIGHT;
}

// min + (max - min) x rand() / 32767, the C library's generator.
float RandomForceComponent()
{
	// The mask keeps 15 bits, so the fraction stays within 0 to 1 even where rand() has a wider
	// range. A draw of 0 gives -2400, 32767 gives 2400 and 16384 about 0.07.
	return -2400.0f + 4800.0f * static_cast<float>(std::rand() & 0x7FFF) / 32767.0f;
}
} // namespace

#define DISSOLVE_OFFSET(field) static_cast<int>(offsetof(CEntityDissolve, field))

// The magnitude travels as 8 unsigned bits, so 0 to 255 arrive intact (the default 250 fits, 300
// would not); the type has 3 bits, 0 to 7.
BEGIN_SEND_TABLE(DT_EntityDissolve)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropFloat("m_flStartTime", DISSOLVE_OFFSET(m_flStartTime), 4, 32, SPROP_NOSCALE, 0.0f,
		SENDPROP_DEFAULT_HIGH_VALUE, SendProxyTimeValue),
	MakeSendPropFloat("m_flFadeInStart", DISSOLVE_OFFSET(m_flFadeInStart), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flFadeInLength", DISSOLVE_OFFSET(m_flFadeInLength), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flFadeOutModelStart", DISSOLVE_OFFSET(m_flFadeOutModelStart), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flFadeOutModelLength", DISSOLVE_OFFSET(m_flFadeOutModelLength), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flFadeOutStart", DISSOLVE_OFFSET(m_flFadeOutStart), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flFadeOutLength", DISSOLVE_OFFSET(m_flFadeOutLength), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_nDissolveType", DISSOLVE_OFFSET(m_nDissolveType), 4, 3, SPROP_UNSIGNED),
	MakeSendPropVector("m_vDissolverOrigin", DISSOLVE_OFFSET(m_vDissolverOrigin), 12, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_nMagnitude", DISSOLVE_OFFSET(m_nMagnitude), 4, 8, SPROP_UNSIGNED),
END_SEND_TABLE(DT_EntityDissolve)

IMPLEMENT_SERVER_CLASS_RECORD(CEntityDissolve, DT_EntityDissolve)

BEGIN_DATADESC(CEntityDissolve)
	DEFINE_FIELD(m_flStartTime, FIELD_TIME),
	DEFINE_FIELD(m_flFadeInStart, FIELD_FLOAT),
	DEFINE_FIELD(m_flFadeInLength, FIELD_FLOAT),
	DEFINE_FIELD(m_flFadeOutModelStart, FIELD_FLOAT),
	DEFINE_FIELD(m_flFadeOutModelLength, FIELD_FLOAT),
	DEFINE_FIELD(m_flFadeOutStart, FIELD_FLOAT),
	DEFINE_FIELD(m_flFadeOutLength, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_nDissolveType, FIELD_INTEGER, "dissolvetype"),
	DEFINE_FIELD(m_vDissolverOrigin, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_nMagnitude, FIELD_INTEGER, "magnitude"),
	DEFINE_FUNCTION(DissolveThink),
	DEFINE_FUNCTION(ElectrocuteThink),
	DEFINE_INPUTFUNC(FIELD_STRING, "Dissolve", InputDissolve),
END_DATADESC()

CServerClassRecord *CEntityDissolve::GetNetworkClass()
{
	return &g_CEntityDissolve_ServerClass;
}

void CEntityDissolve::PrecacheAssets()
{
	// A null and an empty model name count alike, so the default glow is loaded even for a
	// dissolver that sets no model itself.
	PrecacheModelFile(m_ModelName && *m_ModelName ? m_ModelName : kDefaultGlow);
}

void CEntityDissolve::SpawnEntity()
{
	BaseClass::SpawnEntity();
	// Has to precede UTIL_SetModel: the engine wants a model precached before an entity uses it.
	PrecacheAssets();
	// A map-placed dissolver names no material: it keeps no model (it only
	// answers "Dissolve").
	if (m_ModelName && *m_ModelName)
		UTIL_SetModel(this, m_ModelName);

	// The parent must already be attached, or the cast fails and nothing twitches. The named
	// context gives the jolts their own schedule, so setting the main think below does not replace
	// them.
	if (Electrical(m_nDissolveType) && dynamic_cast<CRagdollProp *>(MoveParentEntity()))
		SetThinkContext(static_cast<BASEPTR>(&CEntityDissolve::ElectrocuteThink), Now() + 0.01f, kElectroContext);

	// Seconds after the start time: the glow fades in from 0 to 1, the model fades out from 1.9 to
	// 2.0, and the end falls at 2.0 + 0.0 = 2.0, when DissolveThink kills.
	StoreFadeInStart(0.0f);
	StoreFadeInLength(1.0f);
	StoreFadeOutModelStart(1.9f);
	StoreFadeOutModelLength(2.0f - 1.9f);
	StoreFadeOutStart(2.0f);
	StoreFadeOutLength(0.0f);
	// The quick type overwrites the times above: the model is gone at 0.1 + 0.05 = 0.15 s. The
	// fade-out length keeps its 0, so the end comes at 0.2 s.
	if (m_nDissolveType == ENTITY_DISSOLVE_CORE)
	{
		StoreFadeInStart(0.0f);
		StoreFadeOutStart(0.2f);
		StoreFadeOutModelStart(0.1f);
		StoreFadeOutModelLength(0.05f);
		StoreFadeInLength(0.1f);
	}

	StoreRenderMode(1);
	StoreRenderColor(255, 255, 255, 255);
	StoreRenderFX(0);

	SetThinkContext(static_cast<BASEPTR>(&CEntityDissolve::DissolveThink), 0.0f, nullptr);
	// A start time already past gets its first think inside the spawn. A start equal to now fails
	// the strict test and waits 0.01 s instead.
	if (Now() > m_flStartTime)
		DissolveThink();
	else
		ScheduleThink(Now() + 0.01f);
}

CEntityDissolve *CEntityDissolve::DissolveEntity(CBaseEntity *target, const char *material, float startTime,
	int dissolveType, bool *ragdollCreated)
{
	// Cleared before the first return, so a caller reads false on each early exit.
	if (ragdollCreated)
		*ragdollCreated = false;
	if (!target)
		return nullptr;
	if (!material)
		material = kDefaultGlow;

	if (target->IsPlayerClass())
	{
		// The armour goes first so that none is left to absorb the hit, which equals the current
		// health: 75 health, 75 damage.
		if (CBasePlayer *player = dynamic_cast<CBasePlayer *>(target))
			StoreNetworkedField(player, player->m_ArmorValue, 0);
		target->TakeDamage(
			CTakeDamageInfo(target, target, static_cast<float>(target->m_iHealth), kDamageDissolvePlayer, 0));
		// Null is the normal result for a player, so a caller cannot take it as a sign that
		// nothing happened.
		return nullptr;
	}

	CEntityDissolve *dissolver = dynamic_cast<CEntityDissolve *>(CreateEntityByName("env_entity_dissolver"));
	if (!dissolver)
		return nullptr;
	// Stored before the spawn, which picks the fade times and the twitching by it.
	dissolver->StoreDissolveType(dissolveType);

	if (Electrical(dissolveType) && target->IsNonPlayerCharacter())
	{
		CBaseAnimating *character = target->AsAnimating();
		// A character that cannot become a ragdoll, or whose ragdoll could not be made, falls
		// through and is dissolved as itself.
		if (character && character->CanTurnIntoRagdoll())
		{
			CRagdollProp *ragdoll =
				CreateRagdollFromEntity(character, 0, CTakeDamageInfo(), COLLISION_GROUP_DEBRIS, true);
			if (ragdoll)
			{
				// The bounds are copied while the character is still there to read; it is removed
				// a few lines down.
				ragdoll->SetCollisionBounds(target->CollisionProp()->BoxMins(), target->CollisionProp()->BoxMaxs());
				// The kill is the dissolver's: with any number of players the
				// first client slot has nothing to do with it.
				if (target->m_lifeState == 0)
				{
					// Skipped for a character that is already dead, so it does not die twice. The
					// dissolver gets the credit although it has not been spawned yet.
					target->TakeDamage(CTakeDamageInfo(dissolver, dissolver, 10000.0f, kDamageDissolveRagdoll, 0));
				}
				if (ragdollCreated)
					*ragdollCreated = true;
				UTIL_RemoveEntity(target);
				// From here on the ragdoll is the victim: the dissolver is parented to it and
				// DissolveThink will remove it.
				target = ragdoll;
			}
		}
	}

	dissolver->m_ModelName = MakePooledString(material);
	dissolver->RefreshTransmitState();
	// Both thinks reach the victim through this link, so it must exist before SpawnEntity, which
	// checks the parent for a ragdoll and may run DissolveThink at once.
	dissolver->AttachToParent(target, -1);
	dissolver->AssignLocalOrigin(Vector(0.0f, 0.0f, 0.0f));
	dissolver->AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
	// SpawnEntity compares this with the clock to time the first think, so it cannot be set
	// afterwards.
	StoreNetworkedField(dissolver, dissolver->m_flStartTime, startTime);
	dissolver->SpawnEntity();
	dissolver->AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	dissolver->RefreshTransmitState();
	target->DispatchConceptResponse(Electrical(dissolveType) ? "TLK_ELECTROCUTESCREAM" : "TLK_DISSOLVESCREAM");
	return dissolver;
}

CEntityDissolve *CEntityDissolve::DissolveLikeSource(CBaseEntity *target, CBaseEntity *source)
{
	if (!source)
		return nullptr;
	for (CBaseEntity *child = source->FirstMoveChild(); child; child = child->NextMovePeer())
	{
		// The copied start time puts the target at the same point of the effect: with a source 1.5
		// s into a normal dissolve, the target has 0.5 s left. The magnitude is not carried over.
		if (CEntityDissolve *dissolver = dynamic_cast<CEntityDissolve *>(child))
			return DissolveEntity(target, dissolver->m_ModelName, dissolver->m_flStartTime, dissolver->m_nDissolveType);
	}
	return nullptr;
}

// Repeats each tick from the start of the effect to its end, finding the victim afresh through the
// parent.
void CEntityDissolve::DissolveThink()
{
	CBaseEntity *parent = MoveParentEntity();
	CBaseAnimating *target = parent ? parent->AsAnimating() : nullptr;
	if (!target)
	{
		// Without an animated parent, a dissolver that has a material has lost its victim and goes
		// too. One without a material stays, with no further think, to answer its input.
		if (m_ModelName && *m_ModelName)
			UTIL_RemoveEntity(this);
		return;
	}
	// Applied again on each think, so a group set by other code lasts no longer than until the
	// next one.
	target->SetCollisionGroupValue(kCollisionGroupDissolving);
	if (target->m_fFlags & FL_TRANSRAGDOLL)
		SetRenderAlpha(0);

	const float elapsed = Now() - m_flStartTime;
	// Before the start the elapsed time is negative: with a start at 12 and the clock at 10 it is
	// -2, and the think sleeps until 12.
	if (elapsed < m_flFadeInStart)
	{
		ScheduleThink(m_flStartTime + m_flFadeInStart);
		return;
	}
	if (elapsed >= m_flFadeOutStart + m_flFadeOutLength)
	{
		// The damage comes before both removals, because it needs the victim to hit and the
		// dissolver as inflictor and attacker.
		target->TakeDamage(CTakeDamageInfo(this, this, 10000.0f, kDamageDissolveKill, 0));
		// A player keeps its entity whatever happened to it.
		if (!target->IsPlayerClass())
			UTIL_RemoveEntity(target);
		UTIL_RemoveEntity(this);
		return;
	}
	ScheduleThink(Now() + (gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.015f));
}

void CEntityDissolve::ElectrocuteThink()
{
	CRagdollProp *ragdoll = dynamic_cast<CRagdollProp *>(MoveParentEntity());
	// Returning without a new think ends the twitching once the ragdoll is gone.
	if (!ragdoll)
		return;
	for (int i = 0; i < ragdoll->m_ragdoll.listCount; ++i)
	{
		IPhysicsObject *object = ragdoll->m_ragdoll.list[i].pObject;
		// A ragdoll part may have no physics object; it is skipped and the others still jolt.
		if (!object)
			continue;
		const Vector force(RandomForceComponent(), RandomForceComponent(), RandomForceComponent());
		object->ApplyForceCenter(force);
	}
	// A jolt each 0.1 to 0.2 s makes roughly 10 to 20 over a two-second dissolve. Without the
	// random stream the middle value is used.
	const float delay = random_stream ? random_stream->RandomFloat(0.1f, 0.2f) : 0.15f;
	SetThinkContext(static_cast<BASEPTR>(&CEntityDissolve::ElectrocuteThink), Now() + delay, kElectroContext);
}

void CEntityDissolve::InputDissolve(inputdata_t &data)
{
	// A value of another type counts as no name, and the entity's own target is used instead.
	const char *name = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	if (!name || !*name)
		name = m_target;
	if (!name || !*name)
		return;
	CBaseEntity *found = nullptr;
	// Passing the last find back in continues the search after it, so each match is visited.
	while ((found = gEntList.FindEntityNamedOrOfClass(found, name, this, data.pActivator, nullptr)) != nullptr)
	{
		CBaseAnimating *animating = found->AsAnimating();
		if (!animating)
			continue;
		// The request goes through the victim's own Dissolve call; this entity is not parented to
		// it and can be triggered again.
		animating->Dissolve(nullptr, Now(), false, m_nDissolveType, CurrentAbsOrigin(), m_nMagnitude);
	}
}

// This and the setters below write through StoreNetworkedField because the fields are in the send
// table; a plain assignment could leave clients with the old value.
void CEntityDissolve::StoreDissolverOrigin(const Vector &origin)
{
	StoreNetworkedField(this, m_vDissolverOrigin, origin);
}

void CEntityDissolve::StoreMagnitude(int magnitude)
{
	StoreNetworkedField(this, m_nMagnitude, magnitude);
}

// A change after SpawnEntity does not touch the fade times already chosen.
void CEntityDissolve::StoreDissolveType(int type)
{
	StoreNetworkedField(this, m_nDissolveType, type);
}

void CEntityDissolve::StoreFadeInStart(float seconds)
{
	StoreNetworkedField(this, m_flFadeInStart, seconds);
}

void CEntityDissolve::StoreFadeInLength(float seconds)
{
	StoreNetworkedField(this, m_flFadeInLength, seconds);
}

void CEntityDissolve::StoreFadeOutModelStart(float seconds)
{
	StoreNetworkedField(this, m_flFadeOutModelStart, seconds);
}

// A duration, not an end time: the normal dissolve stores 2.0 - 1.9 = 0.1.
void CEntityDissolve::StoreFadeOutModelLength(float seconds)
{
	StoreNetworkedField(this, m_flFadeOutModelLength, seconds);
}

void CEntityDissolve::StoreFadeOutStart(float seconds)
{
	StoreNetworkedField(this, m_flFadeOutStart, seconds);
}

// Also delays the kill, since DissolveThink adds it to the fade-out start: 2.0 + 0.5 would keep
// the victim until 2.5 s.
void CEntityDissolve::StoreFadeOutLength(float seconds)
{
	StoreNetworkedField(this, m_flFadeOutLength, seconds);
}
