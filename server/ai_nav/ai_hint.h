// Hints: places in a map that mean something to NPCs (a window, a cover
// spot, a point to wait at). Hint entities ("ai_hint") come from node
// entities with hint data, "info_hint" entities and "ai_drop_hint"; the
// static hint directory files them by type and finds them by criteria
// (types, group, zones, visibility, distance); an NPC locks a hint while it
// uses it and releases it with a reuse delay.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "tier1/utlvector.h"

class CAI_BaseNPC;

// Hint types (the names are HintTypeName's).
enum Hint_e
{
	HINT_NONE = 0,
	HINT_WORLD_WINDOW = 2,
	HINT_WORLD_WORK_POSITION = 12,
	HINT_WORLD_VISUALLY_INTERESTING = 13,
	HINT_JUMP_OVERRIDE = 901,
	HINT_ROUTE_NODE = 904,
};

// Search flags.
#define HINTSEARCH_VISIBLE 0x1
#define HINTSEARCH_NEAREST 0x2
#define HINTSEARCH_RANDOM 0x4
#define HINTSEARCH_CLEAR 0x8
#define HINTSEARCH_USE_GROUP 0x10
#define HINTSEARCH_VISIBLE_TO_PLAYER 0x20
#define HINTSEARCH_NOT_VISIBLE_TO_PLAYER 0x40
#define HINTSEARCH_REPORT 0x80
#define HINTSEARCH_IN_VIEWCONE 0x100
#define HINTSEARCH_IN_AIMCONE 0x200
#define HINTSEARCH_NPC_IN_FOV 0x400

// What a node or hint entity's map keys say about its hint.
struct HintNodeData
{
	string_t strEntityName;
	Vector vecPosition;
	short nHintType;
	int nNodeID;
	string_t strGroup;
	int iDisabled;
	string_t iszActivityName;
	int nTargetWCNodeID;
	int fIgnoreFacing;
	int minState;
	int maxState;
	int nWCNodeID;
};

// What a hint search asks for.
class HintSearchCriteria
{
public:
	struct Zone
	{
		Vector center;
		float radiusSqr;
	};

	void SetSingleType(int type)
	{
		m_iFirstHintType = type;
		m_iLastHintType = 0;
		m_HintTypes.RemoveAll();
	}
	// A backwards range is swapped (with a message).
	void SetTypeRange(int first, int last);
	void AddType(int type) { m_HintTypes.AddToTail(type); }
	bool TypeMatches(int type) const;
	void SetFlag(int flag) { m_iFlags |= flag; }
	void ClearFlag(int flag) { m_iFlags &= ~flag; }
	bool HasFlag(int flag) const { return (m_iFlags & flag) != 0; }
	void SetGroup(string_t group) { m_strGroup = group; }
	void AddIncludeZone(const Vector &center, float radius) { m_zoneInclude.AddToTail({center, radius * radius}); }
	void AddExcludeZone(const Vector &center, float radius) { m_zoneExclude.AddToTail({center, radius * radius}); }
	static bool AnyZoneContains(const CUtlVector<Zone> &zones, const Vector &point);

	CUtlVector<int> m_HintTypes;
	int m_iFlags = 0;
	int m_iFirstHintType = 0;
	int m_iLastHintType = 0;
	string_t m_strGroup = nullptr;
	CUtlVector<Zone> m_zoneInclude;
	CUtlVector<Zone> m_zoneExclude;
};

class CAI_Hint : public CServerOnlyEntity
{
public:
	typedef CServerOnlyEntity BaseClass;
	DECLARE_DATADESC();

	CAI_Hint();
	~CAI_Hint() override;
	const char *GetDeclaredClassName() override { return "CAI_Hint"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	// Never across a level transition.
	int GetCapabilityFlags() override;
	// Enabled "World: Visually Interesting" hints are seen.
	bool CanBeViewed() override;
	// After the entity's lines: the type, the time left on its lock and
	// whether it is disabled.
	int DrawDebugText() override;
	// A restored hint finds its node again by editor id and stands there.
	void AfterRestore() override;

	int HintType() const { return m_NodeData.nHintType; }
	// The activity or sequence name NPCs play here; null for none.
	const char *HintActivityName() const { return m_NodeData.iszActivityName; }
	string_t HintGroup() const { return m_NodeData.strGroup; }
	int NodeId() const { return m_NodeData.nNodeID; }
	int TargetNodeId() const { return m_nTargetNodeID; }
	bool IsDisabled() const { return m_NodeData.iDisabled != 0; }

	// Takes the hint for the NPC; false while another live entity holds it.
	bool AcquireLock(CBaseEntity *npc);
	// Gives it up; the hint is unusable for the delay.
	void ReleaseLock(float delay);
	bool IsLockedOrDisabled() const;
	bool IsHeldBy(CBaseEntity *npc) const;
	void DisableFor(float delay);
	void EnableThink();
	// Where an NPC stands at the hint: its node's position for the NPC's
	// (or the given) hull, else the hint's origin.
	Vector PositionFor(CAI_BaseNPC *npc);
	Vector PositionFor(int hull);
	float FacingYaw();
	Vector FacingDirection();
	// Whether the NPC stands within the hint's field of view.
	bool NpcInFieldOfView(CBaseEntity *npc);
	void FireStartedUsing(CBaseEntity *npc);
	void FireStoppedUsing(CBaseEntity *npc);
	void ChangeHintType(int type, bool force = false);
	void ResolveTargetNode();
	// Whether the hint suits the criteria (for the NPC, or none); with
	// HINTSEARCH_NEAREST the nearest distance so far is kept in *nearest.
	bool MatchesCriteria(CAI_BaseNPC *npc, const HintSearchCriteria &criteria, const Vector &position,
		float *nearest, bool ignoreLock = false, bool ignoreType = false);

	void InputEnableHint(inputdata_t &data);
	void InputDisableHint(inputdata_t &data);

	HintNodeData m_NodeData;
	int m_nTargetNodeID = -1;
	CHandle<CBaseEntity> m_hHintOwner;
	float m_flNextUseTime = 0.0f;
	CBaseEntityOutput m_OnNPCStartedUsing;
	CBaseEntityOutput m_OnNPCStoppedUsing;
	float m_nodeFOV = 360.0f;
	Vector m_vecForward{1.0f, 0.0f, 0.0f};

private:
	bool Refuse(const HintSearchCriteria &criteria, const char *reason);
};

class CAI_HintDirectory
{
public:
	// Makes and spawns an "ai_hint" from the data (with the map data, the
	// entity first parses those keys); none when it cannot be made.
	static CAI_Hint *CreateHint(const HintNodeData &data, const char *mapData = nullptr);
	static void AddHint(CAI_Hint *hint);
	static void RemoveHint(CAI_Hint *hint);
	static const CUtlVector<CAI_Hint *> &AllHints() { return s_AllHints; }

	static CAI_Hint *FindHint(CAI_BaseNPC *npc, const Vector &position, const HintSearchCriteria &criteria);
	// One type with the flags within the distance of the position (the
	// NPC's origin when none); a random one with HINTSEARCH_RANDOM.
	static CAI_Hint *FindHint(CAI_BaseNPC *npc, int hintType, int flags, float maxDistance,
		const Vector *position = nullptr);
	static int CollectMatchingHints(CAI_BaseNPC *npc, const Vector &position, const HintSearchCriteria &criteria,
		CUtlVector<CAI_Hint *> *list);
	static CAI_Hint *FindRandomHint(CAI_BaseNPC *npc, const Vector &position, const HintSearchCriteria &criteria);
	// The flags of a text, lower-cased first: 0 for an empty text or one
	// that contains "none"; else 0x1 for "visible", 0x2 for "nearest", 0x4
	// for "random" (dropped, with the developer message
	// "HINTFLAGS:%s, inconsistent, the nearest node is never a random hint
	// node, treating as nearest request!\n", when "nearest" is there too).
	static int HintFlagsFromText(const char *text);
	static const char *TypeName(int type);
	// The type table's rows in order (for "ai_drop_hint").
	static int TypeCount();
	static int TypeAt(int index);
	static void DumpHints();
	static void DrawHintOverlays(float duration);
	static void ClearRecent();

private:
	static void PushRecent(CAI_Hint *hint);

	static CUtlVector<CAI_Hint *> s_AllHints;
	static CAI_Hint *s_pRecent[8];
	static int s_iRecent;
};
