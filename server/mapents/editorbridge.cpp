// The map editor's live-edit commands ("wc_*"): beside a running editor
// (the engine in edit mode) a developer walks the level and places, deletes
// and restores navigation nodes, switches node links off and on, and sends
// the positions and angles of moved entities back into the editor's copy of
// the map. Every request goes through the editor bridge with its error boxes
// off; a refusal (2) or an absent editor (1) changes nothing in the game.
// Outside edit mode every command does nothing and prints nothing.
#include "server/mapents/editorbridge.h"

#include <cmath>
#include <cstdio>

#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "engine/ivphysics.h"
#include "server/ai_nav/ai_dynamiclink.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_nodeent.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/entitycommands.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/editorbridge.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/physics/ragdollprop.h"
#include "server/player/baseplayer.h"
#include "server/player/playerpointentities.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

namespace
{
constexpr float kPlacementTraceLength = 56755.84f;
constexpr float kAimedUpdateLength = 16384.0f;
// Size of the stack buffer that UpdateEntityPosition lends to GetRagdollPoseText; the size is
// passed along with the buffer.
constexpr int kPoseTextSize = 2048;

// The engine pointer is tested first, so a missing engine interface counts as being outside edit
// mode. Every command handler passes through this test before it acts.
bool InEditMode()
{
	return engine && engine->IsInEditMode();
}

// The map's name and version go first: a different map or no editor aborts
// the edit and disconnects.
bool CheckMapVersion()
{
	const EditorSendResult result =
		Editor_CheckMapVersion(gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "", gpGlobals->m_nMapVersion, false);
	if (result == EDITOR_OK)
		return true;
	// Every result other than OK and "not running" is reported as a version difference, so a plain
	// refusal by the editor reads that way too.
	const char *reason = result == EDITOR_NOT_RUNNING ? "Vavedodori not running..." : "WC/Engine map versions different...";
	Msg("\nAborting map_edit\n%s\n\n", reason);
	UTIL_PrintToAllClients(HUD_PRINTCENTER, reason);
	// This only hands command text to the engine, so the caller still has to stop on the false
	// return.
	engine->ServerCommand("disconnect\n");
	return false;
}

// Whether the editor took the request; a refusal prints the failure.
bool Accepted(EditorSendResult result, const char *failure)
{
	// Only a refusal prints. An absent editor gives false silently. Callers ask the editor first
	// and change the game only on true, which keeps the two copies of the map in step.
	if (result == EDITOR_BAD_COMMAND)
		Msg("%s", failure);
	return result == EDITOR_OK;
}

// The player whose command runs.
CBasePlayer *Issuer()
{
	return UTIL_CommandIssuer();
}

// Overwrites both outputs. The forward vector has length 1, so multiplying it by a number gives a
// point that many units from the eye.
void EyeAndForward(CBasePlayer *player, Vector &eye, Vector &forward)
{
	eye = player->GetEyePoint();
	AnglesToForward(player->GetEyeOrientation(), forward);
}

// The name goes both to the editor and to CreateEntityByName, so the editor's entity and the
// game's entity are of one class.
const char *NodeClassname()
{
	return CAI_NetworkManager::gm_bEditingAir ? "info_node_air" : "info_node";
}

// The editor id of a graph node (-1 for none).
int EditorId(int nodeId)
{
	// A node's graph index and its editor id are separate numbers. Requests about existing nodes
	// and links must be translated here, while lookups inside the game keep using graph indices.
	return g_pNetworkManager ? g_pNetworkManager->GetEditOps()->GetWorldCraftID(nodeId) : -1;
}

// The line a ground node is placed by: from the eye along the view, passing
// over the player.
void TraceAlongView(CBasePlayer *player, CTraceResult &trace)
{
	Vector eye, forward;
	EyeAndForward(player, eye, forward);
	// If nothing is hit, the fraction stays 1 and the end position is the far end of the line.
	// CreateNodeUnderAim refuses that case, while DebugAimedPosition takes the end position as it
	// is.
	UTIL_TraceLineIgnore(eye, eye + forward * kPlacementTraceLength, MASK_NPCSOLID, player, COLLISION_GROUP_NONE,
		&trace);
}

// Takes the player out of the traces for the placement and gives it back its
// solid box on every way out.
class CPlayerOutOfTraces
{
public:
	// The player is kept as a bare pointer and used again by the destructor, so it must outlive
	// this object.
	explicit CPlayerOutOfTraces(CBasePlayer *player) : m_pPlayer(player)
	{
		// The flag has to be read before the next line sets it, or the destructor could not tell
		// whether the player was already non-solid.
		m_bWasNotSolid = (player->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID) != 0;
		player->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	}
	~CPlayerOutOfTraces()
	{
		m_pPlayer->CollisionProp()->SetSolidKind(SOLID_BBOX);
		// A player who was non-solid before the placement stays non-solid.
		if (!m_bWasNotSolid)
			m_pPlayer->CollisionProp()->RemoveSolidFlags(FSOLID_NOT_SOLID);
	}
	// A copy would run the destructor a second time and restore the player while the first object
	// is still in use.
	CPlayerOutOfTraces(const CPlayerOutOfTraces &) = delete;
	CPlayerOutOfTraces &operator=(const CPlayerOutOfTraces &) = delete;

private:
	CBasePlayer *m_pPlayer;
	bool m_bWasNotSolid;
};

// The shared test hull, taken for the placement checks and given back on
// every way out.
class CTakenTestHull
{
public:
	// The hull can be null, so users of Get() must test it. The destructor hands back only a hull
	// that was really obtained.
	CTakenTestHull() : m_pHull(CAI_TestHull::GetTestHull()) {}
	~CTakenTestHull()
	{
		if (m_pHull)
			CAI_TestHull::ReturnTestHull();
	}
	CTakenTestHull(const CTakenTestHull &) = delete;
	CTakenTestHull &operator=(const CTakenTestHull &) = delete;
	CAI_TestHull *Get() const { return m_pHull; }

private:
	CAI_TestHull *m_pHull;
};

// Places a node where the player aims (see wc_create).
void CreateNodeUnderAim(CBasePlayer *player)
{
	// Declared before the test hull, so it is destroyed after it: on each return below the hull
	// goes back first and then the player becomes solid again.
	CPlayerOutOfTraces outOfTraces(player);
	const Vector eye = player->GetEyePoint();
	const bool air = CAI_NetworkManager::gm_bEditingAir;

	Vector target;
	CTraceResult trace;
	if (air)
	{
		target = NWCEdit::AirNodePlacementPoint(player);
		UTIL_TraceLineIgnore(eye, target, MASK_NPCSOLID_BRUSHONLY, player, COLLISION_GROUP_NONE, &trace);
		// The two modes read the trace in opposite ways. An air node needs a clear line from the
		// eye to its point, so a hit refuses it; a ground node needs a surface, so a miss refuses
		// it.
		if (trace.m_flFraction < 1.0f)
			return;
	}
	else
	{
		TraceAlongView(player, trace);
		if (trace.m_flFraction >= 1.0f)
			return;
		// Lifting the point 48 units lets the hull start above the surface and settle down onto
		// it. A hit at z 100 puts the hull at z 148 first.
		target = trace.m_vecEnd + Vector(0.0f, 0.0f, 48.0f);
	}

	CTakenTestHull taken;
	CAI_TestHull *hull = taken.Get();
	if (!hull)
		return;
	const int hullType = CAI_NetworkManager::gm_iEditorHull;
	const Vector &mins = AI_HullMins(hullType);
	const Vector &maxs = AI_HullMaxs(hullType);
	// The hull takes the size selected in the editor before it is moved, so the floor and ground
	// checks below run with the same box as the final sweep.
	hull->SetHullType(hullType);
	hull->SetCollisionBounds(mins, maxs);
	hull->SetAbsoluteOrigin(target);

	bool fits = true;
	if (!air)
	{
		// Settling moves the hull itself, which is why the position is read back from the hull
		// afterwards and not taken from the target.
		UTIL_SettleOnFloor(hull, MASK_NPCSOLID);
		CTraceFilterSimple filter(hull, COLLISION_GROUP_NONE);
		fits = UTIL_CheckGroundUnderBox(hull, &filter, sv_stepsize.GetFloat());
	}
	const Vector position = hull->CurrentAbsOrigin();
	if (fits)
	{
		// A sweep of a single unit upward tests whether the whole box is free where it stands.
		// Starting inside something solid, or touching anything within that unit, refuses the
		// place.
		UTIL_TraceHullIgnore(position, position + Vector(0.0f, 0.0f, 1.0f), mins, maxs, MASK_NPCSOLID, hull,
			COLLISION_GROUP_NONE, &trace);
		fits = !trace.m_bStartSolid && trace.m_flFraction >= 1.0f;
	}
	if (!fits)
	{
		// The red box is the only sign of a refused place. It is drawn at the aimed target, not at
		// the settled position, and lasts a tenth of a second.
		DebugDraw::Box(target, mins, maxs, 255, 0, 0, 0, 0.1f);
		return;
	}

	// Rounds down to whole units, also below zero: -10.3 becomes -11. A ground node is then raised
	// by 24, so a hull settled at z 64.6 gives a node at z 88.
	Vector nodePosition(std::floor(position.x), std::floor(position.y), std::floor(position.z));
	if (!air)
		nodePosition.z += 24.0f;
	// The new node's id is the current node count, so with 12 nodes in the network it is 12. It
	// must be read before the new entity spawns, and the same number goes to the editor and to the
	// entity.
	const int nodeId = g_pLevelNetwork ? g_pLevelNetwork->NumNodes() : 0;
	const char *classname = NodeClassname();
	const EditorSendResult result =
		Editor_CreateNode(classname, nodeId, nodePosition.x, nodePosition.y, nodePosition.z, false);
	if (!Accepted(result, "Vavedodori failed on creation...\n"))
		return;
	CBaseEntity *created = CreateEntityByName(classname);
	// The cast gives null both when nothing was created and when the class is not a node entity.
	CNodeEnt *node = dynamic_cast<CNodeEnt *>(created);
	if (!node)
	{
		UTIL_RemoveEntity(created);
		return;
	}
	// The origin and the editor mark are set before the spawn call, so the spawn code already
	// finds them in place.
	node->SetAbsoluteOrigin(nodePosition);
	node->MarkPlacedByEditor(nodeId);
	RunEntitySpawn(node);
}

// Deletes the node under the player's aim (see wc_destroy).
void DestroyNodeUnderAim(CBasePlayer *player)
{
	// The search follows the current mode: ground nodes cannot be picked while editing air nodes,
	// nor air nodes while editing ground nodes.
	CAI_GraphNode *node = FindAINodeUnderAim(player, CAI_NetworkManager::gm_bEditingAir ? NODE_AIR : NODE_GROUND);
	if (!node || !g_pNetworkManager)
		return;
	const EditorSendResult result = Editor_DeleteNode(EditorId(node->GetId()), false);
	if (!Accepted(result, "Vavedodori failed on deletion...\n"))
		return;
	// Marking does not free the node: its links are still read below, and wc_destroy_undo fetches
	// a deleted node from the network by index.
	g_pNetworkManager->MarkNodeDeleted(node);
	for (int i = 0; i < node->NumLinks(); ++i)
	{
		const CAI_GraphLink *link = node->GetLinkByIndex(i);
		// Only links with a dynamic link have a link entity to delete in the editor; ordinary
		// links are passed over.
		if (!link->m_pDynamicLink)
			continue;
		// The node is already gone at this point, so a refusal is only printed and the loop goes
		// on to the remaining links.
		if (Editor_DeleteNodeLink(EditorId(link->m_iSrcID), EditorId(link->m_iDestID), false) == EDITOR_BAD_COMMAND)
			Msg("Vavedodori failed on node link deletion...\n");
	}
}

// Switches the switched-off link under the aim back on (wc_create in
// link-edit mode).
void LinkOnUnderAim(CBasePlayer *player)
{
	CAI_GraphLink *link = FindAILinkUnderAim(player);
	if (!link || !(link->m_LinkInfo & bits_LINK_OFF))
		return;
	// The editor holds an entity for a link that is switched off, not for one that is on.
	// Switching a link on therefore deletes that entity, and LinkOffUnderAim creates it.
	const EditorSendResult result = Editor_DeleteNodeLink(EditorId(link->m_iSrcID), EditorId(link->m_iDestID), false);
	if (!Accepted(result, "Vavedodori failed on node link creation...\n"))
		return;
	link->m_LinkInfo &= ~bits_LINK_OFF;
	for (CAI_DynamicLink *dynamicLink = CAI_DynamicLink::m_pAllDynamicLinks; dynamicLink;
		 dynamicLink = dynamicLink->m_pNextDynamicLink)
	{
		// A link has no direction here: a link from 3 to 7 matches a dynamic link stored as 3 to 7
		// or as 7 to 3.
		const bool joins = (dynamicLink->m_nSrcID == link->m_iSrcID && dynamicLink->m_nDestID == link->m_iDestID) ||
			(dynamicLink->m_nSrcID == link->m_iDestID && dynamicLink->m_nDestID == link->m_iSrcID);
		if (joins)
		{
			UTIL_RemoveEntity(dynamicLink);
			// Leaving at the first match also means the next pointer is not read from an entity
			// that has just been removed.
			break;
		}
	}
}

// Switches the link under the aim off (wc_destroy in link-edit mode).
void LinkOffUnderAim(CBasePlayer *player)
{
	CAI_GraphLink *link = FindAILinkUnderAim(player);
	if (!link)
		return;
	const EditorSendResult result = Editor_CreateNodeLink(EditorId(link->m_iSrcID), EditorId(link->m_iDestID), false);
	if (!Accepted(result, "Vavedodori failed on node link creation...\n"))
		return;
	CBaseEntity *created = CreateEntityByName("info_node_link");
	if (CAI_DynamicLink *dynamicLink = dynamic_cast<CAI_DynamicLink *>(created))
	{
		// These are graph indices, unlike the editor ids sent in the request above. LinkOnUnderAim
		// later finds the entity by comparing them with the link's own ends.
		dynamicLink->m_nSrcID = link->m_iSrcID;
		dynamicLink->m_nDestID = link->m_iDestID;
		dynamicLink->m_bFixedUpIds = true;
		// State 0 goes with the off bit that is set on the graph link below.
		dynamicLink->m_nLinkState = 0;
	}
	else
	{
		UTIL_RemoveEntity(created);
	}
	link->m_LinkInfo |= bits_LINK_OFF;
}

// The node and link edits at the issuing player's aim, after the version
// check: the link edit in link-edit mode, else the node edit.
void EditUnderAim(void (*linkEdit)(CBasePlayer *), void (*nodeEdit)(CBasePlayer *))
{
	// The order matters: the version check can disconnect the game, so it must not run outside
	// edit mode.
	if (!InEditMode() || !CheckMapVersion())
		return;
	CBasePlayer *player = Issuer();
	if (!player)
		return;
	if (CAI_NetworkManager::gm_bEditingLinks)
		linkEdit(player);
	else
		nodeEdit(player);
}

void CreateCommand()
{
	EditUnderAim(LinkOnUnderAim, CreateNodeUnderAim);
}

void DestroyCommand()
{
	EditUnderAim(LinkOffUnderAim, DestroyNodeUnderAim);
}

void DestroyUndoCommand()
{
	if (!InEditMode() || !CheckMapVersion())
		return;
	// A negative index means no node has been deleted. Only one index is kept, so a single
	// deletion can be undone, not a series of them.
	CAI_GraphNode *node = g_pLevelNetwork && CAI_NetworkManager::gm_iLastDeletedNode >= 0
		? g_pLevelNetwork->GetNode(CAI_NetworkManager::gm_iLastDeletedNode, false)
		: nullptr;
	if (!node || !g_pNetworkManager)
		return;
	const Vector &origin = node->GetOrigin();
	const EditorSendResult result =
		Editor_CreateNode(NodeClassname(), EditorId(node->GetId()), origin.x, origin.y, origin.z, false);
	if (!Accepted(result, "Vavedodori failed on creation...\n"))
		return;
	g_pNetworkManager->MarkNodeLive(node, CAI_NetworkManager::gm_bEditingAir ? NODE_AIR : NODE_GROUND);
}

void AirNodeEditCommand()
{
	if (InEditMode())
		CAI_NetworkManager::gm_bEditingAir = !CAI_NetworkManager::gm_bEditingAir;
}

void AirEditFurtherCommand()
{
	// The distance is measured horizontally (see AirNodePlacementPoint), so each use moves the
	// point 10 units over the ground, and further along the view when looking up or down.
	if (InEditMode() && CAI_NetworkManager::gm_bEditingAir)
		CAI_NetworkManager::gm_flAirEditDistance += 10.0f;
}

void AirEditNearerCommand()
{
	if (InEditMode() && CAI_NetworkManager::gm_bEditingAir)
		CAI_NetworkManager::gm_flAirEditDistance -= 10.0f;
}

void LinkEditCommand()
{
	if (!InEditMode())
		return;
	if (CAI_NetworkManager::gm_bEditingLinks)
	{
		CAI_NetworkManager::gm_bEditingLinks = false;
		return;
	}
	// Leaving link editing is always possible, but entering it is refused while the network waits
	// for a rebuild. Without a network manager nothing is waiting, so the mode goes on.
	const bool waitingForRebuild =
		g_pNetworkManager && (g_pNetworkManager->GetEditOps()->m_debugNetOverlays & bits_debugNeedRebuild);
	if (!waitingForRebuild)
		CAI_NetworkManager::gm_bEditingLinks = true;
}

void UpdateEntityCommand()
{
	if (!InEditMode())
		return;
	// The count includes the command's own name, so 2 means one argument was given.
	if (engine->Cmd_Argc() >= 2)
	{
		// By name, or failing that by classname.
		const char *text = engine->Cmd_Argv(1);
		bool any = false;
		for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, text); entity;
			 entity = gEntList.FindEntityNamed(entity, text))
		{
			// Set for each entity found, whether or not its update succeeds, so a failed update
			// does not start the search by classname.
			any = true;
			NWCEdit::UpdateEntityPosition(entity);
		}
		if (!any)
		{
			for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, text); entity;
				 entity = gEntList.FindEntityOfClass(entity, text))
				NWCEdit::UpdateEntityPosition(entity);
		}
		return;
	}
	CBasePlayer *player = Issuer();
	if (!player)
		return;
	Vector eye, forward;
	EyeAndForward(player, eye, forward);
	CTraceResult trace;
	UTIL_TraceLineIgnore(eye, eye + forward * kAimedUpdateLength, MASK_SHOT_HULL, player, COLLISION_GROUP_NONE,
		&trace);
	// A trace that starts inside an entity counts as a hit as well. Entity 0 is the world, which
	// is never sent.
	if ((trace.m_flFraction < 1.0f || trace.m_bStartSolid) && trace.m_pEnt && trace.m_pEnt->EntityIndex() != 0)
		NWCEdit::UpdateEntityPosition(trace.m_pEnt);
}

// True only for an entity with neither a parent nor children; the safe update leaves out entities
// whose placement is tied to others.
bool HasNoHierarchy(CBaseEntity *entity)
{
	return !entity->MoveParentEntity() && !entity->FirstMoveChild();
}

void UpdateSafeEntitiesCommand()
{
	if (!InEditMode())
		return;
	Msg("\n====================================================\nPerforming Safe Entity Update\n");
	int updated = 0;
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		if (!(entity->GetCapabilityFlags() & FCAP_WCEDIT_POSITION) || !HasNoHierarchy(entity))
			continue;
		IPhysicsObject *object = entity->PhysicsObject();
		// Entities held by any constraint or with motion disabled are skipped. A ragdoll's own
		// joints are constraints too, which is why ragdolls get a separate pass below.
		if (!object || object->IsAttachedToConstraint(false) || !object->IsMotionEnabled())
			continue;
		if (NWCEdit::UpdateEntityPosition(entity))
			++updated;
	}
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "prop_ragdoll"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "prop_ragdoll"))
	{
		IPhysicsObject *object = entity->PhysicsObject();
		if (!HasNoHierarchy(entity) || !object)
			continue;
		// Passing true asks only about constraints to something outside the object's own group, so
		// the ragdoll's joints do not count but a rope or weld to another object does.
		if (object->IsAttachedToConstraint(true))
			Msg("Skipping constrained ragdoll %s\n", entity->GetEntityName());
		else if (object->IsMotionEnabled() && NWCEdit::UpdateEntityPosition(entity))
			++updated;
	}
	Msg("Updated %d entities.\n", updated);
}

ConCommand wc_create("wc_create", CreateCommand,
	"When in WC edit mode, creates a node where the player is looking if a node is allowed at that location for "
	"the currently selected hull size (see ai_next_hull)",
	FCVAR_CHEAT);
ConCommand wc_destroy("wc_destroy", DestroyCommand,
	"When in WC edit mode, destroys the node that the player is nearest to looking at.  (The node will be "
	"highlighted by a red box).",
	FCVAR_CHEAT);
ConCommand wc_destroy_undo("wc_destroy_undo", DestroyUndoCommand,
	"When in WC edit mode restores the last deleted node", FCVAR_CHEAT);
ConCommand wc_air_node_edit("wc_air_node_edit", AirNodeEditCommand,
	"When in WC edit mode, toggles laying down or air nodes instead of ground nodes", FCVAR_CHEAT);
ConCommand wc_air_edit_further("wc_air_edit_further", AirEditFurtherCommand,
	"When in WC edit mode and editing air nodes,  moves position of air node crosshair and placement location "
	"further away from player",
	FCVAR_CHEAT);
ConCommand wc_air_edit_nearer("wc_air_edit_nearer", AirEditNearerCommand,
	"When in WC edit mode and editing air nodes,  moves position of air node crosshair and placement location "
	"nearer to from player",
	FCVAR_CHEAT);
ConCommand wc_link_edit("wc_link_edit", LinkEditCommand, nullptr, FCVAR_CHEAT);
ConCommand wc_update_entity("wc_update_entity", UpdateEntityCommand,
	"Updates the entity's position/angles when in edit mode", 0);
ConCommand wc_update_safe_entities("wc_update_safe_entities", UpdateSafeEntitiesCommand,
	"Updates entities in the map that can safely be updated (don't have parents or are affected by constraints).",
	0);
} // namespace

namespace NWCEdit
{
// Shared by node placement and DebugAimedPosition, so the position shown and the position used
// agree.
Vector AirNodePlacementPoint(CBasePlayer *player)
{
	if (!player)
		return Vector(0.0f, 0.0f, 0.0f);
	Vector eye, forward;
	EyeAndForward(player, eye, forward);
	Vector horizontal(forward.x, forward.y, 0.0f);
	VectorNormalize(horizontal);
	// This is the cosine of the view's pitch: 1 when level, near 0 when looking steeply up or
	// down.
	const float along = DotProduct(forward, horizontal);
	// Looking straight up or down no horizontal step reaches the distance.
	if (std::fabs(along) < 1e-6f)
		return eye;
	// Dividing by the cosine keeps the horizontal distance constant. With a distance of 100 and a
	// view 60 degrees up, the cosine is 0.5, so the point lies 200 units along the view, 100 of
	// them horizontal.
	return eye + forward * (CAI_NetworkManager::gm_flAirEditDistance / along);
}

// Returns true only when the editor took every request and the record was renewed. The other
// outcomes return false, and those after the edit mode test also draw a red box.
bool UpdateEntityPosition(CBaseEntity *entity)
{
	if (!entity)
		return false;
	const Vector &origin = entity->CurrentAbsOrigin();
	const QAngle &angles = entity->CurrentAbsAngles();
	const bool ragdoll = IsRagdollProp(entity);
	char pose[kPoseTextSize] = "";
	// The report comes before the capability test, so an entity that cannot be sent is still
	// listed in the developer output.
	DevMsg(1, "%s\n   origin %f %f %f\n   angles %f %f %f\n", entity->GetClassname(), origin.x, origin.y, origin.z,
		angles.x, angles.y, angles.z);
	if (ragdoll)
	{
		GetRagdollPoseText(pose, sizeof(pose), entity);
		DevMsg(1, "pose: %s\n", pose);
	}
	if (!(entity->GetCapabilityFlags() & FCAP_WCEDIT_POSITION) || !InEditMode())
		return false;

	Vector recordedOrigin;
	QAngle recordedAngles;
	const char *recordedClass = nullptr;
	// The requests name an entity by its class and the origin last recorded for it, not by where
	// it stands now. Without a record there is nothing to address it by.
	if (!Editor_GetRecordedEntity(entity->EntityIndex(), &recordedOrigin, &recordedAngles, &recordedClass))
	{
		// Never in step with the editor: the editor could not find it.
		DebugDraw::EntityBox(entity, 255, 0, 0, 0, 5.0f);
		return false;
	}
	// The records are replaced below: the requests keep their own copy.
	char classname[256];
	V_CopyString(classname, recordedClass, sizeof(classname));

	char value[128];
	EditorSendResult result = EDITOR_OK;
	if (entity->IsBrushModel())
	{
		QAngle rotation;
		// A brush model is sent the turn from its recorded angles to its current ones, while other
		// entities are sent their absolute angles.
		RelativeAngles(recordedAngles, angles, &rotation);
		const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z);
		// A negligible turn sends nothing and leaves the result at OK, so a brush that only slid
		// still gets its new origin below.
		if (length > 0.0001f)
			result = Editor_RotateEntity(classname, recordedOrigin.x, recordedOrigin.y, recordedOrigin.z, rotation.x,
				rotation.y, rotation.z, false);
	}
	else
	{
		// The pose is sent first, and here an absent editor stops the update just as a refusal
		// does.
		if (ragdoll &&
			Editor_SetKeyValue(classname, recordedOrigin.x, recordedOrigin.y, recordedOrigin.z, "angleOverride", pose,
				false) != EDITOR_OK)
		{
			DebugDraw::EntityBox(entity, 255, 0, 0, 0, 5.0f);
			return false;
		}
		snprintf(value, sizeof(value), "%f %f %f", angles.x, angles.y, angles.z);
		result = Editor_SetKeyValue(classname, recordedOrigin.x, recordedOrigin.y, recordedOrigin.z, "angles", value,
			false);
	}
	if (result == EDITOR_OK)
	{
		snprintf(value, sizeof(value), "%f %f %f", origin.x, origin.y, origin.z);
		// The origin must go last. Once the editor has changed it, a further request carrying the
		// recorded origin would no longer match the entity.
		result = Editor_SetKeyValue(classname, recordedOrigin.x, recordedOrigin.y, recordedOrigin.z, "origin", value,
			false);
	}
	if (result != EDITOR_OK)
	{
		DebugDraw::EntityBox(entity, 255, 0, 0, 0, 5.0f);
		return false;
	}
	DebugDraw::EntityBox(entity, 0, 255, 0, 0, 5.0f);
	// Recording the new state is what lets the next update find the entity: the editor now has it
	// at the new origin.
	Editor_RecordEntity(entity);
	return true;
}
} // namespace NWCEdit

// Uses the debug player, not the player who issued a command, and gives the zero vector when there
// is none.
void DebugAimedPosition(Vector &position)
{
	CBasePlayer *player = UTIL_DebugPlayer();
	if (!player)
	{
		position.Init(0.0f, 0.0f, 0.0f);
		return;
	}
	if (CAI_NetworkManager::gm_bEditingAir)
	{
		position = NWCEdit::AirNodePlacementPoint(player);
		return;
	}
	CTraceResult trace;
	TraceAlongView(player, trace);
	// This is the bare end of the trace. CreateNodeUnderAim goes on to lift, settle and round its
	// position, so a ground node can end up somewhat away from this point.
	position = trace.m_vecEnd;
}
