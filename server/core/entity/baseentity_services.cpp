// Small services of the entity root built with it: team lookups, decal
// removal, the buoyancy test, the box intersection of two entities, the sky
// camera that sees an entity, local-to-world points through the move parent,
// the player-in-hierarchy query, the physics-object exchange, the
// close-caption recipients, guarded forwards to player operations and the
// blocker among a pushed physics object's contacts.
#include "engine/iengineserver.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/isoundemittersystem.h"
#include "engine/ivphysics.h"
#include "game_shared/physics/collisionutils.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/entitydataobjects.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/net/usermessages.h"
#include "server/core/util/entityutils.h"
#include "server/game/team.h"
#include "server/mapents/skycamera.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"

#include <cstdlib>

namespace
{
// The density of water (kg/m^3): lighter materials float.
const float WATER_DENSITY = 1000.0f;

bool IsInPushList(const physicspushlist_t *pushList, CBaseEntity *entity)
{
	if (!pushList || !entity)
		return false;
	// The count is capped so that the loop cannot run past the fixed array of handles.
	int count = pushList->pushedCount;
	if (count > MAX_PHYSICSPUSHLIST_ENTITIES)
		count = MAX_PHYSICSPUSHLIST_ENTITIES;
	for (int i = 0; i < count; i++)
	{
		if (pushList->pushedEnts[i].Get() == entity)
			return true;
	}
	return false;
}
} // namespace

// ---------------------------------------------------------------------------
// Teams.

CTeam *CBaseEntity::TeamEntity() const
{
	return TeamByIndex(m_iTeamNum);
}

const char *CBaseEntity::TeamNameText() const
{
	CTeam *team = TeamEntity();
	return team ? team->TeamName() : "";
}

bool CBaseEntity::SameTeamAs(const CBaseEntity *other) const
{
	if (!other)
		return false;
	// Compares the teams looked up, not the numbers, so two entities whose numbers lead to no team
	// count as being on the same one.
	return TeamEntity() == other->TeamEntity();
}

// ---------------------------------------------------------------------------
// Client effects and fluids.

void CBaseEntity::RemoveDecals()
{
	// Only an entity with an edict has a client-side object to tell.
	if (!GetEdict())
		return;
	BeginEntityMessage(this, false);
	WRITE_BYTE(1);
	FinishUserMessage();
}

// Needs the density flag, a physics object and the surface property table; if one is absent the
// answer is no. Density comes from the object's material, not from its mass and volume: 700
// floats, while exactly 1000 does not.
bool CBaseEntity::FloatsInFluid()
{
	if (!(m_iEFlags & EFL_FLOATS_BY_DENSITY) || !m_pPhysicsObject || !g_pSurfaceProps)
		return false;
	float density = 0.0f;
	g_pSurfaceProps->GetPhysicsProperties(m_pPhysicsObject->GetMaterialIndex(), &density, nullptr, nullptr, nullptr);
	return density < WATER_DENSITY;
}

// ---------------------------------------------------------------------------
// Space and hierarchy.

bool CBaseEntity::Intersects(CBaseEntity *other)
{
	if (!other || !GetEdict() || !other->GetEdict())
		return false;
	const CCollisionProperty *mine = CollisionProp();
	const CCollisionProperty *theirs = other->CollisionProp();
	// Each box is given in its entity's own space together with origin and angles, so turned
	// entities are tested as they lie and not by a larger world-aligned box.
	return OrientedBoxesIntersect(mine->CollisionOrigin(), mine->CollisionAngles(), mine->BoxMins(),
		mine->BoxMaxs(), theirs->CollisionOrigin(), theirs->CollisionAngles(), theirs->BoxMins(), theirs->BoxMaxs(),
		0.0f);
}

CSkyCamera *CBaseEntity::FindSkyCamera()
{
	if (!engine)
		return nullptr;
	const int area = engine->GetArea(GetWorldCentre());
	// The first camera in the list whose area connects to the entity's wins, so list order decides
	// when several qualify.
	for (CSkyCamera *camera = CurrentSkyCamera(); camera; camera = camera->m_pNext)
	{
		if (engine->CheckAreasConnected(area, camera->m_skyboxData.area))
			return camera;
	}
	return nullptr;
}

bool CBaseEntity::UpdateSkyCameraFlag()
{
	const bool seen = FindSkyCamera() != nullptr;
	if (seen)
		AddEngineFlags(EFL_IN_SKYBOX);
	else
		RemoveEngineFlags(EFL_IN_SKYBOX);
	// Runs after the flag is settled, and on each call, even when the flag did not change.
	RefreshTransmitState();
	return seen;
}

// Without a move parent, local space is world space and the point is copied. Otherwise the
// parent's matrix applies: (0, 0, 10) under an unrotated parent at (100, 0, 0) gives (100, 0, 10).
// The out pointer must not be null.
void CBaseEntity::ComputeAbsPosition(const Vector &localPoint, Vector *out)
{
	CBaseEntity *parent = MoveParentEntity();
	if (!parent)
	{
		*out = localPoint;
		return;
	}
	TransformPoint3x4(localPoint, parent->EntityToWorld(), *out);
}

// Searches depth first from this entity down and stops at the first player found; parents and
// siblings of the starting entity are not looked at.
bool CBaseEntity::HasPlayerInHierarchy()
{
	if (IsPlayerClass())
		return true;
	for (CBaseEntity *child = FirstMoveChild(); child; child = child->NextMovePeer())
	{
		if (child->HasPlayerInHierarchy())
			return true;
	}
	return false;
}

// ---------------------------------------------------------------------------
// Physics object exchange and caption recipients.

void CBaseEntity::SwapPhysicsObject(IPhysicsObject *object)
{
	if (!object)
		PhysicsRemoveShadowEntity(this);
	if (!m_pPhysicsObject)
		Warning("Bad vphysics swap for %s\n", GetClassname());
	// The pointer is replaced even after the warning, and the assignment itself does not free the
	// old object.
	m_pPhysicsObject = object;
}

void CBaseEntity::RemoveNonCaptionedRecipients(CRecipientFilter &filter)
{
	// Goes backwards, since removing a recipient shifts those after it.
	for (int slot = filter.RecipientCount() - 1; slot >= 0; slot--)
	{
		const int index = filter.RecipientAt(slot);
		CBaseEntity *player = UTIL_PlayerAtIndex(index);
		if (!player || !engine)
			continue;
		const char *setting = engine->GetClientConVarValue(index, "closecaption");
		// A setting that reads as zero drops the player. An empty or missing one keeps them, while
		// text without a leading number also reads as zero.
		if (setting && setting[0] && atoi(setting) == 0)
			filter.RemovePlayer(player);
	}
}

int CBaseEntity::LookupSoundLevel(const char *soundName, int *soundHandle)
{
	return soundemitterbase ? soundemitterbase->GetSoundLevel(soundName, soundHandle) : SNDLVL_NORM;
}

// ---------------------------------------------------------------------------
// Player forwards.

void AddPlayerScore(CBaseEntity *entity, int points, bool allowNegative)
{
	if (CBasePlayer *player = ToBasePlayer(entity))
		player->AddPoints(points, allowNegative);
}

void AddPlayerTeamScore(CBaseEntity *entity, int points)
{
	if (CBasePlayer *player = ToBasePlayer(entity))
		player->AddPointsToTeam(points);
}

void AddPlayerViewPunch(CBaseEntity *entity, const QAngle &angles)
{
	if (CBasePlayer *player = ToBasePlayer(entity))
		player->AddViewPunch(angles);
}

// ---------------------------------------------------------------------------
// The blocker of a pushed physics object.

CBaseEntity *FindPhysicsContactBlocker(IPhysicsObject *object, physicspushlist_t *pushList, const Vector &direction)
{
	if (!object)
		return nullptr;
	IPhysicsContactSnapshot *snapshot = object->CreateContactSnapshot();
	if (!snapshot)
		return nullptr;

	CBaseEntity *choice = nullptr;
	float bestDot = 0.0f;
	for (; snapshot->IsValid(); snapshot->NextContact())
	{
		IPhysicsObject *other = snapshot->GetOtherObject();
		// Relies on the game data of each physics object being a CBaseEntity or null; the cast
		// checks nothing.
		CBaseEntity *entity = other ? static_cast<CBaseEntity *>(other->GetGameData()) : nullptr;
		const bool pushed = IsInPushList(pushList, entity);
		Vector normal;
		snapshot->GetSurfaceNormal(normal);
		// Scores the contact by its force along the direction: with a unit direction, a force of
		// 50 straight along it scores 50, and one at right angles scores 0.
		const float dot = DotProduct(normal * snapshot->GetNormalForce(), direction);
		// While there is no choice yet, the contact's entity is taken whatever its score. One from
		// the push list is only a fallback and leaves bestDot at 0, so an entity outside the list
		// replaces it with a score above 0. Among entities outside the list the highest score
		// wins: 20, 50 and 30 return the second.
		if (!choice || (entity && !pushed && dot > bestDot))
		{
			choice = entity;
			if (entity && !pushed)
				bestDot = dot;
		}
	}
	// The loop has no early return, so the snapshot is released here once for each one created.
	object->DestroyContactSnapshot(snapshot);
	return choice;
}
