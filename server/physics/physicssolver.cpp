/*
 * Gets a physics object out of an NPC, or lets a code-moved entity pass through a blocker, by
 * keeping their pair in the shared pair hash for a while. The create functions fill in a solver's
 * fields and then spawn it, since spawning reads them to choose the mode and schedule the first
 * think. From then on thinks decide whether an NPC solver lives on, while the motion controller
 * calls Simulate between thinks to supply the push. PrepareForRemoval is the counterpart of
 * spawning and must undo exactly what the current mode changed.
 */
#include "server/physics/physicssolver.h"

#include <cfloat>
#include <cmath>

#include "engine/ienginetrace.h"
#include "engine/ivphysics.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hull.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "game_shared/physics/physgametrace.h"
#include "server/physics/physicshook.h"
#include "game_shared/physics/physicssaverestore.h"
#include "game_shared/physics/ragdoll.h"
#include "server/player/baseplayer.h"

REGISTER_ENTITY_FACTORY(physics_npc_solver, CPhysicsNPCSolver);
REGISTER_ENTITY_FACTORY(physics_entity_solver, CPhysicsEntitySolver);

// ---------------------------------------------------------------------------
// Collision pairs

void PhysDisableEntityPairCollisions(CBaseEntity *entity0, CBaseEntity *entity1)
{
	if (!entity0 || !entity1 || !g_pEntityPairHash)
		return;
	// The pair goes into the hash before either entity refreshes, because the refresh has to see
	// the new pair. Enabling follows the same order with the removal.
	g_pEntityPairHash->AddObjectPair(entity0, entity1);
	entity0->RefreshCollisionRules();
	entity1->RefreshCollisionRules();
}

void PhysEnableEntityPairCollisions(CBaseEntity *entity0, CBaseEntity *entity1)
{
	if (!entity0 || !entity1 || !g_pEntityPairHash)
		return;
	g_pEntityPairHash->RemoveObjectPair(entity0, entity1);
	entity0->RefreshCollisionRules();
	entity1->RefreshCollisionRules();
}

bool PhysEntityPairCollisionsDisabled(CBaseEntity *entity0, CBaseEntity *entity1)
{
	return entity0 && entity1 && g_pEntityPairHash && g_pEntityPairHash->IsObjectPairInHash(entity0, entity1);
}

namespace
{
// Re-filters one object after its pair has changed; the callers have already ruled out null.
void RecheckUnlessStatic(IPhysicsObject *object)
{
	if (!object->IsStatic())
		object->RecheckCollisionFilter();
}
} // namespace

void PhysDisableObjectPairCollisions(IPhysicsObject *object0, IPhysicsObject *object1)
{
	if (!object0 || !object1 || !g_pEntityPairHash)
		return;
	// The key is the game data of both objects, not the objects themselves, so other physics
	// objects carrying the same game data fall under the same pair.
	g_pEntityPairHash->AddObjectPair(object0->GetGameData(), object1->GetGameData());
	RecheckUnlessStatic(object0);
	RecheckUnlessStatic(object1);
}

void PhysEnableObjectPairCollisions(IPhysicsObject *object0, IPhysicsObject *object1)
{
	if (!object0 || !object1 || !g_pEntityPairHash)
		return;
	g_pEntityPairHash->RemoveObjectPair(object0->GetGameData(), object1->GetGameData());
	RecheckUnlessStatic(object0);
	RecheckUnlessStatic(object1);
}

// ---------------------------------------------------------------------------
// physics_npc_solver

namespace
{
const uint16 kGameFlagPenetrating = 0x0040;
const int kMaxSolverObjects = 32;
// Compared with a squared speed, which saves a square root: 100 stands for 10 units per second.
const float kRestingSpeedSqr = 100.0f;
const float kHeadContactTolerance = 2.0f;
// The push is requested at 150 but is withheld once the object already moves at 75 along it, so
// the object is not accelerated without end.
const float kPushSpeed = 150.0f;
const float kPushedAwaySpeed = 75.0f;

// The top of the NPC's box above its origin: its hull's for an AI
// character, else its collision box's.
float HeadHeightAbove(CBaseEntity *npc)
{
	if (auto *ai = dynamic_cast<CAI_BaseNPC *>(npc))
		return AI_HullMaxs(ai->GetHullType()).z;
	return npc->CollisionProp()->BoxMaxs().z;
}
} // namespace

// Head of a singly linked list threaded through the solvers themselves. The constructor puts each
// new one in front and the destructor takes it out.
CPhysicsNPCSolver *CPhysicsNPCSolver::s_pFirst = nullptr;

// The list link is not saved, since constructing the restored solvers builds the list again. The
// controller is saved through the physics save operations and gets its event handler back in
// AfterRestore.
BEGIN_DATADESC(CPhysicsNPCSolver)
	DEFINE_FIELD(m_hNPC, FIELD_EHANDLE),
	DEFINE_FIELD(m_hEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_separationDuration, FIELD_FLOAT),
	DEFINE_FIELD(m_cancelTime, FIELD_TIME),
	DEFINE_FIELD(m_allowIntersection, FIELD_BOOLEAN),
	DEFINE_CUSTOM_FIELD(m_pController, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSMOTIONCONTROLLER)),
END_DATADESC()

CPhysicsNPCSolver::CPhysicsNPCSolver() : m_pNext(s_pFirst)
{
	s_pFirst = this;
}

CPhysicsNPCSolver::~CPhysicsNPCSolver()
{
	// Covers a solver deleted without PrepareForRemoval. After a normal removal the pointer is
	// already null and nothing happens.
	DestroyController();
	// Walks the links rather than the solvers, so unlinking the first one updates s_pFirst with no
	// special case.
	for (CPhysicsNPCSolver **link = &s_pFirst; *link; link = &(*link)->m_pNext)
	{
		if (*link == this)
		{
			*link = m_pNext;
			break;
		}
	}
}

CBaseEntity *CreateNpcPhysicsSolver(CBaseEntity *npc, CBaseEntity *physicsEntity, bool pushAtOnce,
	float separationDuration)
{
	if (!npc || !physicsEntity)
		return nullptr;
	// Each mode is refused by the mark its own kind leaves: a pushing solver leaves the pair in
	// the hash, a watching one sets the ignore time to FLT_MAX. This keeps a second solver of the
	// same kind from taking on the same work.
	if (pushAtOnce ? PhysEntityPairCollisionsDisabled(npc, physicsEntity)
				   : Now() <= physicsEntity->m_flNavIgnoreUntilTime)
		return nullptr;
	CBaseEntity *entity =
		CBaseEntity::CreateUnspawned("physics_npc_solver", Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), nullptr);
	CPhysicsNPCSolver *solver = dynamic_cast<CPhysicsNPCSolver *>(entity);
	if (!solver)
		return nullptr;
	// All four fields must be set before RunEntitySpawn, as SpawnEntity picks the mode from
	// m_allowIntersection and the think time from m_separationDuration.
	solver->m_hNPC = npc;
	solver->m_hEntity = physicsEntity;
	solver->m_separationDuration = separationDuration;
	solver->m_allowIntersection = pushAtOnce;
	RunEntitySpawn(solver);
	return solver;
}

void CPhysicsNPCSolver::SpawnEntity()
{
	if (m_allowIntersection)
		StartPushing();
	else if (CBaseEntity *entity = m_hEntity.Get(); entity && entity->m_flNavIgnoreUntilTime < FLT_MAX)
		entity->m_flNavIgnoreUntilTime = FLT_MAX;
	m_cancelTime = Now() + m_separationDuration;
	ScheduleThink(m_cancelTime);
}

// Reached from spawning or from CheckContact. Setting the flag here is what makes later thinks
// test for overlap and makes removal restore collisions instead of navigation.
void CPhysicsNPCSolver::StartPushing()
{
	m_allowIntersection = true;
	CBaseEntity *entity = m_hEntity.Get();
	IPhysicsObject *objects[kMaxSolverObjects];
	const int count = entity ? entity->ListPhysicsObjects(objects, kMaxSolverObjects) : 0;
	PhysDisableEntityPairCollisions(m_hNPC.Get(), entity);
	// An existing controller is reused. Without a physics environment there is none, and the
	// solver then only keeps the collisions off.
	if (!m_pController && g_pPhysicsEnvironment)
		m_pController = g_pPhysicsEnvironment->CreateMotionController(this);
	for (int i = 0; i < count; ++i)
	{
		if (m_pController)
			m_pController->AttachObject(objects[i], false);
		// A sleeping object is not simulated, so without waking it the controller would have
		// nothing to push.
		objects[i]->Wake();
	}
	if (m_pController)
		m_pController->SetPriority(IPhysicsMotionController::HIGH_PRIORITY);
}

void CPhysicsNPCSolver::DestroyController()
{
	if (m_pController && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyMotionController(m_pController);
	// Cleared even when the environment is gone, so that a second call cannot destroy the
	// controller twice.
	m_pController = nullptr;
}

IMotionEvent::simresult_e CPhysicsNPCSolver::Simulate(IPhysicsMotionController *, IPhysicsObject *object,
	float deltaTime, Vector &linear, Vector &angular)
{
	// Adapts the controller's callback to the plain overload, whose int results are the same
	// simresult_e values.
	return static_cast<simresult_e>(Simulate(object, deltaTime, linear, angular));
}

bool CPhysicsNPCSolver::IsIntersecting()
{
	CBaseEntity *npc = m_hNPC.Get();
	CBaseEntity *entity = m_hEntity.Get();
	if (!npc || !entity || !enginetrace)
		return false;
	const Vector &origin = npc->CurrentAbsOrigin();
	const Vector grow(1.0f, 1.0f, 1.0f);
	CTraceRay ray;
	// Start and end are the same point, so this is a test in place and not a sweep; only
	// m_bStartSolid matters. Growing the box by a unit means the object must be clear by more than
	// that before collisions come back.
	ray.InitBox(origin, origin, npc->CollisionProp()->BoxMins() - grow, npc->CollisionProp()->BoxMaxs() + grow);
	CTraceResult trace;
	enginetrace->ClipRayToEntity(ray, npc->GetSolidMask(), entity, &trace);
	return trace.m_bStartSolid;
}

// Needs a physics object on both sides; if either is missing it reports no contact, and RunThink
// then removes the solver.
bool CPhysicsNPCSolver::CheckContact()
{
	CBaseEntity *npc = m_hNPC.Get();
	CBaseEntity *entity = m_hEntity.Get();
	IPhysicsObject *npcObject = npc ? npc->PhysicsObject() : nullptr;
	IPhysicsObject *object = entity ? entity->PhysicsObject() : nullptr;
	if (!npcObject || !object)
		return false;
	bool touching = false;
	bool onHead = false;
	if (IPhysicsContactSnapshot *snapshot = object->CreateContactSnapshot())
	{
		for (; snapshot->IsValid(); snapshot->NextContact())
		{
			// The object may also touch the floor or other props; those contacts are passed over,
			// and the first one with the NPC decides the result.
			if (snapshot->GetOtherObject() != npcObject)
				continue;
			touching = true;
			Vector velocity(0.0f, 0.0f, 0.0f);
			object->GetVelocity(&velocity, nullptr);
			Vector point;
			snapshot->GetContactPoint(point);
			const float head = npc->CurrentAbsOrigin().z + HeadHeightAbove(npc);
			// With the top of the head at height 72, a contact between 70 and 74 counts, provided
			// the object is nearly at rest. A faster object is taken to be passing and stays under
			// watch.
			onHead = DotProduct(velocity, velocity) < kRestingSpeedSqr && fabsf(point.z - head) <= kHeadContactTolerance;
			break;
		}
		object->DestroyContactSnapshot(snapshot);
	}
	if (onHead || ((object->GetGameFlags() & kGameFlagPenetrating) && IsIntersecting()))
	{
		// Must be undone here: once pushing, PrepareForRemoval restores only collisions, and
		// navigation would go on ignoring the object for good.
		entity->m_flNavIgnoreUntilTime = 0.0f;
		StartPushing();
	}
	return touching;
}

void CPhysicsNPCSolver::RunThink()
{
	const bool keep = m_allowIntersection ? IsIntersecting() : CheckContact();
	if (!keep)
	{
		UTIL_RemoveEntity(this);
		return;
	}
	// Read again rather than remembered, because CheckContact may just have switched the solver to
	// pushing.
	if (m_allowIntersection)
	{
		CBaseEntity *entity = m_hEntity.Get();
		IPhysicsObject *object = entity ? entity->PhysicsObject() : nullptr;
		if (!object)
		{
			UTIL_RemoveEntity(this);
			return;
		}
		// Keeps an object that has come to rest inside the NPC simulating, so the push goes on
		// until the next check.
		object->Wake();
	}
	m_cancelTime = Now() + m_separationDuration;
	ScheduleThink(m_cancelTime);
}

int CPhysicsNPCSolver::Simulate(IPhysicsObject *object, float deltaTime, Vector &linear, Vector &angular)
{
	linear.Init();
	angular.Init();
	if (!object || !IsIntersecting())
		return SIM_NOTHING;
	// A held object is not pushed in this step; the hold is released first and the next think is
	// put off by a full separation time.
	if (object->GetGameFlags() & FVPHYSICS_PLAYER_HELD)
	{
		// A player carrying it lets go, and the solver waits its time again.
		if (CBasePlayer *host = UTIL_SinglePlayerHost())
			host->ReleaseHeldObject(m_hEntity.Get());
		m_cancelTime = Now() + m_separationDuration;
		ScheduleThink(m_cancelTime);
		return SIM_NOTHING;
	}
	Vector position;
	object->GetPosition(&position, nullptr);
	// The NPC handle needs no test here, as IsIntersecting has returned true and does so only when
	// both entities exist.
	Vector direction = position - m_hNPC.Get()->CurrentAbsOrigin();
	// Flattens the push while keeping its vertical sign. An offset of (30, 40, 20) becomes (30,
	// 40, 0.1), about (0.6, 0.8, 0.002) once normalized; an object straight above gives (0, 0,
	// 0.1) and is still pushed up instead of yielding a zero direction.
	direction.z = direction.z > 0.0f ? 0.1f : -0.1f;
	VectorNormalize(direction);
	Vector slide;
	PhysComputeContactSlide(object, direction * kPushSpeed, Vector(0.0f, 0.0f, 0.0f), &slide, nullptr, 0.0f);
	Vector velocity(0.0f, 0.0f, 0.0f);
	object->GetVelocity(&velocity, nullptr);
	Vector slideDirection = slide;
	VectorNormalize(slideDirection);
	// Only the speed along the slide counts, so an object moving fast in another direction is
	// still pushed.
	if (DotProduct(slideDirection, velocity) < kPushedAwaySpeed)
	{
		linear = slide;
		Vector point;
		IPhysicsObject *other = nullptr;
		// An object touching something gets gravity added back upwards, which offsets its weight
		// while it slides out.
		if (object->GetContactPoint(&point, &other))
			linear.z += sv_gravity.GetFloat();
	}
	return SIM_GLOBAL_ACCELERATION;
}

void CPhysicsNPCSolver::PrepareForRemoval()
{
	CBaseEntity *entity = m_hEntity.Get();
	// The two branches mirror the two modes. The controller goes before collisions return, so no
	// further push can reach the object.
	if (m_allowIntersection)
	{
		DestroyController();
		PhysEnableEntityPairCollisions(m_hNPC.Get(), entity);
	}
	else if (entity)
		entity->m_flNavIgnoreUntilTime = 0.0f;
	BaseClass::PrepareForRemoval();
}

void CPhysicsNPCSolver::AfterRestore()
{
	BaseClass::AfterRestore();
	// The restored controller runs this solver again.
	if (m_pController)
		m_pController->SetEventHandler(this);
	// The pair is not among the saved fields, so a pushing solver has to enter it again after a
	// load.
	if (m_allowIntersection)
		PhysDisableEntityPairCollisions(m_hNPC.Get(), m_hEntity.Get());
}

// ---------------------------------------------------------------------------
// physics_entity_solver

BEGIN_DATADESC(CPhysicsEntitySolver)
	DEFINE_FIELD(m_hMovingEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_hPhysicsBlocker, FIELD_EHANDLE),
	DEFINE_FIELD(m_separationDuration, FIELD_FLOAT),
	DEFINE_FIELD(m_cancelTime, FIELD_TIME),
	DEFINE_FIELD(m_savedCollisionGroup, FIELD_INTEGER),
END_DATADESC()

CBaseEntity *CreateEntityPhysicsSolver(CBaseEntity *movingEntity, CBaseEntity *physicsBlocker, bool disableCollisions,
	float separationDuration)
{
	(void)disableCollisions;
	// Also keeps the saved group right: a second solver on the same pair would record the debris
	// group as the one to restore.
	if (PhysEntityPairCollisionsDisabled(movingEntity, physicsBlocker))
		return nullptr;
	CBaseEntity *entity = CBaseEntity::CreateUnspawned("physics_entity_solver", Vector(0.0f, 0.0f, 0.0f),
		QAngle(0.0f, 0.0f, 0.0f), nullptr);
	CPhysicsEntitySolver *solver = dynamic_cast<CPhysicsEntitySolver *>(entity);
	if (!solver)
		return nullptr;
	solver->m_hMovingEntity = movingEntity;
	solver->m_hPhysicsBlocker = physicsBlocker;
	solver->m_separationDuration = separationDuration;
	RunEntitySpawn(solver);
	return solver;
}

void CPhysicsEntitySolver::SpawnEntity()
{
	// Scheduled before anything can return, so a solver whose blocker is gone still ends on time.
	ScheduleThink(gpGlobals->m_flCurTime + m_separationDuration);
	CBaseEntity *moving = m_hMovingEntity.Get();
	CBaseEntity *blocker = m_hPhysicsBlocker.Get();
	PhysDisableEntityPairCollisions(moving, blocker);
	if (!blocker)
		return;
	// Saved before the change, because PrepareForRemoval puts this value back.
	m_savedCollisionGroup = blocker->m_CollisionGroup;
	blocker->SetCollisionGroupValue(COLLISION_GROUP_DEBRIS);
	// The blocker drops the contacts the debris group no longer makes.
	if (IPhysicsObject *object = blocker->PhysicsObject())
		object->RecheckCollisionFilter();
}

void CPhysicsEntitySolver::RunThink()
{
	// Removal runs PrepareForRemoval, which does the restoring, so the timed end and an early
	// removal take the same path.
	UTIL_RemoveEntity(this);
}

void CPhysicsEntitySolver::PrepareForRemoval()
{
	// Either entity may have been deleted meanwhile; its handle then gives null and its part of
	// the restoring is skipped.
	CBaseEntity *moving = m_hMovingEntity.Get();
	CBaseEntity *blocker = m_hPhysicsBlocker.Get();
	if (moving && blocker)
		PhysEnableEntityPairCollisions(moving, blocker);
	if (blocker)
		blocker->SetCollisionGroupValue(m_savedCollisionGroup);
	BaseClass::PrepareForRemoval();
}
