/*
 * Puts decals on map surfaces, either as the level starts or on demand later. Both entities pass
 * through the same stages, held in shared helpers: the texture key becomes a decal index, spawning
 * drops an entity that has no decal to show, and level start either places the decal or arms the
 * entity for a use. They differ in how they send it: one traces for the surface it touches and
 * names the entity it hit, the other hands over only its position, angles and distance. Once the
 * decal is sent, the entity is removed.
 */
#include "server/mapents/mapdecals.h"

#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/effects/tempentssystem.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(infodecal, CDecal);
REGISTER_ENTITY_FACTORY(info_projecteddecal, CProjectedDecal);

namespace
{
// Half the diagonal a decal entity looks for its surface along.
const Vector kDecalReach(5.0f, 5.0f, 5.0f);
// A triggered decal entity goes this long after it sent its decal.
constexpr float kRemoveDelay = 0.1f;

// The classes a placed decal passes through.
const char *const kClassesDecalsPassThrough[] = {
	"weapon_*", "item_*", "prop_ragdoll", "prop_dynamic", "prop_static", "prop_physics", "npc_bullseye",
};

// "texture": shared by both decal entities.
bool ApplyTextureKey(const char *key, const char *value, int32 &texture)
{
	// The comparison gives 0 for a match, so any other key returns false and the caller passes it
	// to its base class.
	if (V_CompareNoCase(key, "texture"))
		return false;
	texture = UTIL_PrecacheDecal(value, true);
	if (texture < 0)
		Warning("Can't find decal %s\n", value ? value : "");
	// True for an unknown texture too: the key was recognised, and the negative index makes
	// RemovedAtSpawn drop the entity.
	return true;
}

bool RemovedAtSpawn(CBaseEntity *entity, int texture)
{
	// Index 0 is a valid decal. The spawn flag counts only while the game is a deathmatch.
	if (texture >= 0 && !(gpGlobals->m_bDeathmatch && (entity->m_spawnflags & SF_DECAL_NOTINDEATHMATCH)))
		return false;
	UTIL_RemoveEntity(entity);
	return true;
}

// Replaces the empty think set at level start, so the next think removes the entity.
void RemoveSoon(CBaseEntity *entity)
{
	entity->SetThinkContext(&CBaseEntity::SUB_Remove, 0.0f, nullptr);
	entity->ScheduleThink(gpGlobals->m_flCurTime + kRemoveDelay);
}

// At level start: an unnamed decal entity places its decal now, a named one
// waits (an empty think) for a use.
template <class DecalEntity> void ActivateDecalEntity(DecalEntity *entity)
{
	// StaticDecal ends by removing the entity, so the unnamed case returns without setting a think
	// or a use.
	if (!entity->m_iName)
	{
		entity->StaticDecal();
		return;
	}
	entity->SetThinkContext(&CBaseEntity::SUB_DoNothing, 0.0f, nullptr);
	// The template is needed because each class has its own TriggerDecal; the cast turns that
	// member pointer into the general use type.
	entity->SetUse(static_cast<USEPTR>(&DecalEntity::TriggerDecal));
}
} // namespace

// The texture index has no key of its own here, since ApplyKeyValue has to turn the texture's name
// into it.
BEGIN_DATADESC(CDecal)
	DEFINE_FIELD(m_nTexture, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_bLowPriority, FIELD_BOOLEAN, "LowPriority"),
	DEFINE_FUNCTION(StaticDecal),
	DEFINE_USEFUNC(TriggerDecal),
	DEFINE_INPUTFUNC(FIELD_VOID, "Activate", InputActivate),
END_DATADESC()

BEGIN_DATADESC(CProjectedDecal)
	DEFINE_FIELD(m_nTexture, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_flDistance, FIELD_FLOAT, "Distance"),
	DEFINE_FUNCTION(StaticDecal),
	DEFINE_USEFUNC(TriggerDecal),
	DEFINE_INPUTFUNC(FIELD_VOID, "Activate", InputActivate),
END_DATADESC()

// ---------------------------------------------------------------------------
// infodecal

bool CDecal::CTraceFilterValidForDecal::AcceptsEntity(IHandleEntity *handleEntity, int contentsMask)
{
	CBaseEntity *entity = EntityFromHandle(handleEntity);
	// A handle that yields no entity skips the effect and class tests and is left to the base
	// filter.
	if (entity)
	{
		if (entity->m_fEffects & EF_NODRAW)
			return false;
		for (const char *classname : kClassesDecalsPassThrough)
		{
			if (entity->ClassnameMatches(classname))
				return false;
		}
	}
	return CTraceFilterSimple::AcceptsEntity(handleEntity, contentsMask);
}

bool CDecal::ApplyKeyValue(const char *key, const char *value)
{
	return ApplyTextureKey(key, value, m_nTexture) || BaseClass::ApplyKeyValue(key, value);
}

void CDecal::SpawnEntity()
{
	RemovedAtSpawn(this, m_nTexture);
}

void CDecal::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	ActivateDecalEntity(this);
}

// The trace only finds out which entity the decal belongs to; the decal itself goes at this
// entity's origin, not at the point that was hit.
void CDecal::StaticDecal()
{
	const Vector origin = CurrentAbsOrigin();
	CTraceFilterValidForDecal filter(this, COLLISION_GROUP_NONE);
	CTraceResult trace;
	// From an origin of (100, 200, 50) the line runs from (95, 195, 45) to (105, 205, 55), so it
	// can cross a floor, wall or ceiling close to the origin.
	UTIL_TraceLineFilter(origin - kDecalReach, origin + kDecalReach, MASK_SOLID_BASE, &filter, &trace);

	CBaseEntity *hit = trace.m_pEnt;
	// A trace without an entity counts as the world, index 0, whose decal keeps world coordinates
	// and model index 0.
	const int entityIndex = hit ? hit->EntityIndex() : 0;
	Vector position = origin;
	int modelIndex = 0;
	if (entityIndex > 0)
	{
		modelIndex = hit->GetModelNumber();
		// A decal on another entity is given in that entity's own space: with an unrotated entity
		// at (64, 0, 0), an origin of (70, 0, 0) becomes (6, 0, 0).
		InverseTransformPoint3x4(origin, hit->EntityToWorld(), position);
		if (modelIndex == 0)
		{
			Warning("Suppressed StaticDecal which would have hit entity %i (class:%s, name:%s) with modelindex = 0\n",
				entityIndex, hit->GetClassname(), hit->GetEntityName());
			UTIL_RemoveEntity(this);
			return;
		}
	}
	if (engine)
		engine->StaticDecal(position, m_nTexture, entityIndex > 0 ? entityIndex : 0, modelIndex, m_bLowPriority);
	UTIL_RemoveEntity(this);
}

void CDecal::TriggerDecal(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	const Vector origin = CurrentAbsOrigin();
	CTraceResult trace;
	// This mask keeps to brushes, so the class filter of StaticDecal is not used here.
	UTIL_TraceLineIgnore(origin - kDecalReach, origin + kDecalReach, MASK_SOLID_BRUSHONLY, this, COLLISION_GROUP_NONE,
		&trace);
	const int entityIndex = trace.m_pEnt ? trace.m_pEnt->EntityIndex() : 0;
	CBroadcastRecipientFilter filter;
	// Unlike in StaticDecal, the position is handed over in world space even when an entity was
	// hit.
	g_pTempEnts->BSPDecal(filter, 0.0f, &origin, entityIndex > 0 ? entityIndex : 0, m_nTexture);
	RemoveSoon(this);
}

void CDecal::InputActivate(inputdata_t &data)
{
	// TriggerDecal reads none of its arguments, so the use type and value have no effect.
	TriggerDecal(data.pActivator, data.pCaller, USE_ON, 0.0f);
}

// ---------------------------------------------------------------------------
// info_projecteddecal

bool CProjectedDecal::ApplyKeyValue(const char *key, const char *value)
{
	return ApplyTextureKey(key, value, m_nTexture) || BaseClass::ApplyKeyValue(key, value);
}

void CProjectedDecal::SpawnEntity()
{
	RemovedAtSpawn(this, m_nTexture);
}

void CProjectedDecal::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	ActivateDecalEntity(this);
}

void CProjectedDecal::StaticDecal()
{
	CBroadcastRecipientFilter filter;
	// Has to be marked before the decal is sent through the filter; TriggerDecal leaves its filter
	// unmarked.
	filter.MarkInitialMessage();
	ProjectToFilter(filter);
	UTIL_RemoveEntity(this);
}

void CProjectedDecal::TriggerDecal(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	CBroadcastRecipientFilter filter;
	ProjectToFilter(filter);
	RemoveSoon(this);
}

void CProjectedDecal::InputActivate(inputdata_t &data)
{
	TriggerDecal(data.pActivator, data.pCaller, USE_ON, 0.0f);
}

// No trace is made here, so no hit entity is named. The caller chooses the recipients and removes
// the entity afterwards.
void CProjectedDecal::ProjectToFilter(CRecipientFilter &filter)
{
	const Vector origin = CurrentAbsOrigin();
	const QAngle angles = CurrentAbsAngles();
	g_pTempEnts->ProjectDecal(filter, 0.0f, &origin, &angles, m_flDistance, m_nTexture);
}
