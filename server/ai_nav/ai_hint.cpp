/*
 * Keeps the level's AI hints: typed points with a facing that an NPC can search for, lock and use.
 * Each hint files itself in the directory when constructed, in a list of all hints and in an array
 * for its type, and leaves both when destroyed, so a type change must refile it. A search picks
 * the arrays to scan, or tries the recent finds first, and lets every candidate judge itself in
 * MatchesCriteria. Finding a hint does not reserve it: the caller takes it with AcquireLock and
 * gives it back with ReleaseLock, which can start a delay. Hints tied to a graph node take
 * position and yaw from that node, and the link is rebuilt after a restore. The console commands
 * at the end list hints and drop new ones.
 */
#include "server/ai_nav/ai_hint.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/core/gamestringpool.h"
#include "tier1/matrix3x4.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(ai_hint, CAI_Hint);

// The node data is saved member by member. m_nTargetNodeID is not listed, because AfterRestore
// resolves it again from the saved editor id. EnableThink is listed so that a pending think set by
// DisableFor can be saved by name and still end the disabling after a load.
BEGIN_DATADESC(CAI_Hint)
	DEFINE_FIELD(m_NodeData.strEntityName, FIELD_STRING),
	DEFINE_FIELD(m_NodeData.vecPosition, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_NodeData.nHintType, FIELD_SHORT),
	DEFINE_FIELD(m_NodeData.nNodeID, FIELD_INTEGER),
	DEFINE_FIELD(m_NodeData.strGroup, FIELD_STRING),
	DEFINE_FIELD(m_NodeData.iDisabled, FIELD_INTEGER),
	DEFINE_FIELD(m_NodeData.iszActivityName, FIELD_STRING),
	DEFINE_FIELD(m_NodeData.nTargetWCNodeID, FIELD_INTEGER),
	DEFINE_FIELD(m_NodeData.fIgnoreFacing, FIELD_INTEGER),
	DEFINE_FIELD(m_NodeData.minState, FIELD_INTEGER),
	DEFINE_FIELD(m_NodeData.maxState, FIELD_INTEGER),
	DEFINE_FIELD(m_NodeData.nWCNodeID, FIELD_INTEGER),
	DEFINE_FIELD(m_hHintOwner, FIELD_EHANDLE),
	DEFINE_FIELD(m_flNextUseTime, FIELD_TIME),
	DEFINE_FIELD(m_vecForward, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_nodeFOV, FIELD_FLOAT, "nodeFOV"),
	DEFINE_FUNCTION(EnableThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "EnableHint", InputEnableHint),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisableHint", InputDisableHint),
	DEFINE_OUTPUT(m_OnNPCStartedUsing, "OnNPCStartedUsing"),
	DEFINE_OUTPUT(m_OnNPCStoppedUsing, "OnNPCStoppedUsing"),
END_DATADESC()

namespace
{
struct HintTypeRow
{
	int type;
	const char *name;
};
// Names for display only: a type without a row can still be filed and searched. The row order is
// the order in which ai_drop_hint prints the valid types.
const HintTypeRow kHintTypes[] = {{0, "None"}, {2, "World: Window"}, {12, "Act Busy"},
	{13, "World: Visually Interesting"}, {14, "World: Visually Interesting (Don't Aim)"},
	{15, "World: Inhibit Daruduv Mines"}, {16, "World: Visually Interesting (Stealth)"},
	{100, "Tactical: Cover Medium"}, {101, "Tactical: Cover Low"}, {102, "Tactical: Spawn"},
	{103, "Tactical: Pinch"}, {105, "Tactical: Enemy Disadvantage"}, {400, "Veduvud: Burrow Point"},
	{401, "Veduvud: Thumper Flee Point"}, {700, "Crow: Flyto Point"}, {900, "Follow: Wait Point"},
	{901, "Jump Override"}, {902, "Squad Transition Point"}, {903, "Act Busy: Exit Point"}, {904, "Rodidud"},
	{950, "Ally MoveAway Point"}, {1000, "RA1: World: Machinery"}, {1001, "RA1: World: Blinking Light"},
	{1002, "RA1: World: Human Blood"}, {1003, "RA1: World: Alien Blood"}, {1100, "RO Zero: Hostage Escape"}};

// The hints filed by type, each array in order of filing.
std::map<int, std::vector<CAI_Hint *>> &HintsByType()
{
	// A static inside the function is built on first use, so a hint constructed early still finds
	// it ready. Map entries do not move when other types are added, which lets FindHint hold
	// pointers to the arrays.
	static std::map<int, std::vector<CAI_Hint *>> s_ByType;
	return s_ByType;
}

// The type must be the one the hint was filed under, not a new one. A hint that is not in that
// array is left alone. An emptied array stays in the map, so a later search may find the type and
// scan nothing.
void Unfile(CAI_Hint *hint, int type)
{
	auto found = HintsByType().find(type);
	if (found == HintsByType().end())
		return;
	std::vector<CAI_Hint *> &list = found->second;
	for (size_t i = 0; i < list.size(); ++i)
	{
		if (list[i] == hint)
		{
			// Erasing in place keeps the filing order of the others, and that order decides which
			// hint a first-match search returns.
			list.erase(list.begin() + static_cast<long>(i));
			return;
		}
	}
}

} // namespace

CUtlVector<CAI_Hint *> CAI_HintDirectory::s_AllHints;
// A ring of the last hints found. s_iRecent is the slot of the newest one, and empty slots are
// null.
CAI_Hint *CAI_HintDirectory::s_pRecent[8] = {};
int CAI_HintDirectory::s_iRecent = 0;

// ---------------------------------------------------------------------------
// Criteria.

void HintSearchCriteria::SetTypeRange(int first, int last)
{
	// Reversed bounds are swapped, so (103, 100) is stored as 100 to 103. Explicit types added
	// earlier are dropped: the range replaces them.
	if (last < first)
	{
		DevMsg(2, "Hint Type Range is backwards - Fixing up.\n");
		const int swap = first;
		first = last;
		last = swap;
	}
	m_iFirstHintType = first;
	m_iLastHintType = last;
	m_HintTypes.RemoveAll();
}

// A listed type matches first; otherwise the range decides. A first type of -1 means no range, so
// criteria with neither list nor range match nothing. A last type of 0 means a single type: first
// 100 with last 0 accepts 100 alone, while 100 with 103 accepts 100 through 103.
bool HintSearchCriteria::TypeMatches(int type) const
{
	for (int i = 0; i < m_HintTypes.Count(); ++i)
	{
		if (m_HintTypes[i] == type)
			return true;
	}
	if (m_iFirstHintType == -1)
		return false;
	if (m_iLastHintType == 0)
		return type == m_iFirstHintType;
	return type >= m_iFirstHintType && type <= m_iLastHintType;
}

bool HintSearchCriteria::AnyZoneContains(const CUtlVector<Zone> &zones, const Vector &point)
{
	for (int i = 0; i < zones.Count(); ++i)
	{
		const Vector delta = point - zones[i].center;
		// Squared lengths spare a root. The border is outside: with radiusSqr 10000, a point 99
		// units away is in and one exactly 100 away is not.
		if (DotProduct(delta, delta) < zones[i].radiusSqr)
			return true;
	}
	return false;
}

// ---------------------------------------------------------------------------
// The hint entity.

CAI_Hint::CAI_Hint()
{
	// Zeroing gives type 0, enabled, with null strings. Node ids need -1 instead, since 0 is a
	// valid node index here. AddHint comes last because it reads the type to choose the array.
	memset(&m_NodeData, 0, sizeof(m_NodeData));
	m_NodeData.nNodeID = -1;
	m_NodeData.nTargetWCNodeID = -1;
	CAI_HintDirectory::AddHint(this);
}

CAI_Hint::~CAI_Hint()
{
	CAI_HintDirectory::RemoveHint(this);
}

void CAI_Hint::SpawnEntity()
{
	// The forward vector is taken once, here. Turning the entity later changes FacingDirection for
	// a hint without a node, but not the field of view test.
	GetDirectionVectors(&m_vecForward, nullptr, nullptr);
	// From here on m_nodeFOV holds the cosine of half the angle, not degrees: 180 becomes about 0
	// (the front half) and 90 becomes about 0.707. 360 is kept as it is, as the mark for no limit
	// that NpcInFieldOfView looks for. A second pass would convert a cosine as if it were degrees.
	if (m_nodeFOV != 360.0f)
		m_nodeFOV = std::cos(m_nodeFOV * 0.5f * 0.017453292f);
	CollisionProp()->SetSolidKind(SOLID_NONE);
}

void CAI_Hint::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// Forced, because the type equals itself and the call would otherwise return without filing
	// the hint.
	ChangeHintType(HintType(), true);
}

int CAI_Hint::GetCapabilityFlags()
{
	// Clearing this bit keeps the hint from being carried along into the next level.
	return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
}

bool CAI_Hint::CanBeViewed()
{
	return HintType() == HINT_WORLD_VISUALLY_INTERESTING && !IsDisabled();
}

int CAI_Hint::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	char text[128];
	V_FormatToBuffer(text, sizeof(text), "%s (%i)", CAI_HintDirectory::TypeName(HintType()), HintType());
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	// A use time already past shows as 0 rather than as a negative delay.
	const float delay = m_flNextUseTime > Now() ? m_flNextUseTime - Now() : 0.0f;
	V_FormatToBuffer(text, sizeof(text), "delay %f", delay);
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	if (IsDisabled())
		DrawOverlayText(line++, "DISABLED", 0.0f, 255, 255, 255, 255);
	return line;
}

void CAI_Hint::AfterRestore()
{
	BaseClass::AfterRestore();
	CAI_GraphEditTools *editOps = g_pNetworkManager ? g_pNetworkManager->GetEditOps() : nullptr;
	// The saved graph index is replaced: it is looked up again from the editor id, which does not
	// depend on how the graph numbers its nodes. Without edit tools it becomes -1 and the hint
	// stands on its own.
	m_NodeData.nNodeID = editOps ? editOps->GetNodeIdFromWCId(m_NodeData.nWCNodeID) : -1;
	ResolveTargetNode();
	CAI_GraphNode *node =
		g_pLevelNetwork && m_NodeData.nNodeID >= 0 ? g_pLevelNetwork->GetNode(m_NodeData.nNodeID, false) : nullptr;
	if (node)
	{
		// The node's position wins over the saved one, and the node is told about its hint again,
		// so both sides of the link agree after a load.
		m_NodeData.vecPosition = node->GetOrigin();
		TeleportTo(&m_NodeData.vecPosition, nullptr, nullptr);
		node->SetHint(this);
	}
	else if (m_NodeData.nWCNodeID > 0)
	{
		DevMsg("Warning: AI hint has incorrect or no AI node\n");
	}
}

// The present owner may lock again. Neither the disabled state nor the reuse delay is looked at,
// so a caller that cares must ask IsLockedOrDisabled first.
bool CAI_Hint::AcquireLock(CBaseEntity *npc)
{
	CBaseEntity *owner = m_hHintOwner.Get();
	if (owner && owner != npc)
		return false;
	m_hHintOwner = npc;
	return true;
}

// The holder is not checked, so only the NPC that has the lock should call this. Released at time
// 10 with a delay of 5, the hint counts as locked until 15; with a delay of 0 it is free at once.
void CAI_Hint::ReleaseLock(float delay)
{
	m_hHintOwner = nullptr;
	m_flNextUseTime = Now() + delay;
}

bool CAI_Hint::IsLockedOrDisabled() const
{
	return IsDisabled() || Now() < m_flNextUseTime || m_hHintOwner.IsValid();
}

// With a null NPC the question becomes whether nobody holds the hint.
bool CAI_Hint::IsHeldBy(CBaseEntity *npc) const
{
	return npc ? m_hHintOwner.Get() == npc : !m_hHintOwner.IsValid();
}

void CAI_Hint::DisableFor(float delay)
{
	m_NodeData.iDisabled = 1;
	// The think switches the hint on again when the delay ends, then clears itself in EnableThink.
	SetThinkContext(static_cast<BASEPTR>(&CAI_Hint::EnableThink), Now() + delay, nullptr);
}

void CAI_Hint::EnableThink()
{
	m_NodeData.iDisabled = 0;
	SetThinkContext(nullptr, -1.0f, nullptr);
}

Vector CAI_Hint::PositionFor(CAI_BaseNPC *npc)
{
	return PositionFor(npc ? npc->GetHullType() : 0);
}

// A node gives a position fitted to the hull, which can differ from the entity's origin. Without a
// node, or before the network exists, the origin serves for every hull.
Vector CAI_Hint::PositionFor(int hull)
{
	CAI_GraphNode *node = g_pLevelNetwork && NodeId() >= 0 ? g_pLevelNetwork->GetNode(NodeId(), false) : nullptr;
	return node ? node->PositionForHull(hull) : CurrentAbsOrigin();
}

float CAI_Hint::FacingYaw()
{
	CAI_GraphNode *node = g_pLevelNetwork && NodeId() >= 0 ? g_pLevelNetwork->GetNode(NodeId(), false) : nullptr;
	return node ? node->GetYaw() : CurrentAbsAngles().y;
}

Vector CAI_Hint::FacingDirection()
{
	const float yaw = FacingYaw() * 0.017453292f;
	// A flat unit vector; pitch plays no part. A yaw of 90 degrees gives about (0, 1, 0).
	return Vector(std::cos(yaw), std::sin(yaw), 0.0f);
}

bool CAI_Hint::NpcInFieldOfView(CBaseEntity *npc)
{
	if (m_nodeFOV == 360.0f)
		return true;
	Vector toNpc = npc->CurrentAbsOrigin() - CurrentAbsOrigin();
	VectorNormalize(toNpc);
	// Both vectors have unit length, so the product is the cosine of the angle between them, and a
	// larger cosine means nearer the centre. With a stored 0.707 the NPC must be within 45 degrees
	// of forward. Height counts, as the direction is not flattened.
	return DotProduct(toNpc, m_vecForward) > m_nodeFOV;
}

void CAI_Hint::FireStartedUsing(CBaseEntity *npc)
{
	m_OnNPCStartedUsing.FireWithoutValue(npc, this);
}

void CAI_Hint::FireStoppedUsing(CBaseEntity *npc)
{
	m_OnNPCStoppedUsing.FireWithoutValue(npc, this);
}

void CAI_Hint::ChangeHintType(int type, bool force)
{
	if (!force && type == HintType())
		return;
	// Unfiling needs the old type, so it comes before the assignment. The hint goes to the end of
	// the new array; when forced with its own type it moves to the end instead of being listed
	// twice.
	Unfile(this, HintType());
	m_NodeData.nHintType = static_cast<short>(type);
	HintsByType()[type].push_back(this);
}

void CAI_Hint::ResolveTargetNode()
{
	// Stays -1 when the hint names no target or the edit tools are not there.
	m_nTargetNodeID = -1;
	if (m_NodeData.nTargetWCNodeID != -1 && g_pNetworkManager && g_pNetworkManager->GetEditOps())
		m_nTargetNodeID = g_pNetworkManager->GetEditOps()->GetNodeIdFromWCId(m_NodeData.nTargetWCNodeID);
}

void CAI_Hint::InputEnableHint(inputdata_t &)
{
	m_NodeData.iDisabled = 0;
}

void CAI_Hint::InputDisableHint(inputdata_t &)
{
	m_NodeData.iDisabled = 1;
}

// Returns false in every case, so a failed test can return it directly. With the report flag the
// reason is drawn at the hint for 60 seconds.
bool CAI_Hint::Refuse(const HintSearchCriteria &criteria, const char *reason)
{
	if (criteria.HasFlag(HINTSEARCH_REPORT) && reason)
		DebugDraw::Text(CurrentAbsOrigin(), reason, false, 60.0f);
	return false;
}

// Tests run in order and the first failure ends the check, with the plain comparisons ahead of the
// traces. Without an NPC, the state, acceptance, view and clearance tests are skipped, while the
// group, zone and player tests still apply. A null nearest switches off the distance test.
bool CAI_Hint::MatchesCriteria(CAI_BaseNPC *npc, const HintSearchCriteria &criteria, const Vector &position,
	float *nearest, bool ignoreLock, bool ignoreType)
{
	if (!ignoreLock && IsLockedOrDisabled())
		return Refuse(criteria, "Node is locked.");
	// A wrong type is refused without a reason, so reports show only hints of the wanted types.
	if (!ignoreType && !criteria.TypeMatches(HintType()))
		return false;
	// Limits that span 1 to 3 let an NPC in any state through, even one whose state lies outside
	// those numbers.
	const bool everyState = m_NodeData.minState <= 1 && m_NodeData.maxState >= 3;
	if (!everyState && npc && (npc->m_NPCState < m_NodeData.minState || npc->m_NPCState > m_NodeData.maxState))
		return Refuse(criteria, "NPC not in correct state.");
	if (criteria.m_strGroup && criteria.m_strGroup[0] &&
		(!HintGroup() || V_Compare(HintGroup(), criteria.m_strGroup) != 0))
		return Refuse(criteria, "Doesn't match NPC hint group.");
	const Vector origin = CurrentAbsOrigin();
	if (criteria.m_zoneInclude.Count() > 0 && !HintSearchCriteria::AnyZoneContains(criteria.m_zoneInclude, origin))
		return Refuse(criteria, "Not inside include zones.");
	if (criteria.m_zoneExclude.Count() > 0 && HintSearchCriteria::AnyZoneContains(criteria.m_zoneExclude, origin))
		return Refuse(criteria, "Inside exclude zones.");
	if (npc)
	{
		if (!npc->AcceptsHint(this))
			return Refuse(criteria, "NPC doesn't know how to handle that type.");
		if (criteria.HasFlag(HINTSEARCH_NPC_IN_FOV) && !NpcInFieldOfView(npc))
			return Refuse(criteria, "NPC Not in hint's FOV");
		if (criteria.HasFlag(HINTSEARCH_IN_AIMCONE) && !npc->PointInAimCone(origin))
			return Refuse(criteria, "Hint isn't in NPC's aimcone");
		if (criteria.HasFlag(HINTSEARCH_IN_VIEWCONE) && !npc->EntityInViewCone(this))
			return Refuse(criteria, "Hint isn't in NPC's viewcone");
		if (criteria.HasFlag(HINTSEARCH_VISIBLE))
		{
			if (NodeId() < 0)
			{
				if (!npc->CanSeeEntity(this, 0x4081, nullptr))
					return Refuse(criteria, "Hint isn't visible to NPC.");
			}
			else
			{
				// For a hint on a node, the trace ends where this NPC's eyes would be if it stood
				// there, not at the hint's origin.
				CTraceResult trace;
				UTIL_TraceLineIgnore(npc->GetEyePoint(), PositionFor(npc) + npc->GetEyeOffset(), 0x2400B, npc, 0,
					&trace);
				if (trace.m_flFraction < 1.0f)
					return Refuse(criteria, "Node isn't visible to NPC.");
			}
		}
		if (criteria.HasFlag(HINTSEARCH_CLEAR))
		{
			CTraceResult trace;
			// Start and end are the same point, so this asks whether the NPC's box fits at the
			// hint, not whether the way there is open. The NPC itself is ignored, as it may
			// already stand there.
			UTIL_TraceHullIgnore(origin, origin, npc->CollisionProp()->BoxMins(), npc->CollisionProp()->BoxMaxs(),
				0x200400B, npc, 0, &trace);
			if (trace.m_bStartSolid || trace.m_flFraction < 1.0f)
				return Refuse(criteria, "Node isn't clear.");
		}
	}
	if (criteria.HasFlag(HINTSEARCH_NEAREST) && nearest)
	{
		const float distance = (origin - position).Length();
		if (distance > *nearest)
			return Refuse(criteria, "Not the nearest node.");
		*nearest = distance;
	}
	if (criteria.HasFlag(HINTSEARCH_VISIBLE_TO_PLAYER) || criteria.HasFlag(HINTSEARCH_NOT_VISIBLE_TO_PLAYER))
	{
		// One player who sees the hint is enough and ends the loop. With both player flags set no
		// hint can pass, as either outcome is refused.
		bool seen = false;
		for (int i = 1; gpGlobals && i <= gpGlobals->m_nMaxClients && !seen; ++i)
		{
			CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i));
			if (!player)
				continue;
			Vector forward;
			AnglesToForward(player->GetEyeOrientation(), forward);
			const Vector eye = player->GetEyePoint();
			Vector toHint = origin - eye;
			VectorNormalize(toHint);
			// Only hints behind the player's view plane are dropped, so anything in the front half
			// counts as in view, even beyond the screen's edge. This also saves a trace.
			if (DotProduct(forward, toHint) <= 0.0f)
				continue;
			CTraceResult trace;
			UTIL_TraceLineIgnore(eye, origin, 0x400B, player, 0, &trace);
			seen = trace.m_flFraction >= 1.0f;
		}
		if (seen && criteria.HasFlag(HINTSEARCH_NOT_VISIBLE_TO_PLAYER))
			return Refuse(criteria, "Node is visible to player.");
		if (!seen && criteria.HasFlag(HINTSEARCH_VISIBLE_TO_PLAYER))
			return Refuse(criteria, "Node isn't visible to player.");
	}
	return true;
}

// ---------------------------------------------------------------------------
// The directory.

void CAI_HintDirectory::AddHint(CAI_Hint *hint)
{
	s_AllHints.AddToTail(hint);
	HintsByType()[hint->HintType()].push_back(hint);
}

void CAI_HintDirectory::RemoveHint(CAI_Hint *hint)
{
	s_AllHints.FindAndRemove(hint);
	Unfile(hint, hint->HintType());
	for (CAI_Hint *&recent : s_pRecent)
	{
		if (recent == hint)
		{
			// One match empties the whole ring, so no slot keeps a pointer to a destroyed hint.
			ClearRecent();
			break;
		}
	}
}

void CAI_HintDirectory::ClearRecent()
{
	for (CAI_Hint *&recent : s_pRecent)
		recent = nullptr;
	s_iRecent = 0;
}

void CAI_HintDirectory::PushRecent(CAI_Hint *hint)
{
	// Steps first, then writes, so s_iRecent stays on the newest entry. Slot 7 is followed by slot
	// 0, which overwrites the oldest.
	s_iRecent = (s_iRecent + 1) % 8;
	s_pRecent[s_iRecent] = hint;
}

CAI_Hint *CAI_HintDirectory::CreateHint(const HintNodeData &data, const char *mapData)
{
	// FindHint tries recent hints before the arrays, so an old find could keep a new hint from
	// being chosen; emptying the ring rules that out.
	ClearRecent();
	CAI_Hint *hint = dynamic_cast<CAI_Hint *>(CreateEntityByName("ai_hint"));
	if (!hint)
		return nullptr;
	if (mapData)
	{
		CEntityMapData keys(mapData);
		hint->ParseEntityKeys(&keys);
		hint->m_iClassname = MakePooledString("ai_hint");
	}
	// Name, position and node data from the caller override what the map keys set. Keys outside
	// the node data, such as nodeFOV, keep their parsed value.
	hint->m_iName = data.strEntityName;
	hint->SetAbsoluteOrigin(data.vecPosition);
	const int oldType = hint->HintType();
	hint->m_NodeData = data;
	// The copy above has already changed the type, so ChangeHintType would look in the wrong
	// array; the type remembered before the copy is used instead. Spawning comes last because
	// SpawnEntity reads the parsed angles and field of view.
	Unfile(hint, oldType);
	HintsByType()[hint->HintType()].push_back(hint);
	RunEntitySpawn(hint);
	return hint;
}

CAI_Hint *CAI_HintDirectory::FindHint(CAI_BaseNPC *npc, const Vector &position, const HintSearchCriteria &criteria)
{
	std::vector<const std::vector<CAI_Hint *> *> arrays;
	std::vector<CAI_Hint *> all;
	bool ignoreType = false;
	if (criteria.m_HintTypes.Count() == 0 && criteria.m_iFirstHintType != -1 && criteria.m_iLastHintType == 0)
	{
		// Only this type's array is scanned, so the type test can be skipped. A type under which
		// nothing was ever filed ends the search below with null, before the recent hints are
		// tried.
		auto found = HintsByType().find(criteria.m_iFirstHintType);
		if (found != HintsByType().end())
			arrays.push_back(&found->second);
		ignoreType = true;
	}
	else if (criteria.m_HintTypes.Count() == 0)
	{
		// A range, or no type at all, goes through all hints and leaves the choice to TypeMatches.
		// The copy gives the scan below the same container as the type arrays.
		all.assign(s_AllHints.Base(), s_AllHints.Base() + s_AllHints.Count());
		arrays.push_back(&all);
	}
	else
	{
		for (int i = 0; i < criteria.m_HintTypes.Count(); ++i)
		{
			auto found = HintsByType().find(criteria.m_HintTypes[i]);
			if (found != HintsByType().end())
				arrays.push_back(&found->second);
		}
		ignoreType = true;
	}
	if (arrays.empty())
		return nullptr;

	const bool nearestSearch = criteria.HasFlag(HINTSEARCH_NEAREST);
	if (!nearestSearch)
	{
		// The first match is returned, starting at the newest and going on from the oldest: with
		// s_iRecent at 3 the slots are 3 to 7, then 0 to 2. A nearest search must skip this, as no
		// distances would be compared.
		for (int i = 0; i < 8; ++i)
		{
			CAI_Hint *recent = s_pRecent[(s_iRecent + i) % 8];
			if (recent && recent->MatchesCriteria(npc, criteria, position, nullptr))
				return recent;
		}
	}
	// Also the outer limit of a nearest search: a hint farther away than this is refused.
	float nearest = 56755.84f;
	CAI_Hint *best = nullptr;
	for (const std::vector<CAI_Hint *> *array : arrays)
	{
		// The arrays are scanned in place, so nothing called from MatchesCriteria may create,
		// destroy or retype a hint; that would invalidate the iteration.
		for (CAI_Hint *hint : *array)
		{
			if (!hint->MatchesCriteria(npc, criteria, position, &nearest, false, ignoreType))
				continue;
			if (!nearestSearch)
			{
				PushRecent(hint);
				return hint;
			}
			// MatchesCriteria lowers nearest as it accepts, so each hint accepted here is no
			// farther than the one before, and at equal distance the later one wins.
			best = hint;
		}
	}
	if (best)
		PushRecent(best);
	return best;
}

CAI_Hint *CAI_HintDirectory::FindHint(CAI_BaseNPC *npc, int hintType, int flags, float maxDistance,
	const Vector *position)
{
	HintSearchCriteria criteria;
	criteria.SetSingleType(hintType);
	criteria.SetFlag(flags);
	if ((flags & HINTSEARCH_USE_GROUP) && npc)
		criteria.SetGroup(npc->HintGroup());
	// The centre is the given position, else the NPC, else the world origin. Hints must lie within
	// maxDistance of it, whichever search follows.
	const Vector origin = position ? *position : (npc ? npc->CurrentAbsOrigin() : Vector(0.0f, 0.0f, 0.0f));
	criteria.AddIncludeZone(origin, maxDistance);
	if (flags & HINTSEARCH_RANDOM)
		return FindRandomHint(npc, origin, criteria);
	return FindHint(npc, origin, criteria);
}

// Matches are appended without clearing the list, so the count returned includes whatever it held
// before.
int CAI_HintDirectory::CollectMatchingHints(CAI_BaseNPC *npc, const Vector &position,
	const HintSearchCriteria &criteria, CUtlVector<CAI_Hint *> *list)
{
	HintSearchCriteria &editable = const_cast<HintSearchCriteria &>(criteria);
	const bool hadNearest = criteria.HasFlag(HINTSEARCH_NEAREST);
	editable.ClearFlag(HINTSEARCH_NEAREST);
	for (int i = 0; i < s_AllHints.Count(); ++i)
	{
		if (s_AllHints[i]->MatchesCriteria(npc, criteria, position, nullptr))
			list->AddToTail(s_AllHints[i]);
	}
	if (hadNearest)
		editable.SetFlag(HINTSEARCH_NEAREST);
	return list->Count();
}

CAI_Hint *CAI_HintDirectory::FindRandomHint(CAI_BaseNPC *npc, const Vector &position,
	const HintSearchCriteria &criteria)
{
	CUtlVector<CAI_Hint *> list;
	if (CollectMatchingHints(npc, position, criteria, &list) == 0)
	{
		// A failed random search also forgets the recent hints, so the next FindHint starts with
		// the arrays.
		ClearRecent();
		return nullptr;
	}
	// RandomInt includes both ends, hence Count() - 1; the list is known not to be empty here.
	CAI_Hint *hint = list[RandomInt(0, list.Count() - 1)];
	PushRecent(hint);
	return hint;
}

// Words are found anywhere in the text, whatever their case or separators: "Visible, Nearest" sets
// both flags. "none" anywhere cancels everything, and when nearest and random are both present,
// nearest wins.
int CAI_HintDirectory::HintFlagsFromText(const char *text)
{
	if (!text || !text[0])
		return 0;
	char lowered[1024];
	V_CopyString(lowered, text, sizeof(lowered));
	for (char *c = lowered; *c; ++c)
	{
		if (*c >= 'A' && *c <= 'Z')
			*c = static_cast<char>(*c - 'A' + 'a');
	}
	if (strstr(lowered, "none"))
		return 0;
	int flags = 0;
	if (strstr(lowered, "visible"))
		flags |= HINTSEARCH_VISIBLE;
	if (strstr(lowered, "nearest"))
		flags |= HINTSEARCH_NEAREST;
	if (strstr(lowered, "random"))
		flags |= HINTSEARCH_RANDOM;
	if ((flags & HINTSEARCH_NEAREST) && (flags & HINTSEARCH_RANDOM))
	{
		DevMsg("HINTFLAGS:%s, inconsistent, the nearest node is never a random hint node, treating as nearest "
			   "request!\n",
			text);
		flags &= ~HINTSEARCH_RANDOM;
	}
	return flags;
}

const char *CAI_HintDirectory::TypeName(int type)
{
	for (const HintTypeRow &row : kHintTypes)
	{
		if (row.type == type)
			return row.name;
	}
	return "Obsolete / Unused";
}

int CAI_HintDirectory::TypeCount()
{
	return static_cast<int>(sizeof(kHintTypes) / sizeof(kHintTypes[0]));
}

// The index must be from 0 to TypeCount() - 1; it is not checked.
int CAI_HintDirectory::TypeAt(int index)
{
	return kHintTypes[index].type;
}

void CAI_HintDirectory::DumpHints()
{
	for (int i = 0; i < s_AllHints.Count(); ++i)
	{
		CAI_Hint *hint = s_AllHints[i];
		if (!hint)
			break;
		const Vector &origin = hint->CurrentAbsOrigin();
		Msg("(%.1f, %.1f, %.1f) -- Node ID: %d; WC id %d; type %d\n", origin.x, origin.y, origin.z, hint->NodeId(),
			hint->m_NodeData.nWCNodeID, hint->HintType());
	}
}

void CAI_HintDirectory::DrawHintOverlays(float duration)
{
	const Vector half(3.0f, 3.0f, 3.0f);
	for (int i = 0; i < s_AllHints.Count(); ++i)
	{
		CAI_Hint *hint = s_AllHints[i];
		// A node hint is drawn where the hull chosen in the editor would stand, so the mark can
		// move when that hull changes.
		const Vector position =
			hint->NodeId() >= 0 ? hint->PositionFor(CAI_NetworkManager::gm_iEditorHull) : hint->CurrentAbsOrigin();
		char text[64];
		if (hint->NodeId() >= 0)
			V_FormatToBuffer(text, sizeof(text), "(%d), (%d)", hint->HintType(), hint->NodeId());
		else
			V_FormatToBuffer(text, sizeof(text), "(%d)", hint->HintType());
		DebugDraw::Text(position + Vector(0.0f, 6.0f, 8.0f), text, false, duration);
		// Grey means disabled, red held by a living owner, brown still in its reuse delay, blue
		// free. The order matters: a disabled hint is grey even when held, and one whose owner is
		// dead falls through to brown or blue.
		int r = 0, g = 0, b = 255;
		CBaseEntity *owner = hint->m_hHintOwner.Get();
		if (hint->IsDisabled())
			r = g = b = 100;
		else if (owner && owner->m_lifeState == LIFE_ALIVE)
		{
			r = 255, g = 0, b = 0;
			DebugDraw::Text(position + Vector(6.0f, 6.0f, 6.0f), CBaseEntity::GetDebugLabel(owner), false, duration);
			DebugDraw::Line(position, owner->GetWorldCentre(), 128, 128, 128, false, duration);
		}
		else if (Now() < hint->m_flNextUseTime)
			r = 200, g = 150, b = 10;
		DebugDraw::Box(position, -half, half, r, g, b, 0, duration);
		DebugDraw::Line(position, position + hint->FacingDirection() * 12.0f, r, g, b, false, duration);
	}
}

// ---------------------------------------------------------------------------
// Console commands.

namespace
{
void CC_AI_DumpHints()
{
	CAI_HintDirectory::DumpHints();
}
ConCommand ai_dump_hints("ai_dump_hints", CC_AI_DumpHints, nullptr, 0);

void CC_AI_DropHint()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player || !engine)
		return;
	if (engine->Cmd_Argc() < 2)
	{
		Msg("Invalid hint type specified. Format: ai_drop_hint <hint type>\nValid hint types:\n");
		for (int i = 0; i < CAI_HintDirectory::TypeCount(); ++i)
		{
			const int type = CAI_HintDirectory::TypeAt(i);
			Msg("%d : %s\n", type, CAI_HintDirectory::TypeName(type));
		}
		return;
	}
	HintNodeData data;
	memset(&data, 0, sizeof(data));
	data.strEntityName = MakePooledString("ai_drop_hint");
	data.vecPosition = player->GetEyePoint();
	// Text that is not a number becomes type 0, and a type missing from the table is accepted too.
	data.nHintType = static_cast<short>(atoi(engine->Cmd_Argv(1)));
	data.nNodeID = -1;
	data.nTargetWCNodeID = -1;
	data.fIgnoreFacing = 2;
	// These limits admit every NPC state in MatchesCriteria. The zeros left by memset would turn
	// away any NPC whose state is above 0.
	data.minState = 1;
	data.maxState = 3;
	if (CAI_Hint *hint = CAI_HintDirectory::CreateHint(data))
	{
		// Set after the spawn, so SpawnEntity no longer converts it. 360 works as the mark for no
		// limit; a smaller angle would be compared as if it were a cosine, and no NPC would pass.
		hint->ApplyKeyValue("nodeFOV", "360");
		hint->m_debugOverlays |= 0x1 | 0x4;
	}
}
ConCommand ai_drop_hint("ai_drop_hint", CC_AI_DropHint, "Drop an ai_hint at the player's current eye position.",
	FCVAR_CHEAT);
} // namespace
