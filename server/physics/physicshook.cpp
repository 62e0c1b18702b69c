/*
 * Runs the server's physics: fetches the engine's physics interfaces, keeps one environment per
 * level, steps it and hands the results back to entities. InitSystem has to find g_pPhysicsEngine
 * first, since OnLevelLoadBeforeEntities makes no environment without it. After the entities
 * think, PhysicsStep simulates, syncs entities with their moved objects, updates shadow entities
 * and then has g_CollisionEvents deliver what was held back. The global pointers are the shared
 * state, and those that belong to a level are null outside it. The remaining functions work on an
 * entity's objects or adjust a PhysSolid before an object is made from it.
 */
#include "server/physics/physicshook.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/icvar.h"
#include "engine/iengineserver.h"
#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/core/factorylist.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/serverframe.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/world.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physconstraint.h"
#include "game_shared/physics/physicsglue.h"
#include "game_shared/physics/physicssaverestore.h"
#include "server/physics/physicssounds.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

IPhysics *g_pPhysicsEngine = nullptr;
IPhysicsObjectPairHash *g_pEntityPairHash = nullptr;
IPhysicsSurfaceProps *g_pSurfaceProps = nullptr;
// Set in OnLevelLoadBeforeEntities and cleared in OnLevelUnloadAfterEntities, together with the
// pair hash, the world object and the shadow list.
IPhysicsEnvironment *g_pPhysicsEnvironment = nullptr;
IPhysicsObject *g_pWorldPhysicsObject = nullptr;
CUtlLinkedList<CHandle<CBaseEntity>> *g_pShadowEntityList = nullptr;

namespace
{
CPhysicsHook g_PhysicsHook;

// The environment's time step.
const float kPhysicsTimestep = 0.015f;
// Longest step; a step above kResetInterval (or below 0) is a clock jump.
const float kMaxStepInterval = 0.1f;
const float kResetInterval = 1.0f;
// Impact sounds go out at most this often.
const float kImpactSoundInterval = 0.05f;
// Objects of one entity looked at by the shared operations.
const int kMaxEntityObjects = 32;

// The step-time report (phys_speeds).
float s_flAverageStepTime = 0.0f;
int s_nLastReportedCount = 0;

// The variable can change while no level is loaded, hence the test.
void TimescaleChanged(ConVar *var, const char *oldValue)
{
	if (g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->ResetSimulationClock();
}

ConVar phys_speeds("phys_speeds", "0");
ConVar phys_timescale("phys_timescale", "1", 0, "Scale time for physics", TimescaleChanged);

// Keys of collision text the engine's parser does not know are skipped.
class CSkipKeys final : public IVPhysicsKeyHandler
{
public:
	void ParseKeyValue(void *data, const char *key, const char *value) override {}
	// Leaves the record alone, so this handler does not reset values that were in the solid before
	// parsing.
	void SetDefaults(void *data) override {}
};

// The factory answers with an untyped pointer, so T must be the interface that name stands for. A
// null answer stays null.
template <typename T> T *AskFactory(InterfaceFactory factory, const char *name)
{
	return static_cast<T *>(factory(name, nullptr));
}

// Called when a level's environment is set up, so it samples sv_gravity once per level; 800 is
// used if the variable can't be found.
float ServerGravity()
{
	ConVar *gravity = g_pCVar ? g_pCVar->FindVar("sv_gravity") : nullptr;
	return gravity ? gravity->GetFloat() : 800.0f;
}

double EngineTime()
{
	return engine ? engine->Time() : 0.0;
}
} // namespace

CPhysicsHook *PhysicsGameSystem()
{
	return &g_PhysicsHook;
}

bool PhysicsIsFinalTick()
{
	return g_PhysicsHook.IsFinalTick();
}

bool CPhysicsHook::InitSystem()
{
	FactoryList factories;
	FactoryList_Get(factories);
	m_pPhysicsFactory = factories.physicsFactory;
	// Cleared before the first return so that a failed start leaves no pointers from an earlier
	// one. A failure further down keeps the interfaces already found.
	g_pPhysicsEngine = nullptr;
	g_pCollisionModels = nullptr;
	g_pSurfaceProps = nullptr;
	if (!m_pPhysicsFactory)
		return false;
	g_pPhysicsEngine = AskFactory<IPhysics>(m_pPhysicsFactory, VPHYSICS_INTERFACE_VERSION);
	if (!g_pPhysicsEngine)
		return false;
	g_pCollisionModels = AskFactory<IPhysicsCollision>(m_pPhysicsFactory, VPHYSICS_COLLISION_INTERFACE_VERSION);
	if (!g_pCollisionModels)
		return false;
	g_pSurfaceProps = AskFactory<IPhysicsSurfaceProps>(m_pPhysicsFactory, VPHYSICS_SURFACEPROPS_INTERFACE_VERSION);
	if (!g_pSurfaceProps)
		return false;
	// The engine reads the surface-property manifest itself when it starts
	// (its traces number surfaces by it); the game's own files have been
	// parsed once it answers.
	m_bFinalTick = true;
	m_flImpactSoundTime = 0.0f;
	return true;
}

void CPhysicsHook::OnLevelLoadBeforeEntities()
{
	// An environment that already exists is kept, so a repeated call changes nothing.
	if (!g_pPhysicsEngine || g_pPhysicsEnvironment)
		return;
	g_pPhysicsEnvironment = g_pPhysicsEngine->CreateEnvironment();
	if (!g_pPhysicsEnvironment)
		return;
	g_pEntityPairHash = g_pPhysicsEngine->CreateObjectPairHash();
	// The environment draws its debugging through the engine's overlay.
	FactoryList factories;
	FactoryList_Get(factories);
	g_pPhysicsEnvironment->SetDebugOverlay(factories.engineFactory);
	g_pPhysicsEnvironment->EnableDeleteQueue(true);
	g_pPhysicsEnvironment->SetCollisionSolver(&g_CollisionEvents);
	g_pPhysicsEnvironment->SetCollisionEventHandler(&g_CollisionEvents);
	g_pPhysicsEnvironment->SetConstraintEventHandler(PhysConstraintEvents());
	g_pPhysicsEnvironment->SetObjectEventHandler(&g_CollisionEvents);
	g_pPhysicsEnvironment->SetSimulationTimestep(kPhysicsTimestep);
	// Gravity pulls along negative z: a value of 800 becomes (0, 0, -800).
	g_pPhysicsEnvironment->SetGravity(Vector(0.0f, 0.0f, -ServerGravity()));
	s_flAverageStepTime = 0.0f;
	g_pWorldPhysicsObject = PhysCreateWorldObjects(CurrentWorldEntity(),
		modelinfo ? modelinfo->GetCollisionModelSet(1) : nullptr, PhysDefaultObjectParams);
	g_pShadowEntityList = new CUtlLinkedList<CHandle<CBaseEntity>>;
	PhysicsPrecacheSurfaceSounds();
	// PhysicsStep returns at once while paused, so nothing moves until OnLevelLoadAfterEntities,
	// when the entities are in place.
	m_bPaused = true;
}

void CPhysicsHook::OnLevelLoadAfterEntities()
{
	m_bPaused = false;
}

void CPhysicsHook::OnLevelUnloadBeforeEntities()
{
	// Set before the entities are removed so that it is in force while their objects are
	// destroyed. The environment itself goes later, in OnLevelUnloadAfterEntities.
	if (g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->SetQuickDelete(true);
}

void CPhysicsHook::OnLevelUnloadAfterEntities()
{
	if (!g_pPhysicsEnvironment)
		return;
	// Model records and collision state are dropped while the environment they refer to still
	// exists.
	g_pPhysSaveRestoreManager->ForgetAllModels();
	g_CollisionEvents.StopAllFrictionSounds();
	g_CollisionEvents.Reset();
	if (g_pPhysicsEngine)
	{
		g_pPhysicsEngine->DestroyEnvironment(g_pPhysicsEnvironment);
		g_pPhysicsEngine->DestroyObjectPairHash(g_pEntityPairHash);
		g_pPhysicsEngine->DestroyAllCollisionSets();
	}
	// With these null, a late call to PhysDestroyObject, PhysicsStep or the shadow-list functions
	// has no effect.
	g_pPhysicsEnvironment = nullptr;
	g_pEntityPairHash = nullptr;
	g_pWorldPhysicsObject = nullptr;
	delete g_pShadowEntityList;
	g_pShadowEntityList = nullptr;
	m_ImpactSounds.RemoveAll();
	// Overrides that no entity took must not reach an entity of the same name in the next level.
	m_MassCentreOverrides.Purge();
}

void CPhysicsHook::FrameUpdatePostEntityThink()
{
	CVProfScope scope("CPhysicsHook::FrameUpdatePostEntityThink", 0, "Physics");
	// With no frame time the interval is 0, yet PhysicsStep still runs, so queued events are
	// delivered even when no time passes.
	const float interval = gpGlobals && gpGlobals->m_flFrameTime > 0.0f ? gpGlobals->m_flIntervalPerTick : 0.0f;
	// On alternate ticks physics makes up for the tick it sat out with two steps of one tick each:
	// at 0.015 s per tick that is 0.03 s in all. PhysicsIsFinalTick is false during the first
	// step, which lets other code act once per pair.
	if (IsSimulatingOnAlternateTicks())
	{
		m_bFinalTick = false;
		PhysicsStep(interval);
	}
	m_bFinalTick = true;
	PhysicsStep(interval);
}

void CPhysicsHook::BeforeClientUpdate()
{
	m_flImpactSoundTime += gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	// At 0.015 s per frame the sum runs 0.015, 0.03, 0.045, 0.06, so sounds play on the fourth
	// frame. The sum then restarts from 0 and the surplus 0.01 is not carried over.
	if (m_flImpactSoundTime > kImpactSoundInterval)
	{
		PhysicsPlayImpactSounds(m_ImpactSounds);
		m_flImpactSoundTime = 0.0f;
	}
}

void PhysicsStep(float dt)
{
	if (!g_pPhysicsEnvironment || g_PhysicsHook.IsPaused())
		return;
	// A step of 2 s counts as a clock jump and becomes 0, while one of 0.5 s is cut to 0.1.
	if (dt > kResetInterval || dt < 0.0f)
	{
		Msg("Reset physics clock\n");
		dt = 0.0f;
	}
	else if (dt > kMaxStepInterval)
	{
		dt = kMaxStepInterval;
	}
	dt *= phys_timescale.GetFloat();
	// The limit is applied again because the scale can lift the step over it: 0.05 s at scale 4
	// gives 0.2, cut to 0.1.
	if (dt > kMaxStepInterval)
		dt = kMaxStepInterval;

	const bool timed = phys_speeds.GetInt() != 0;
	const double start = timed ? EngineTime() : 0.0;

	// Touches are held back while objects are simulated and entities synced; DispatchTouchEvents
	// sends them once buffering is off.
	g_CollisionEvents.SetBufferTouches(true);
	g_pPhysicsEnvironment->Simulate(dt);

	const int count = g_pPhysicsEnvironment->GetActiveObjectCount();
	if (count > 0)
	{
		// The list keeps its room from step to step: a step allocates nothing.
		static CUtlVector<IPhysicsObject *> s_ActiveObjects;
		// The list is shared by all calls, so SyncFromPhysics must not lead back into PhysicsStep
		// while the loop runs.
		CUtlVector<IPhysicsObject *> &active = s_ActiveObjects;
		active.SetCount(count);
		g_pPhysicsEnvironment->GetActiveObjects(active.Base());
		for (int i = 0; i < count; ++i)
		{
			// The cast relies on game data being either a CBaseEntity or null. It is null for an
			// object that PhysDestroyObject has let go.
			CBaseEntity *entity = static_cast<CBaseEntity *>(active[i]->GetGameData());
			if (!entity)
				continue;
			if (entity->CollisionProp()->PhysicsStalesSurroundingBox())
				entity->CollisionProp()->MarkPartitionDirty();
			entity->SyncFromPhysics(active[i]);
		}
	}

	if (g_pShadowEntityList)
	{
		// The next index is read after the body has run, so ShadowPhysicsUpdated must leave the
		// current entry in the list.
		for (auto i = g_pShadowEntityList->Head(); g_pShadowEntityList->IsValidIndex(i); i = g_pShadowEntityList->Next(i))
		{
			CBaseEntity *entity = g_pShadowEntityList->Element(i).Get();
			if (!entity)
			{
				// Left in the list until its entity takes it out: reported
				// every step, never dereferenced.
				Msg("Dangling pointer to physics entity!!!\n");
				continue;
			}
			IPhysicsObject *object = entity->PhysicsObject();
			if (object && !object->IsAsleep())
				entity->ShadowPhysicsUpdated(object);
		}
	}

	if (timed)
	{
		// The floor of 0 covers a clock that reads earlier at the end than at the start.
		const float elapsed = static_cast<float>(std::max(0.0, EngineTime() - start));
		// A running average in which the newest step weighs a fifth: an average of 2 ms followed
		// by a step of 7 ms gives 1.6 + 1.4 = 3 ms.
		s_flAverageStepTime = s_flAverageStepTime * 0.8f + elapsed * 0.2f;
		// Testing the last count as well prints one closing line when the active objects drop to
		// zero, then stays silent while there are none.
		if (s_nLastReportedCount || count)
			Msg("Physics: %3d objects, %4.1fms / AVG: %4.1fms\n", count, elapsed * 1000.0f,
				s_flAverageStepTime * 1000.0f);
		s_nLastReportedCount = count;
	}

	// Buffering ends before the touches are dispatched. Impulses, velocities and damage follow, so
	// that what touch handlers queue can still be applied in this step. Removal comes last, so the
	// deliveries before it can still reach entities that are queued to go.
	g_CollisionEvents.SetBufferTouches(false);
	g_CollisionEvents.ExpireFrictionSounds();
	g_CollisionEvents.DispatchTouchEvents();
	g_CollisionEvents.UpdatePenetrations();
	g_CollisionEvents.ExpireFluidEvents();
	g_CollisionEvents.ApplyQueuedImpulses();
	g_CollisionEvents.ApplyQueuedVelocities();
	g_CollisionEvents.ApplyQueuedDamage();
	g_CollisionEvents.RemoveQueuedEntities();
}

// The damage test comes first and wins: while queued damage is being delivered the answer is
// false, even with a callback depth above zero. Otherwise it is true inside Simulate or a
// collision callback.
bool PhysicsInCallback()
{
	if (g_CollisionEvents.DeliveringDamage())
		return false;
	return (g_pPhysicsEnvironment && g_pPhysicsEnvironment->IsInSimulation()) || g_CollisionEvents.CallbackDepth() > 0;
}

// Adds up the entity's separate objects, so pieces of 10, 20 and 5 give 35. The array holds 32,
// and objects beyond that are not counted. A null entity weighs 0.
float PhysicsEntityMass(CBaseEntity *entity)
{
	IPhysicsObject *objects[kMaxEntityObjects];
	const int count = entity ? entity->ListPhysicsObjects(objects, kMaxEntityObjects) : 0;
	float mass = 0.0f;
	for (int i = 0; i < count; ++i)
		mass += objects[i]->GetMass();
	return mass;
}

float PhysicsTimeScale()
{
	return phys_timescale.GetFloat();
}

void PhysicsAddShadowEntity(CBaseEntity *entity)
{
	if (!entity || !g_pShadowEntityList)
		return;
	// Looked up first so that an entity added twice is in the list once and gets one update per
	// step.
	CHandle<CBaseEntity> handle(entity);
	if (!g_pShadowEntityList->IsValidIndex(g_pShadowEntityList->Find(handle)))
		g_pShadowEntityList->AddToTail(handle);
}

// Also sweeps out entries whose entity no longer exists, the ones PhysicsStep reports as dangling.
void PhysicsRemoveShadowEntity(CBaseEntity *entity)
{
	if (!g_pShadowEntityList)
		return;
	CHandle<CBaseEntity> handle(entity);
	for (auto i = g_pShadowEntityList->Head(); g_pShadowEntityList->IsValidIndex(i);)
	{
		// Read before the removal, since a removed entry can no longer lead to its successor.
		const auto next = g_pShadowEntityList->Next(i);
		if (g_pShadowEntityList->Element(i) == handle || !g_pShadowEntityList->Element(i).Get())
			g_pShadowEntityList->Remove(i);
		i = next;
	}
}

int PhysicsShadowEntityCount()
{
	return g_pShadowEntityList ? g_pShadowEntityList->Count() : 0;
}

void PhysicsSetFloating(IPhysicsObject *object, bool enable)
{
	if (!object)
		return;
	const uint16 flags = object->GetCallbackFlags();
	// Touches a single bit and keeps the other callback flags: 0x1003 becomes 0x0003 when
	// disabled. The cast is needed because the bit operations yield an int.
	object->SetCallbackFlags(enable ? static_cast<uint16>(flags | 0x1000) : static_cast<uint16>(flags & ~0x1000));
}

// The object must not be null; unlike PhysicsClearVelocity, there is no test.
Matrix3x4 PhysicsObjectToWorld(IPhysicsObject *object)
{
	Vector origin;
	QAngle angles;
	object->GetPosition(&origin, &angles);
	Matrix3x4 m;
	AnglesOriginToMatrix3x4(angles, origin, m);
	return m;
}

void PhysicsTransformObject(IPhysicsObject *object, const Matrix3x4 &transform)
{
	Matrix3x4 moved;
	// The transform stands on the left, so it acts in world space: a shift of (10, 0, 0) takes an
	// object at (5, 0, 0) to (15, 0, 0) whatever its angles, and a rotation turns it about the
	// world origin.
	ConcatMatrix3x4(transform, PhysicsObjectToWorld(object), moved);
	Vector origin;
	QAngle angles;
	Matrix3x4ToAngles(moved, angles);
	// Column 3 of the matrix holds the position.
	Matrix3x4ColumnToVector(moved, 3, origin);
	object->SetPosition(origin, angles, true);
}

void PhysicsClearVelocity(IPhysicsObject *object)
{
	if (!object)
		return;
	// One zero vector serves for both the linear and the angular velocity.
	const Vector zero(0.0f, 0.0f, 0.0f);
	object->SetVelocity(&zero, &zero);
	if (IPhysicsContactSnapshot *snapshot = object->CreateContactSnapshot())
	{
		while (snapshot->IsValid())
			snapshot->NextContact();
		object->DestroyContactSnapshot(snapshot);
	}
}

// The given object only decides whether anything happens. If it is moveable, all objects the
// entity lists are stopped and put to sleep, up to 32.
void PhysicsForceEntityToSleep(CBaseEntity *entity, IPhysicsObject *object)
{
	if (!entity || !object || !object->IsMoveable())
		return;
	DevMsg(2, "Putting entity to sleep: %s\n", entity->GetClassname());
	IPhysicsObject *objects[kMaxEntityObjects];
	const int count = entity->ListPhysicsObjects(objects, kMaxEntityObjects);
	for (int i = 0; i < count; ++i)
	{
		// Stopped before sleeping, so that the object does not keep its old motion for when it
		// wakes.
		PhysicsClearVelocity(objects[i]);
		objects[i]->Sleep();
	}
}

void PhysicsMarkPenetrating(CBaseEntity *entity, bool on)
{
	if (!entity)
		return;
	IPhysicsObject *objects[kMaxEntityObjects];
	const int count = entity->ListPhysicsObjects(objects, kMaxEntityObjects);
	for (int i = 0; i < count; ++i)
	{
		// Static objects keep their flags; on the others just one bit changes.
		if (objects[i]->IsStatic())
			continue;
		const uint16 flags = objects[i]->GetGameFlags();
		objects[i]->SetGameFlags(on ? static_cast<uint16>(flags | 0x0040) : static_cast<uint16>(flags & ~0x0040));
	}
}

// Returns the object of the first entity with that name that has one; entities without an object
// are passed over. A second match does not change the answer: it brings a warning and ends the
// search.
IPhysicsObject *PhysicsFindNamedObject(const char *name)
{
	if (!name || !name[0])
		return nullptr;
	IPhysicsObject *found = nullptr;
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name); entity;
		 entity = gEntList.FindEntityNamed(entity, name))
	{
		IPhysicsObject *object = entity->PhysicsObject();
		if (!object)
			continue;
		if (!found)
		{
			found = object;
			continue;
		}
		DevWarning(1, "Physics entity/constraint attached to more than one entity with the name %s!!!\n", name);
		for (CBaseEntity *other = gEntList.FindEntityNamed(entity, name); other;
			 other = gEntList.FindEntityNamed(other, name))
			DevWarning(1, "Found %s\n", other->GetClassname());
		break;
	}
	return found;
}

// Takes keys and values separated by commas and lets the engine's parser read them as a solid
// block. The override mass,50 becomes solid { "mass" "50" }, so the mass in the given solid is
// replaced.
void PhysicsApplySolidOverride(PhysSolid &solid, const char *overrideText)
{
	if (!overrideText || !g_pCollisionModels)
		return;
	// "solid { " "piece" "piece" ... "}" in a 4096-byte buffer. A piece that
	// would not fit ends the text there (the closing brace always fits), so
	// a long override never runs past the buffer.
	const int kBufferSize = 4096;
	const int kMaxPiece = 255;
	char text[kBufferSize];
	int length = snprintf(text, sizeof(text), "solid { ");
	const char *cursor = overrideText;
	while (*cursor)
	{
		char piece[kMaxPiece + 1];
		int n = 0;
		while (cursor[n] && cursor[n] != ',' && n < kMaxPiece)
		{
			piece[n] = cursor[n];
			++n;
		}
		piece[n] = 0;
		// Text past the longest piece up to the comma is dropped.
		const char *comma = strchr(cursor, ',');
		cursor = comma ? comma + 1 : cursor + strlen(cursor);
		// An empty piece ends the list: in mass,50,,drag,2 the drag is not read.
		if (!piece[0])
			break;
		// A piece needs its n characters plus two quotes and a space, and one more is kept for the
		// brace. With a piece of 255 characters, the largest length still accepted is 3835: 3835 +
		// 259 = 4094.
		if (length + n + 3 + 1 >= kBufferSize - 1)
			break;
		length += snprintf(text + length, sizeof(text) - static_cast<size_t>(length), "\"%s\" ", piece);
		if (!comma)
			break;
	}
	snprintf(text + length, sizeof(text) - static_cast<size_t>(length), "}");

	// Kept aside and put back after parsing, so the override text cannot switch collisions on or
	// off.
	const bool enableCollisions = solid.params.enableCollisions;
	IVPhysicsKeyParser *parser = g_pCollisionModels->VPhysicsKeyParserCreate(text);
	if (parser)
	{
		CSkipKeys skip;
		parser->ParseSolid(&solid, &skip);
		g_pCollisionModels->VPhysicsKeyParserDestroy(parser);
	}
	solid.params.enableCollisions = enableCollisions;
}

// An override without an entity name could never be matched, so it is not stored. Several for one
// name may be stored; each is used up by one PhysicsTakeMassCentreOverride call.
void PhysicsSetMassCentreOverride(const MassCentreOverride &override)
{
	if (override.entityName)
		g_PhysicsHook.m_MassCentreOverrides.AddToTail(override);
}

// Uses up the first override stored under the entity's name and writes its mass centre into the
// solid, in the entity's local space. The entity must already be at its place in the world,
// because override points are world positions.
void PhysicsTakeMassCentreOverride(CBaseEntity *entity, const PhysCollideSet *collide, PhysSolid &solid)
{
	if (!entity || !entity->m_iName)
		return;
	CUtlVector<MassCentreOverride> &overrides = g_PhysicsHook.m_MassCentreOverrides;
	int found = -1;
	for (int i = 0; i < overrides.Count(); ++i)
	{
		if (overrides[i].entityName == entity->m_iName)
		{
			found = i;
			break;
		}
	}
	if (found < 0)
		return;
	const MassCentreOverride override = overrides[found];
	const Matrix3x4 &toWorld = entity->EntityToWorld();
	if (override.kind == MassCentreOverride::POINT)
	{
		InverseTransformPoint3x4(override.point, toWorld, solid.massCenterOverride);
	}
	else
	{
		// Without a usable collision model the centre stays at the entity's origin, and that point
		// is projected instead.
		Vector centre(0.0f, 0.0f, 0.0f), worldCentre;
		const CPhysCollide *model = collide && solid.index >= 0 && solid.index < collide->solidCount
			? collide->solids[solid.index]
			: nullptr;
		if (g_pCollisionModels && model)
			g_pCollisionModels->CollideGetMassCenter(model, &centre);
		TransformPoint3x4(centre, toWorld, worldCentre);
		// Projects the mass centre onto the line through point along axis, which must have unit
		// length. With point (0, 0, 10), axis (1, 0, 0) and a centre at (5, 3, 2), the factor is 5
		// - 0 and the result (5, 0, 10).
		const Vector projected =
			override.point + override.axis * (DotProduct(worldCentre, override.axis) - DotProduct(override.point, override.axis));
		InverseTransformPoint3x4(projected, toWorld, solid.massCenterOverride);
	}
	// The last entry fills the gap, so the order of the remaining overrides is not kept.
	overrides.FastRemove(found);
	// A centre within 1/32 of a unit from the local origin leaves the parameters as they were. The
	// pointer set here leads into the solid itself, so solid must stay alive and in place until
	// the object is made.
	if (solid.massCenterOverride.Length() > 0.03125f)
		solid.params.massCenterOverride = &solid.massCenterOverride;
}

void PhysicsPrecacheSurfaceSounds()
{
	if (!g_pSurfaceProps)
		return;
	const int count = g_pSurfaceProps->SurfacePropCount();
	for (int i = 0; i < count; ++i)
	{
		SurfaceSoundData *sounds = g_pSurfaceProps->GetSurfaceSounds(i);
		if (!sounds)
			continue;
		for (int s = 0; s < SURFACE_SOUND_COUNT; ++s)
		{
			const char *name = sounds->names[s];
			// 0xFFFF marks a surface sound without a name, so each handle is written either way.
			sounds->handles[s] =
				name && name[0] ? static_cast<uint16>(CBaseEntity::PrecacheScriptSound(name)) : static_cast<uint16>(0xFFFF);
		}
	}
}

void PhysicsForEachActiveEntity(void (*function)(CBaseEntity *entity))
{
	if (!g_pPhysicsEnvironment)
		return;
	const int count = g_pPhysicsEnvironment->GetActiveObjectCount();
	if (count <= 0)
		return;
	// A list of its own rather than the one in PhysicsStep, filled before the first call to
	// function. An entity with several active objects is passed once for each of them.
	CUtlVector<IPhysicsObject *> active;
	active.SetCount(count);
	g_pPhysicsEnvironment->GetActiveObjects(active.Base());
	for (int i = 0; i < count; ++i)
	{
		if (CBaseEntity *entity = static_cast<CBaseEntity *>(active[i]->GetGameData()))
			function(entity);
	}
}
