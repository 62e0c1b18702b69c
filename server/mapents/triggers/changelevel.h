// Level changes: trigger_changelevel names the next map ("map") and the
// landmark both maps share ("landmark", an info_landmark); touching it (or
// "ChangeLevel") asks the engine to change the level at that landmark.
// trigger_transition volumes, named after a landmark, limit which entities
// near it cross. When the engine saves for a transition, CollectLevels lists
// the adjacent levels (at most 16) and marks each crossing entity's record
// in the save data with the levels it crosses to.
//
// Under deathmatch rules (the game's) a level change does nothing at all.
// Names longer than 31 characters are cut, with a warning. With
// "g_debug_transitions" 2 a change is only a dry run that prints how each
// entity near the landmark is judged ("Trying %s (%s): ...").
#pragma once

#include "game/saverestoretypes.h"
#include "server/core/entity/pointentity.h"
#include "server/mapents/triggers/basetrigger.h"
#include "tier1/utlvector.h"

// trigger_changelevel spawn flags.
#define SF_CHANGELEVEL_NOTOUCH 0x0002
#define SF_CHANGELEVEL_CHAPTER 0x0004

// Capability bits that decide crossing.
#define FCAP_FORCE_TRANSITION 0x00000004
#define FCAP_NOTIFY_ON_TRANSITION 0x00000008

// Entity-table flag: the entity moves across.
#define FENTTABLE_MOVEABLE 0x20000000

// Names of maps and landmarks: at most 31 characters and the terminator.
#define CHANGELEVEL_NAME_SIZE 32
// Crossing entities one adjacent level takes at most.
#define MAX_TRANSITION_ENTITIES 512

// TransitionVolumeState answers.
enum
{
	TRANSITION_VOLUME_SCREENED_OUT = 0,
	TRANSITION_VOLUME_NOT_FOUND = 1,
	TRANSITION_VOLUME_PASSED = 2,
};

extern ConVar g_debug_transitions;

// The trigger_transition volumes named after one landmark, in list order:
// found once for a walk that tests many entities against them. Entities
// made, renamed or removed after it was made are not seen.
class CTransitionVolumes
{
public:
	explicit CTransitionVolumes(const char *landmarkName);
	// CChangeLevel::TransitionVolumeState of the entity against these volumes.
	int StateOf(CBaseEntity *entity) const;

private:
	CUtlVector<CBaseEntity *> m_Volumes;
};

class CChangeLevel : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CChangeLevel"; }
	// "map" and "landmark", cut to 31 characters with a warning.
	bool ApplyKeyValue(const char *key, const char *value) override;
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;

	void TouchChangeLevel(CBaseEntity *other);
	void InputChangeLevel(inputdata_t &data);
	void CommitChange(CBaseEntity *activator);
	void WarnActiveLeaders();
	void NotifyTransitionStatus();
	bool EntityInTransition(CBaseEntity *entity);

	static CBaseEntity *LandmarkNamed(const char *name);
	static int TransitionVolumeState(CBaseEntity *entity, const char *landmarkName);
	static bool EntityInsideVolume(CBaseEntity *volume, CBaseEntity *entity);
	static int CollectAdjacentMaps(levellist_t *levels, int maximum);
	static int AddLevelRecord(levellist_t *levels, int count, const char *mapName, const char *landmarkName,
		CBaseEntity *landmark);
	static int CollectCrossingEntities(CBaseEntity *landmark, const char *landmarkName, CBaseEntity **entities,
		int *flags, int maximum);
	static int TransitionFlagsFor(CBaseEntity *entity);
	static int AppendCrossingEntity(CBaseEntity **entities, int *flags, int count, CBaseEntity *entity,
		int entityFlags);
	// Fills the save data's level list and marks its entity table; the
	// number of adjacent levels.
	static int CollectLevels(levellist_t *levels, int maximum);

	char m_szMapName[CHANGELEVEL_NAME_SIZE] = {};
	char m_szLandmarkName[CHANGELEVEL_NAME_SIZE] = {};
	CBaseEntityOutput m_OnChangeLevel;
	// A change was started on this map (not saved).
	bool m_bTouched = false;
};

// trigger_transition: a volume found by name and tested geometrically;
// nothing ever touches it.
class CTriggerVolume : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	const char *GetDeclaredClassName() override { return "CTriggerVolume"; }
	void SpawnEntity() override;
};

// The last committed next map and landmark.
const char *NextLevelMapName();
const char *NextLevelLandmarkName();
