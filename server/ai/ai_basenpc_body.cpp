// The NPC's body in the world beyond path finding: players yielding to it
// and pushing it, crouching (which moves its eyes and gun), its normal and
// small hull, its physics shadow and the contacts of physics props with it,
// and how far it can see along a direction.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/contents.h"
#include "engine/ivphysics.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "game_shared/physics/ragdoll.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hull.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physicssolver.h"
#include "server/player/baseplayer.h"
#include "server/scenes/scriptedsequence.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

ConVar ai_debug_avoidancebounds("ai_debug_avoidancebounds", "0", 0);
// Setting this to 0 makes SolvePhysicsContacts return before it touches the pending-check flag.
ConVar ai_auto_contact_solver("ai_auto_contact_solver", "1", 0);
ConVar ai_test_moveprobe_ignoresmall("ai_test_moveprobe_ignoresmall", "0", 0);

namespace
{
float LengthSquared(const Vector &v)
{
	return DotProduct(v, v);
}

// The collision group of an NPC that players pass through.
const int kCollisionGroupNpcActor = 18;
// The movement keys that make a player push an NPC.
const int kPushButtons = IN_FORWARD | IN_BACK | IN_MOVELEFT | IN_MOVERIGHT;

// Boxes that merely touch count as intersecting: a box ending at x 16 meets one starting at x 16,
// provided the other axes overlap too.
bool BoxesIntersect(const Vector &minsA, const Vector &maxsA, const Vector &minsB, const Vector &maxsB)
{
	return minsA.x <= maxsB.x && maxsA.x >= minsB.x && minsA.y <= maxsB.y && maxsA.y >= minsB.y &&
		   minsA.z <= maxsB.z && maxsA.z >= minsB.z;
}

// The squared horizontal distance from the point to the segment.
float HorizontalSegmentDistanceSqr(const Vector &point, const Vector &start, const Vector &end)
{
	const float dx = end.x - start.x, dy = end.y - start.y;
	const float lengthSqr = dx * dx + dy * dy;
	// A segment of zero length keeps t at 0, which avoids a division by zero and measures to the
	// start point. With start (0, 0), end (100, 0) and point (50, 30), t becomes 0.5 and the
	// result is 900.
	float t = 0.0f;
	if (lengthSqr > 0.0f)
		t = std::clamp(((point.x - start.x) * dx + (point.y - start.y) * dy) / lengthSqr, 0.0f, 1.0f);
	const float px = start.x + dx * t - point.x, py = start.y + dy * t - point.y;
	return px * px + py * py;
}
} // namespace

// ---------------------------------------------------------------------------
// Players yielding and pushing.

bool CAI_BaseNPC::PlayersMustYield()
{
	// Any one of these is enough: the script state, the script flag, a scene time still in the
	// future, or the spawn flag below.
	if (m_NPCState == NPC_STATE_SCRIPT || m_bInAScript || m_flSceneTime > Now())
		return true;
	return (m_spawnflags & SF_NPC_ALTCOLLISION) != 0;
}

// Avoidance starts only when players must yield to a moving NPC and the boxes overlap. Once on, it
// is tested again whatever the NPC does, and ends only when the boxes separate. Otherwise an NPC
// that stopped on top of a player would turn solid around him.
void CAI_BaseNPC::UpdatePlayerAvoidance()
{
	const bool mustYield = PlayersMustYield();
	const bool moving = IsMovingNow() || SequenceHasMovement(m_nSequence);
	bool avoiding = false;
	if (m_bPerformAvoidance || (mustYield && moving))
	{
		// Only a single-player game has a player to test. With more clients the pointer stays null
		// and avoidance turns off.
		CBaseEntity *player = gpGlobals && gpGlobals->m_nMaxClients == 1 ? UTIL_PlayerAtIndex(1) : nullptr;
		if (player)
		{
			Vector playerMins, playerMaxs, mins, maxs;
			player->CollisionProp()->LocalBoxToWorldBox(player->CollisionProp()->BoxMins(),
				player->CollisionProp()->BoxMaxs(), &playerMins, &playerMaxs);
			CollisionProp()->LocalBoxToWorldBox(CollisionProp()->BoxMins(), CollisionProp()->BoxMaxs(), &mins, &maxs);
			avoiding = BoxesIntersect(playerMins, playerMaxs, mins, maxs);
			if (ai_debug_avoidancebounds.GetInt() != 0)
				DebugDraw::Box(Vector(0.0f, 0.0f, 0.0f), mins, maxs, avoiding ? 255 : 0, avoiding ? 0 : 255, 0, 64, 0.1f);
		}
	}
	// This records whether players have to yield at all, not whether one overlaps the NPC right
	// now.
	m_bPlayerAvoidState = mustYield;
	// The change is announced before the value is written, and only when it differs, so an
	// unchanged state causes no network update.
	if (m_bPerformAvoidance != avoiding)
	{
		NoteNetworkVarChanged(&m_bPerformAvoidance);
		m_bPerformAvoidance = avoiding;
	}
	// The group is switched only between these two values. An NPC that was given some other
	// collision group keeps it.
	if (m_CollisionGroup == COLLISION_GROUP_NPC || m_CollisionGroup == kCollisionGroupNpcActor)
		SetCollisionGroupValue(m_bPerformAvoidance ? kCollisionGroupNpcActor : COLLISION_GROUP_NPC);
}

void CAI_BaseNPC::OnPlayerPush(CBaseEntity *entity)
{
	if (m_spawnflags & SF_NPC_NO_PLAYER_PUSHAWAY)
		return;
	CBasePlayer *player = dynamic_cast<CBasePlayer *>(entity);
	if (!player || (player->m_fFlags & FL_NOTARGET))
		return;
	const Vector velocity = player->CurrentAbsVelocity();
	// A player standing still does not push. He needs a movement key held or a horizontal speed
	// above 50 units per second, whose square is 2500: a velocity of (30, 40) is just not enough.
	if (!(player->m_nButtons & kPushButtons) && velocity.x * velocity.x + velocity.y * velocity.y <= 2500.0f)
		return;
	SetConditionBit(COND_PLAYER_PUSHING);

	// Allies in the line of the push are pushed too.
	const Vector origin = CurrentAbsOrigin();
	// The line runs from this NPC straight away from the player. The offset is not normalised, so
	// at 40 units apart it is 80000 units long; the distance test in the loop is what really
	// limits the reach.
	const Vector away = origin - player->CurrentAbsOrigin();
	const Vector end = origin + away * 2000.0f;
	for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
	{
		// The relation asked for is the other NPC's view of this one. The condition is set on it
		// directly, without calling its own push handler, so a push does not spread from ally to
		// ally.
		CAI_BaseNPC *other = g_AI_Manager.AccessAIs()[i];
		if (!other || other == this || other->HasConditionBit(COND_PLAYER_PUSHING) || other->RelationTo(this) != D_LI)
			continue;
		const int hull = other->GetHullType();
		const Vector position = other->CurrentAbsOrigin();
		if (std::fabs(position.z - origin.z) > AI_HullHeight(hull) * 0.5f + 0.1f)
			continue;
		// For a hull 32 wide, the ally must stand within 160.1 units of this NPC and less than
		// 32.1 from the push line.
		const float width = AI_HullWidth(hull);
		const float dx = position.x - origin.x, dy = position.y - origin.y;
		if (std::sqrt(dx * dx + dy * dy) > 5.0f * width + 0.1f)
			continue;
		if (HorizontalSegmentDistanceSqr(position, origin, end) < (width + 0.1f) * (width + 0.1f))
			other->SetConditionBit(COND_PLAYER_PUSHING);
	}
}

// ---------------------------------------------------------------------------
// Sight along a direction.

float CAI_BaseNPC::DistanceToObstacleAlong(const Vector &direction, float height)
{
	// FLT_MAX in all three components stands for "no direction given" and selects the eye
	// direction. In the same way a height of FLT_MAX selects eye level, and any other height is
	// added to the origin.
	Vector along = direction;
	if (along.x == FLT_MAX && along.y == FLT_MAX && along.z == FLT_MAX)
		along = EyeFacing3D();
	Vector start = CurrentAbsOrigin();
	start.z = height == FLT_MAX ? GetEyePoint().z : start.z + height;
	// The direction is used as passed, so the reach is 16384 units only for a unit vector. With
	// nothing in the way the full reach is returned.
	const Vector end = start + along * 16384.0f;
	CTraceResult trace;
	AI_TraceLOS(start, end, this, &trace);
	return (trace.m_vecEnd - start).Length();
}

// ---------------------------------------------------------------------------
// Crouching.

bool CAI_BaseNPC::IsCrouchingNow()
{
	return (CapabilityBits() & bits_CAP_DUCK) && m_bIsCrouching;
}

// A forced crouch refuses and changes nothing. Otherwise the wish to crouch is cleared together
// with the crouch itself, and the caller learns from the result whether the NPC may stand.
bool CAI_BaseNPC::EndCrouch()
{
	if (m_bForceCrouch)
		return false;
	m_bIsCrouching = false;
	m_bCrouchDesired = false;
	return true;
}

Vector CAI_BaseNPC::GetEyePoint()
{
	if (IsCrouchingNow())
		return CurrentAbsOrigin() + CrouchViewOffsetA();
	return BaseClass::GetEyePoint();
}

// The gun is also treated as low while a crouch activity plays with the crouch flag clear. The eye
// position above follows the flag alone, so the two can differ during such an activity.
Vector CAI_BaseNPC::WeaponFirePosition()
{
	if (IsCrouchingNow() || ((CapabilityBits() & bits_CAP_DUCK) && IsCrouchActivity(GetActivity())))
	{
		Vector forward;
		GetDirectionVectors(&forward, nullptr, nullptr);
		return CurrentAbsOrigin() + CrouchViewOffsetB() + forward * 8.0f;
	}
	return BaseClass::WeaponFirePosition();
}

// ---------------------------------------------------------------------------
// Hulls and the physics shadow.

void CAI_BaseNPC::SetHullSizeSmall(bool force)
{
	// Repeated calls cost nothing unless forced; force applies the bounds again even when the
	// small hull is already in use.
	if (m_bUsingSmallHull && !force)
		return;
	const int hull = GetHullType();
	SetCollisionBounds(AI_HullSmallMins(hull), AI_HullSmallMaxs(hull));
	m_bUsingSmallHull = true;
	// An existing shadow still has the old shape and must be rebuilt. This comes after the new
	// bounds, because SetupPhysicsHull reads the box.
	if (PhysicsObject())
		SetupPhysicsHull();
}

// This does not check for room. TryRestoreNormalHull is the way back to full size when the NPC may
// be under something low.
void CAI_BaseNPC::SetHullSizeNormal(bool force)
{
	if (!m_bUsingSmallHull && !force)
		return;
	const int hull = GetHullType();
	SetCollisionBounds(AI_HullMins(hull), AI_HullMaxs(hull));
	m_bUsingSmallHull = false;
	if (PhysicsObject())
		SetupPhysicsHull();
}

void CAI_BaseNPC::TryRestoreNormalHull()
{
	if (!m_bUsingSmallHull || !m_pMotor)
		return;
	const int hull = GetHullType();
	const Vector origin = CurrentAbsOrigin();
	CTraceResult trace;
	// The full-size hull is swept one unit upward from where the NPC stands. It must neither start
	// in something solid nor hit anything, or the small hull stays and the call can be repeated
	// later.
	UTIL_TraceHullIgnore(origin, origin + Vector(0.0f, 0.0f, 1.0f), AI_HullMins(hull), AI_HullMaxs(hull),
		MASK_SOLID_BASE, this, m_CollisionGroup, &trace);
	if (!trace.m_bStartSolid && trace.m_flFraction == 1.0f)
		SetHullSizeNormal();
}

void CAI_BaseNPC::SetupPhysicsHull()
{
	// An NPC moved by physics, or one that does not move, keeps whatever physics object it has.
	if (m_MoveType == MOVETYPE_VPHYSICS || m_MoveType == MOVETYPE_NONE)
		return;
	if (PhysicsObject())
		ReleasePhysicsObject();
	IPhysicsObject *shadow = CreatePhysicsShadow(false, false);
	if (shadow)
	{
		StudioModelHeader *model = StudioHeader();
		// The model's mass is used only when positive; otherwise the shadow keeps the mass it was
		// created with.
		const float mass = model && model->Header() ? model->Header()->m_flMass : 0.0f;
		if (mass > 0.0f)
			shadow->SetMass(mass);
		// A shadow left a quarter of the box's width and depth behind the
		// NPC is put back under it rather than dragged through the world.
		if (IPhysicsShadowController *controller = shadow->GetShadowController())
		{
			// A box 32 wide and 32 deep gives a teleport distance of 16.
			const Vector size = CollisionProp()->BoxMaxs() - CollisionProp()->BoxMins();
			controller->SetTeleportDistance((size.x + size.y) * 0.25f);
		}
	}
	m_bCheckContacts = true;
}

// Only a living NPC without an object gets a shadow. The result is true in every case, so it does
// not tell whether one was built.
bool CAI_BaseNPC::BuildPhysicsObject()
{
	if (m_lifeState == LIFE_ALIVE && !PhysicsObject())
		SetupPhysicsHull();
	return true;
}

void CAI_BaseNPC::TouchBegins(CBaseEntity *other)
{
	BaseClass::TouchBegins(other);
	if (other && other->m_MoveType == MOVETYPE_VPHYSICS)
		m_bCheckContacts = true;
}

void CAI_BaseNPC::SolvePhysicsContacts()
{
	// This return leaves m_bCheckContacts set, so a check asked for during a frame with no elapsed
	// time is not lost.
	if (!gpGlobals || gpGlobals->m_flFrameTime <= 0.0f || ai_auto_contact_solver.GetInt() == 0)
		return;
	// The request is cleared first and set again in the loop for each contact that qualifies, so
	// checking goes on while a prop touches the NPC and stops once none does.
	m_bCheckContacts = false;
	IPhysicsObject *shadow = PhysicsObject();
	if (m_MoveType != MOVETYPE_STEP || !shadow)
		return;

	// The snapshot has to be destroyed after use, which is why the loop leaves by break and not by
	// return.
	IPhysicsContactSnapshot *snapshot = shadow->CreateContactSnapshot();
	if (!snapshot)
		return;
	Vector shadowCentre;
	shadow->GetPosition(&shadowCentre, nullptr);
	const float top = CurrentAbsOrigin().z + AI_HullMaxs(GetHullType()).z;
	CBaseEntity *ground = GroundEntity();
	CBaseEntity *blocker = nullptr;
	float solverTime = 0.0f;
	for (; snapshot->IsValid(); snapshot->NextContact())
	{
		IPhysicsObject *other = snapshot->GetOtherObject();
		CBaseEntity *entity = other ? static_cast<CBaseEntity *>(other->GetGameData()) : nullptr;
		// Only awake props under 500 mass that are not the ground count. The entity under the
		// NPC's feet would otherwise keep the check running while it stands there.
		if (!entity || entity == ground || entity->m_MoveType != MOVETYPE_VPHYSICS || other->IsAsleep() ||
			other->GetMass() >= 500.0f)
			continue;
		m_bCheckContacts = true;
		Vector centre, point;
		other->GetPosition(&centre, nullptr);
		snapshot->GetContactPoint(point);
		// The prop's centre must lie within 5 units of the shadow's position, and the contact
		// within 2 units of the top of the normal hull. Only the first such prop gets a solver in
		// this call.
		if (LengthSquared(centre - shadowCentre) < 25.0f && std::fabs(point.z - top) <= 2.0f)
		{
			blocker = entity;
			solverTime = (other->GetGameFlags() & FVPHYSICS_PLAYER_HELD) ? 0.25f : 0.5f;
			break;
		}
	}
	shadow->DestroyContactSnapshot(snapshot);
	if (blocker)
	{
		// The filter is rechecked after the solver exists, so that contacts already made are
		// judged again with it in place.
		CreateNpcPhysicsSolver(this, blocker, true, solverTime);
		shadow->RecheckCollisionFilter();
	}
}

bool CAI_BaseNPC::AllowsContactWith(CBaseEntity *other)
{
	if (!other || other->m_MoveType != MOVETYPE_VPHYSICS)
		return true;
	if (ai_test_moveprobe_ignoresmall.GetInt() != 0 && InScriptedMovement())
	{
		IPhysicsObject *object = other->PhysicsObject();
		// Only awake props lighter than 40 are ignored, and only during scripted movement with the
		// test variable on. A prop without a physics object still blocks.
		if (object && !object->IsAsleep() && object->GetMass() < 40.0f)
			return false;
	}
	return true;
}
