/*
 * Moves the player to another map and works out which entities go along. A touch or the
 * "ChangeLevel" input leads to CommitChange, which checks the player against the transition
 * volumes or the landmark's visible set, records the next map and landmark, notifies entities and
 * calls the engine. For a transition save, CollectLevels lists the neighbouring maps and marks
 * each crossing entity in the save table with its flags and one bit per map. Volumes, landmarks
 * and changelevel triggers are tied together by the landmark's name alone. With
 * g_debug_transitions on, the lists are built and printed but the map does not change.
 */
#include "server/mapents/triggers/changelevel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/iengineserver.h"
#include "engine/ienginetrace.h"
#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_behavior_lead.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "server/core/util/checkclient.h"
#include "server/core/util/entityutils.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"

REGISTER_ENTITY_FACTORY(trigger_changelevel, CChangeLevel);
REGISTER_ENTITY_FACTORY(trigger_transition, CTriggerVolume);

ConVar g_debug_transitions("g_debug_transitions", "0", 0,
	"Set to 1 and restart the map to be warned if the map has no trigger_transition volumes. Set to 2 to see a dump "
	"of all entities & associated results during a transition.");

namespace
{
// Written by CommitChange and kept outside the entity, so the names can be read through the
// accessors without the trigger. CollectCrossingEntities also compares against the landmark to
// recognise the transition being taken.
char g_szNextMap[CHANGELEVEL_NAME_SIZE];
char g_szNextLandmark[CHANGELEVEL_NAME_SIZE];
// The value of "g_debug_transitions" while the crossing entities of the
// transition being taken are listed, else 0.
int g_iDebuggingTransition = 0;
// Bytes of a cluster's visible set.
constexpr int kVisibleSetBytes = 8192;

void CopyName(char *to, const char *from)
{
	// snprintf cuts a long name and still terminates it, so at most CHANGELEVEL_NAME_SIZE - 1
	// characters are kept. A null source gives an empty name.
	snprintf(to, CHANGELEVEL_NAME_SIZE, "%s", from ? from : "");
}

// The visible set of the cluster at the point; false without one.
bool VisibleSetAt(const Vector &point, uint8 *set)
{
	if (!engine)
		return false;
	const int cluster = engine->GetClusterForOrigin(point);
	engine->GetPVSForCluster(cluster, kVisibleSetBytes, set);
	return true;
}

bool BoundsInSet(CBaseEntity *entity, const uint8 *set)
{
	Vector mins, maxs;
	// The surrounding bounds are used, so an entity of which only a part reaches into the set
	// counts as visible.
	entity->CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
	return engine && engine->CheckBoxInPVS(mins, maxs, set, kVisibleSetBytes);
}
} // namespace

const char *NextLevelMapName()
{
	return g_szNextMap;
}

const char *NextLevelLandmarkName()
{
	return g_szNextLandmark;
}

BEGIN_DATADESC(CChangeLevel)
	DEFINE_ARRAY(m_szMapName, FIELD_CHARACTER, CHANGELEVEL_NAME_SIZE),
	DEFINE_ARRAY(m_szLandmarkName, FIELD_CHARACTER, CHANGELEVEL_NAME_SIZE),
	DEFINE_ENTITYFUNC(TouchChangeLevel),
	DEFINE_INPUTFUNC(FIELD_VOID, "ChangeLevel", InputChangeLevel),
	DEFINE_OUTPUT(m_OnChangeLevel, "OnChangeLevel"),
END_DATADESC()

// ---------------------------------------------------------------------------
// trigger_changelevel
// ---------------------------------------------------------------------------

bool CChangeLevel::ApplyKeyValue(const char *key, const char *value)
{
	const bool map = !strcasecmp(key, "map");
	if (map || !strcasecmp(key, "landmark"))
	{
		const char *text = value ? value : "";
		// The comparison includes equality because the terminator needs a place as well. A name
		// that is too long is reported, stored cut, and the key still counts as handled.
		if (strlen(text) >= CHANGELEVEL_NAME_SIZE)
			Warning(map ? "Map name '%s' too long (32 chars)\n" : "Landmark name '%s' too long (32 chars)\n", text);
		CopyName(map ? m_szMapName : m_szLandmarkName, text);
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

// The base spawn is not called, so the spawn flags are not widened here; who may use the trigger
// is decided by TouchChangeLevel and not by the admission flags. A missing map or landmark name is
// only reported.
void CChangeLevel::SpawnEntity()
{
	if (!m_szMapName[0])
		Msg("a trigger_changelevel doesn't have a map");
	if (!m_szLandmarkName[0])
		Msg("trigger_changelevel to %s doesn't have a landmark", m_szMapName);
	SetUpTriggerVolume();
	// With this flag no touch function is set, and the change can be started only through the
	// "ChangeLevel" input.
	if (!(m_spawnflags & SF_CHANGELEVEL_NOTOUCH))
		SetTouch(static_cast<ENTITYFUNCPTR>(&CChangeLevel::TouchChangeLevel));
}

void CChangeLevel::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (gpGlobals->m_eLoadType == MapLoad_NewGame && (m_spawnflags & SF_CHANGELEVEL_CHAPTER))
	{
		// A chapter's end is a wall in a new game.
		CreateStaticPhysicsObject();
		// Both bits must go: dropping the first makes the brush block the player, dropping the
		// second stops it from reporting touches.
		CollisionProp()->RemoveSolidFlags(FSOLID_NOT_SOLID | FSOLID_TRIGGER);
		SetTouch(nullptr);
		return;
	}
	CBaseEntity *landmark = LandmarkNamed(m_szLandmarkName);
	// A negative cluster means that the point lies in no open leaf. The visibility tests start
	// from the landmark's cluster, so they would have nothing to work from.
	if (landmark && engine && engine->GetClusterForOrigin(landmark->CurrentAbsOrigin()) < 0)
		Warning("trigger_changelevel to map %s has a landmark embedded in solid!\nThis will break level transitions!\n",
			m_szMapName);
	if (g_debug_transitions.GetInt() != 0 && !gEntList.FindEntityOfClass(nullptr, "trigger_transition"))
		Warning("Map has no trigger_transition volumes for landmark %s\n", m_szLandmarkName);
	// Cleared at each activation, so that a trigger already used can work again when its level is
	// entered anew.
	m_bTouched = false;
}

void CChangeLevel::TouchChangeLevel(CBaseEntity *other)
{
	if (!other || !other->IsPlayerClass())
		return;
	CBasePlayer *player = static_cast<CBasePlayer *>(other);
	if (player->m_bSinglePlayerGameEnding)
	{
		// The game is ending: the player is slowed and held where he is.
		Vector velocity = player->CurrentAbsVelocity();
		// Halved on each touch, so a speed of 300 falls to 150 and then 75. The vertical part is
		// kept and the player goes on falling normally.
		velocity.x *= 0.5f;
		velocity.y *= 0.5f;
		player->SetAbsoluteVelocity(velocity);
		player->m_fFlags |= FL_FROZEN;
		return;
	}
	// Only a player on foot is held back for noclip; one in a vehicle goes on to the change
	// whatever his move type.
	if (!player->HasVehicle() && player->m_MoveType == MOVETYPE_NOCLIP)
	{
		DevMsg("In level transition: %s %s\n", g_szNextMap, g_szNextLandmark);
		return;
	}
	CommitChange(player);
}

void CChangeLevel::InputChangeLevel(inputdata_t &data)
{
	if (gpGlobals->m_nMaxClients == 1)
	{
		// In single player a player who is not alive (life state other than 0) cannot change the
		// level by way of an input.
		CBaseEntity *player = UTIL_PlayerAtIndex(1);
		if (player && player->m_lifeState != 0)
			return;
	}
	CommitChange(data.pActivator);
}

CBaseEntity *CChangeLevel::LandmarkNamed(const char *name)
{
	// The transition volumes carry the landmark's name too, so the first match may be one of them;
	// the search goes on until the class fits.
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name); entity;
		 entity = gEntList.FindEntityNamed(entity, name))
	{
		if (entity->ClassnameMatches("info_landmark"))
			return entity;
	}
	Warning("Can't find landmark %s\n", name ? name : "");
	return nullptr;
}

namespace
{
// Physics objects whose shapes a transition test reads.
constexpr int kMaxTransitionObjects = 32;

// Tests every shape of the entity in place against the volume's model, and one overlapping shape
// is enough: a ragdoll with a single limb inside counts as inside. The result is false when the
// volume has no collision model.
bool CollisionModelsInsideVolume(CBaseEntity *volume, CBaseEntity *entity)
{
	// The entity's own shapes where they are: its physics objects', else its
	// model's first solid.
	const CPhysCollide *volumeModel = modelinfo ? modelinfo->GetCollisionModel(volume->GetModelNumber()) : nullptr;
	if (!volumeModel || !g_pCollisionModels)
		return false;
	struct Placed
	{
		const CPhysCollide *model;
		Vector origin;
		QAngle angles;
	};
	Placed placed[kMaxTransitionObjects];
	int count = 0;
	IPhysicsObject *objects[kMaxTransitionObjects];
	// The returned number is capped at the array size, so the loop cannot read past the end
	// whatever the entity reports.
	const int listed = std::min(entity->ListPhysicsObjects(objects, kMaxTransitionObjects), kMaxTransitionObjects);
	for (int i = 0; i < listed; ++i)
	{
		if (!objects[i] || !objects[i]->GetCollisionModel())
			continue;
		placed[count].model = objects[i]->GetCollisionModel();
		objects[i]->GetPosition(&placed[count].origin, &placed[count].angles);
		++count;
	}
	// The model's own shape is used only when no physics object was listed at all. If there were
	// objects but none had a shape, nothing is tested and the entity counts as outside.
	if (listed <= 0)
	{
		if (const CPhysCollide *own = modelinfo->GetCollisionModel(entity->GetModelNumber()))
			placed[count++] = {own, entity->CurrentAbsOrigin(), entity->CurrentAbsAngles()};
	}
	for (int i = count - 1; i >= 0; --i)
	{
		CTraceResult trace;
		g_pCollisionModels->TraceCollide(placed[i].model, placed[i].origin, placed[i].angles, volumeModel,
			volume->CurrentAbsOrigin(), volume->CurrentAbsAngles(), &trace);
		// The shapes are not moved, so starting in solid is the same as overlapping the volume.
		if (trace.m_bStartSolid)
			return true;
	}
	return false;
}
} // namespace

bool CChangeLevel::EntityInsideVolume(CBaseEntity *volume, CBaseEntity *entity)
{
	// The cheap bounds test comes first and rejects most entities before any model is traced.
	if (!volume || !entity || !volume->Intersects(entity))
		return false;
	switch (entity->CollisionProp()->SolidKind())
	{
	case SOLID_BBOX:
	{
		// The entity's world-aligned bounds, not moving, against the volume's
		// model: inside when the trace starts in solid.
		if (!enginetrace)
			return false;
		Vector mins, maxs;
		entity->CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
		// The box is given relative to its centre. Bounds from (0, 0, 0) to (32, 32, 72) have the
		// centre (16, 16, 36) and extents of plus and minus that. Start and end are the same
		// point, and the mask with all bits set accepts every kind of contents.
		const Vector centre = (mins + maxs) * 0.5f;
		CTraceRay ray;
		ray.InitBox(centre, centre, mins - centre, maxs - centre);
		CTraceResult trace;
		enginetrace->ClipRayToEntity(ray, 0xFFFFFFFFu, volume, &trace);
		return trace.m_bStartSolid;
	}
	case SOLID_BSP:
	case SOLID_VPHYSICS:
		return CollisionModelsInsideVolume(volume, entity);
	default:
		// For the other solid kinds the overlap of the bounds, tested above, decides.
		return true;
	}
}


// Gathers the volumes once so that many entities can be judged against them. They are held as
// plain pointers, so the object must be used at once and not kept while entities may be removed.
CTransitionVolumes::CTransitionVolumes(const char *landmarkName)
{
	for (CBaseEntity *volume = gEntList.FindEntityNamed(nullptr, landmarkName); volume;
		 volume = gEntList.FindEntityNamed(volume, landmarkName))
	{
		if (volume->ClassnameMatches("trigger_transition"))
			m_Volumes.AddToTail(volume);
	}
}

int CTransitionVolumes::StateOf(CBaseEntity *entity) const
{
	// Without an entity (no player) only whether volumes exist counts.
	if (entity && (entity->GetCapabilityFlags() & FCAP_FORCE_TRANSITION))
		return TRANSITION_VOLUME_PASSED;
	// The top of the parent chain is tested in place of the entity, so attached entities cross or
	// stay together with what carries them.
	CBaseEntity *tested = entity ? entity->RootOfParentChain() : nullptr;
	int result = TRANSITION_VOLUME_NOT_FOUND;
	for (CBaseEntity *volume : m_Volumes)
	{
		if (tested && CChangeLevel::EntityInsideVolume(volume, tested))
			return TRANSITION_VOLUME_PASSED;
		// Reached only if a volume exists, so "not found" survives just when the list is empty.
		// With a volume and no entity the result is "screened out".
		result = TRANSITION_VOLUME_SCREENED_OUT;
	}
	return result;
}

int CChangeLevel::TransitionVolumeState(CBaseEntity *entity, const char *landmarkName)
{
	// Tested before the volumes are gathered, which spares the search by name for entities that
	// cross in any case.
	if (entity && (entity->GetCapabilityFlags() & FCAP_FORCE_TRANSITION))
		return TRANSITION_VOLUME_PASSED;
	return CTransitionVolumes(landmarkName).StateOf(entity);
}

void CChangeLevel::CommitChange(CBaseEntity *activator)
{
	if (g_pGameRules && g_pGameRules->IsDeathmatchGame())
		return;
	if (m_bTouched)
		return;
	// Touches arrive on every frame of overlap; this mark lets only the first of them go on.
	m_bTouched = true;

	CBaseEntity *player = activator && activator->IsPlayerClass() ? activator : UTIL_SinglePlayerHost();
	const int state = TransitionVolumeState(player, m_szLandmarkName);
	if (state == TRANSITION_VOLUME_SCREENED_OUT)
	{
		DevMsg(2, "Player isn't in the transition volume %s, aborting\n", m_szLandmarkName);
		return;
	}
	CBaseEntity *landmark = LandmarkNamed(m_szLandmarkName);
	if (!landmark)
		return;
	// The visible set is consulted only when the map has no volumes for this landmark. Where
	// volumes exist, they alone decide for the player.
	if (state == TRANSITION_VOLUME_NOT_FOUND && player)
	{
		static uint8 set[kVisibleSetBytes];
		if (VisibleSetAt(landmark->CurrentAbsOrigin(), set) && !BoundsInSet(player, set))
		{
			Warning("Player isn't in the landmark's (%s) PVS, aborting\n", m_szLandmarkName);
			return;
		}
	}
	WarnActiveLeaders();

	g_iDebuggingTransition = 0;
	// Copied before the output and the notifications, so that whatever reacts to them can already
	// ask for the next map and landmark.
	CopyName(g_szNextLandmark, m_szLandmarkName);
	CopyName(g_szNextMap, m_szMapName);
	m_hActivator = activator;
	m_OnChangeLevel.FireWithoutValue(activator, this);
	// Must come before the engine is told to change the level, while the entities of this map can
	// still react.
	NotifyTransitionStatus();

	const int debug = g_debug_transitions.GetInt();
	if (debug != 0)
		Msg("CHANGE LEVEL: %s %s\n", g_szNextMap, g_szNextLandmark);
	if (debug == 0)
	{
		if (engine)
			engine->ChangeLevel(g_szNextMap, g_szNextLandmark);
		return;
	}

	// A dry run: the lists a transition save would build, printed.
	CSaveRestoreBuffer *previous = gpGlobals->m_pSaveData;
	CSaveRestoreBuffer *save = InitSaveRestoreBuffer(0);
	if (save)
	{
		// CollectLevels reads the save buffer from the globals, so the new one is installed for
		// the call and the previous one put back afterwards.
		gpGlobals->m_pSaveData = save;
		g_pGameSaveRestoreBlockSet->PreSave(save);
		save->m_GameInfo.levelConnectionCount = CollectLevels(save->m_GameInfo.levelConnections, MAX_LEVEL_CONNECTIONS);
		g_pGameSaveRestoreBlockSet->PostSave();
		FreeSaveRestoreBuffer(save);
		gpGlobals->m_pSaveData = previous;
	}
	// In debug mode the player stays in this map, so the touch function is dropped and walking
	// through the trigger does not repeat the dump.
	SetTouch(nullptr);
}

void CChangeLevel::WarnActiveLeaders()
{
	// A character still leading the player is left behind by the change.
	CAI_BaseNPC **npcs = g_AI_Manager.AccessAIs();
	for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
	{
		if (dynamic_cast<CAI_LeadBehavior *>(npcs[i]->ActiveBehavior()))
			Warning("Entity '%s' is still actively leading\n", npcs[i]->GetEntityName());
	}
}

bool CChangeLevel::EntityInTransition(CBaseEntity *entity)
{
	// Stricter than the check of the player in CommitChange: an entity that is inside a volume
	// must also be in the landmark's visible set.
	if (TransitionVolumeState(entity, m_szLandmarkName) == TRANSITION_VOLUME_SCREENED_OUT)
		return false;
	CBaseEntity *landmark = LandmarkNamed(m_szLandmarkName);
	if (!landmark)
		return false;
	static uint8 set[kVisibleSetBytes];
	return VisibleSetAt(landmark->CurrentAbsOrigin(), set) && BoundsInSet(entity, set);
}

void CChangeLevel::NotifyTransitionStatus()
{
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		const int caps = entity->GetCapabilityFlags();
		if (!(caps & FCAP_NOTIFY_ON_TRANSITION))
			continue;
		// An entity with neither crossing capability is told "OutsideTransition" at once, without
		// the costlier volume and visibility tests.
		const bool inside =
			(caps & (FCAP_ACROSS_TRANSITION | FCAP_FORCE_TRANSITION)) && EntityInTransition(entity);
		entity->ReceiveInput(inside ? "InsideTransition" : "OutsideTransition", this, this, variant_t(), 0);
	}
}

int CChangeLevel::AddLevelRecord(levellist_t *levels, int count, const char *mapName, const char *landmarkName,
	CBaseEntity *landmark)
{
	// Two triggers with the same landmark and map share one record, while the same map reached by
	// another landmark gets its own. The caller must leave room for one more record, as
	// CollectAdjacentMaps does by stopping at the maximum.
	for (int i = 0; i < count; ++i)
	{
		if (levels[i].pentLandmark == landmark->GetEdict() && !strcasecmp(levels[i].mapName, mapName))
			return count;
	}
	levellist_t &record = levels[count];
	CopyName(record.mapName, mapName);
	CopyName(record.landmarkName, landmarkName);
	record.pentLandmark = landmark->GetEdict();
	record.vecLandmarkOrigin = landmark->CurrentAbsOrigin();
	return count + 1;
}

int CChangeLevel::CollectAdjacentMaps(levellist_t *levels, int maximum)
{
	int count = 0;
	const char *currentMap = gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "";
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "trigger_changelevel"); entity && count < maximum;
		 entity = gEntList.FindEntityOfClass(entity, "trigger_changelevel"))
	{
		CChangeLevel *trigger = dynamic_cast<CChangeLevel *>(entity);
		if (!trigger)
			continue;
		CBaseEntity *landmark = LandmarkNamed(trigger->m_szLandmarkName);
		if (!landmark || !landmark->GetEdict())
			continue;
		// A trigger that leads back to the current map is no neighbour.
		if (!strcasecmp(trigger->m_szMapName, currentMap))
			continue;
		count = AddLevelRecord(levels, count, trigger->m_szMapName, trigger->m_szLandmarkName, landmark);
	}
	return count;
}

// Returns 0 for an entity that does not cross. The "don't save" capability overrides everything
// else; otherwise an entity may be moveable, global or both. A dormant entity does not count as
// global, though it may still cross as a moveable one.
int CChangeLevel::TransitionFlagsFor(CBaseEntity *entity)
{
	const bool dump = g_iDebuggingTransition == 2;
	if (dump)
		Msg("Trying %s (%s): ", entity->GetClassname(), CBaseEntity::GetDebugLabel(entity));
	const int caps = entity->GetCapabilityFlags();
	if (caps & FCAP_DONT_SAVE)
	{
		if (dump)
			Msg("IGNORED due to being marked \"Don't save\".\n");
		return 0;
	}
	int flags = (caps & FCAP_ACROSS_TRANSITION) ? FENTTABLE_MOVEABLE : 0;
	if (entity->m_iGlobalname && *entity->m_iGlobalname && !entity->IsDormant())
		flags |= FENTTABLE_GLOBAL;
	if (flags == 0 && dump)
		Msg("IGNORED, no across_transition flag & no globalname\n");
	return flags;
}

int CChangeLevel::AppendCrossingEntity(CBaseEntity **entities, int *flags, int count, CBaseEntity *entity,
	int entityFlags)
{
	entities[count] = entity;
	flags[count] = entityFlags;
	// At level 2 this ends the line that TransitionFlagsFor began with "Trying"; at the other
	// levels no such line was printed, so the entity is named here.
	if (g_iDebuggingTransition == 2)
		Msg("ADDED.\n");
	else if (g_iDebuggingTransition != 0)
		Msg("ADDED %s (%s) to transition.\n", entity->GetClassname(), CBaseEntity::GetDebugLabel(entity));
	if (g_iDebuggingTransition != 0)
		entity->m_debugOverlays |= OVERLAY_NAME_BIT | OVERLAY_BBOX_BIT;
	return count + 1;
}

int CChangeLevel::CollectCrossingEntities(CBaseEntity *landmark, const char *landmarkName, CBaseEntity **entities,
	int *flags, int maximum)
{
	const int debug = g_debug_transitions.GetInt();
	// CollectLevels comes here once per neighbouring map. Output is wanted only for the transition
	// being taken, so the level is set anew for each landmark.
	if (debug != 0 && landmark->TargetNameMatches(g_szNextLandmark))
	{
		landmark->m_debugOverlays |= OVERLAY_NAME_BIT | OVERLAY_BBOX_BIT | OVERLAY_PIVOT_BIT;
		g_iDebuggingTransition = debug;
	}
	else
	{
		g_iDebuggingTransition = 0;
	}

	// Judging the entities changes no name: the volumes are found once.
	const CTransitionVolumes volumes(landmarkName);
	int count = 0;
	// Only entities in the landmark's visible set are offered, so one outside it does not cross
	// even if it is inside a volume.
	for (CBaseEntity *entity = UTIL_NextEntityInVisibleSet(landmark, nullptr); entity;
		 entity = UTIL_NextEntityInVisibleSet(landmark, entity))
	{
		const int entityFlags = TransitionFlagsFor(entity);
		if (!entityFlags)
			continue;
		// When no volume exists the state is "not found", which passes: being in the visible set
		// is then enough.
		if (volumes.StateOf(entity) == TRANSITION_VOLUME_SCREENED_OUT)
		{
			if (g_iDebuggingTransition == 2)
				Msg("IGNORED, outside transition volume.\n");
			continue;
		}
		// Tested before writing, so the arrays can be filled exactly to the maximum. The entity
		// that does not fit and those after it are left out.
		if (count >= maximum)
		{
			Warning("Too many entities across a transition!\n");
			break;
		}
		count = AppendCrossingEntity(entities, flags, count, entity, entityFlags);
	}
	return count;
}

int CChangeLevel::CollectLevels(levellist_t *levels, int maximum)
{
	const int count = CollectAdjacentMaps(levels, maximum);
	CSaveRestoreBuffer *data = gpGlobals ? gpGlobals->m_pSaveData : nullptr;
	// Without a save in progress, or with an empty entity table, there is nothing to mark and only
	// the list of maps is wanted.
	if (!data || data->m_GameInfo.NumEntities() == 0)
		return count;
	CSave save(data);
	// The arrays are shared by all passes of the loop; each map overwrites them, so the flags are
	// handed to the save before the next pass.
	static CBaseEntity *entities[MAX_TRANSITION_ENTITIES];
	static int flags[MAX_TRANSITION_ENTITIES];
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity *landmark = EntityFromEdict(levels[i].pentLandmark);
		if (!landmark)
			continue;
		const int crossing =
			CollectCrossingEntities(landmark, levels[i].landmarkName, entities, flags, MAX_TRANSITION_ENTITIES);
		for (int j = 0; j < crossing; ++j)
		{
			const int index = save.EntityIndex(entities[j]);
			// The position in the list is the map's bit: an entity that can cross to the maps at 0
			// and 2 is marked with 1 in one pass and with 4 in another. A negative index means the
			// entity is not in the save table, and it is skipped.
			if (index >= 0)
				save.EntityFlagsSet(index, flags[j] | (1 << i));
		}
	}
	return count;
}

// ---------------------------------------------------------------------------
// trigger_transition
// ---------------------------------------------------------------------------

void CTriggerVolume::SpawnEntity()
{
	// The trigger bit is not set here, so this volume reports no touches of its own;
	// CTransitionVolumes tests entities against it on demand. It needs its model all the same, as
	// that is the shape they are tested against.
	CollisionProp()->SetSolidKind(SOLID_BSP);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	SetMoveKind(MOVETYPE_NONE);
	AssignModel(m_ModelName ? m_ModelName : "");
	if (showtriggers.GetInt() == 0)
		AddEffectFlags(EF_NODRAW);
}
