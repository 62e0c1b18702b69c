/*
 * Emits drifting-free, fading sprites throughout the volume of the entity it is parented to. The
 * creating update attaches the effect to the particle manager, looks up the material and arms a
 * spawn timer. After that, UpdateEffect turns frame time into spawn events, each of which picks a
 * box, a random point in it and, if a constraint entity is set, tests that point before making a
 * particle. The step and draw methods then age and render the particles through cursors. A
 * positive timer interval is the sign that the start succeeded.
 */
#include "client/world/entityparticletrail.h"

#include <algorithm>
#include <cstddef>

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/materialtable.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/effecthelpers.h"
#include "client/effects/simpleemitter.h"
#include "engine/ienginetrace.h"
#include "engine/studio.h"
#include "game/clientclass.h"
#include "game_shared/animation/bonecache.h"
#include "game_shared/animation/studiomodelheader.h"
#include "tier1/clamptoint.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define TRAIL_OFFSET(field) static_cast<int>(offsetof(C_EntityParticleTrail, field))
ReceiveProp s_TrailProps[5];
ReceivePropTable s_TrailTable;

struct EntityParticleTrailTables
{
	// Entry 0 is a placeholder that Setup skips by taking p + 1 and n - 1, which leaves four
	// entries. s_TrailProps must be as long as the number of entries written here.
	EntityParticleTrailTables()
	{
		ReceiveProp *p = s_TrailProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseParticleEntity::GetReceiveTable());
		MakeReceivePropIntegerDefault(p[n++], "m_iMaterialName", TRAIL_OFFSET(m_iMaterialName), 4);
		// The nested table is placed at the offset of m_Info, so its own offsets count from the
		// start of that struct and not from the entity.
		MakeReceivePropTable(p[n++], "m_Info", TRAIL_OFFSET(m_Info), 0, EntityParticleTrailInfo_t::ReceiveTable());
		MakeReceivePropIntegerWithProxy(p[n++], "m_hConstraintEntity", TRAIL_OFFSET(m_hConstraintEntity), 4,
			ReceiveProxyEntityHandle);
		s_TrailTable.Setup(p + 1, n - 1, "DT_EntityParticleTrail");
	}
} s_EntityParticleTrailTables;

CClientClassRecord s_EntityParticleTrailClass("CEntityParticleTrail", CreateNetworkedEntityOf<C_EntityParticleTrail>,
	nullptr, &s_TrailTable);

// A received size as a particle's byte.
unsigned char TrailSizeByte(float size)
{
	return static_cast<unsigned char>(std::clamp(ClampToInt(size), 0, 255));
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_EntityParticleTrail, s_EntityParticleTrailClass, s_TrailTable)

C_EntityParticleTrail::~C_EntityParticleTrail()
{
	// Set only after a successful attach, so a trail that the manager refused does not try to
	// detach.
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(&m_EffectBinding);
}

void C_EntityParticleTrail::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
		Start();
}

void C_EntityParticleTrail::Start()
{
	CParticleMgr *manager = ParticleMgr();
	if (!manager->AttachEffect(&m_EffectBinding, this))
		return;
	// Stored before the material is looked up, so that a trail without a material still detaches
	// in the destructor.
	m_pParticleMgr = manager;
	const char *name = MaterialNameForIndex(m_iMaterialName);
	if (!name)
		return;
	m_hParticleMaterial = manager->FindMaterial(name);
	// 1 / 150 is about 0.0067 seconds between particles. This is the point where the interval
	// turns positive; both early returns above leave it at -1. With the next event at 0, the first
	// update spawns at once.
	m_tSpawnTimer.m_flInterval = 1.0f / kSpawnRate;
	m_tSpawnTimer.m_flNextEvent = 0.0f;
}

template <class PickBox>
void C_EntityParticleTrail::SpawnOverFrame(float frameTime, PickBox pick)
{
	float remaining = frameTime;
	// Without an interval (no material) the timer never fires.
	while (m_tSpawnTimer.m_flInterval > 0.0f && remaining >= m_tSpawnTimer.m_flNextEvent)
	{
		// What remains after the event is how long ago it happened within this frame, and so the
		// particle's age. With an interval of 0.00667, 0.005 to the next event and a frame of
		// 0.02, particles of age 0.015, 0.00833 and 0.00167 are spawned.
		remaining -= m_tSpawnTimer.m_flNextEvent;
		m_tSpawnTimer.m_flNextEvent = m_tSpawnTimer.m_flInterval;
		Vector mins, maxs;
		const Matrix3x4 *boxToWorld = pick(mins, maxs);
		// A null box still uses up its timer event, so such picks lower the spawn rate and are not
		// retried.
		if (boxToWorld)
			SpawnInBox(mins, maxs, *boxToWorld, remaining);
	}
	// Carries the unused time into the next frame, so the rate does not depend on the frame rate.
	// In the example above, 0.00667 - 0.00167 leaves 0.005.
	m_tSpawnTimer.m_flNextEvent -= remaining;
}

void C_EntityParticleTrail::UpdateEffect(float frameTime)
{
	C_BaseEntity *parent = GetMoveParentEntity();
	if (!parent)
		return;

	C_BaseAnimating *model = parent->AsAnimating();
	StudioModelHeader *studio = model ? model->StudioHeader() : nullptr;
	const int set = studio ? model->HitboxSet() : -1;
	// A null studio header makes set -1, so the test stops before studio is used. A null cache,
	// for whatever reason, leads to the collision box below.
	CBoneCache *cache = set >= 0 && studio->HitboxCount(set) > 0 ? model->GetBoneCache() : nullptr;
	if (cache)
	{
		// Starts out all null, so a bone that the cache does not fill in reads as null and its
		// pick is dropped.
		const Matrix3x4 *bones[MAXSTUDIOBONES] = {};
		cache->MapBonesToTable(bones, MAXSTUDIOBONES);
		const int count = studio->HitboxCount(set);
		SpawnOverFrame(frameTime, [&](Vector &mins, Vector &maxs) -> const Matrix3x4 * {
			const StudioHitbox *box = studio->HitboxAt(RandomInt(0, count - 1), set);
			// A box whose bone was not set up gets no particle.
			if (!box || box->m_nBone < 0 || box->m_nBone >= MAXSTUDIOBONES)
				return nullptr;
			mins = box->m_vecMins;
			maxs = box->m_vecMaxs;
			return bones[box->m_nBone];
		});
		return;
	}

	const Matrix3x4 &toWorld = parent->GetRenderToWorldMatrix();
	const Vector boxMins = parent->CollisionProp()->BoxMins();
	const Vector boxMaxs = parent->CollisionProp()->BoxMaxs();
	SpawnOverFrame(frameTime, [&](Vector &mins, Vector &maxs) -> const Matrix3x4 * {
		mins = boxMins;
		maxs = boxMaxs;
		return &toWorld;
	});
}

void C_EntityParticleTrail::SpawnInBox(const Vector &mins, const Vector &maxs, const Matrix3x4 &boxToWorld, float age)
{
	Vector local;
	// Each axis gets its own random fraction in the box's local space. Transforming the point
	// afterwards keeps it inside a rotated box.
	for (int axis = 0; axis < 3; ++axis)
		local[axis] = mins[axis] + RandomFloat(0.0f, 1.0f) * (maxs[axis] - mins[axis]);
	Vector world;
	TransformPoint3x4(local, boxToWorld, world);

	if (C_BaseEntity *constraint = ResolveClientHandle(m_hConstraintEntity))
	{
		// Without the trace interface the constraint can't be tested, so the point is dropped and
		// not let through.
		if (!enginetrace)
			return;
		CTraceRay ray;
		// Start and end are the same point, so the trace is a pure inside test: m_bStartSolid
		// tells whether the point lies within the constraint entity.
		ray.InitLine(world, world);
		CTraceResult trace;
		enginetrace->ClipRayToEntity(ray, 0xFFFFFFFFu, static_cast<IHandleEntity *>(constraint), &trace);
		if (!trace.m_bStartSolid)
			return;
	}

	// Allocated only once the point has passed its tests, so a rejected point takes no particle
	// from the manager.
	auto *particle = static_cast<SimpleEmitterParticle *>(
		m_EffectBinding.NewParticle(sizeof(SimpleEmitterParticle), m_hParticleMaterial));
	if (!particle)
		return;
	particle->m_Pos = world;
	particle->m_flRoll = static_cast<float>(RandomInt(0, 360));
	particle->m_flRollDelta = RandomFloat(-2.0f, 2.0f);
	particle->m_flLifetime = age;
	particle->m_flDieTime = m_Info.m_flLifetime;
	particle->m_uchColor[0] = 64;
	particle->m_uchColor[1] = 140;
	particle->m_uchColor[2] = 225;
	particle->m_uchStartAlpha = 64;
	particle->m_uchEndAlpha = 0;
	particle->m_uchStartSize = TrailSizeByte(m_Info.m_flStartSize);
	particle->m_uchEndSize = TrailSizeByte(m_Info.m_flEndSize);
	particle->m_iFlags = 0;
	particle->m_vecVelocity.Init(0.0f, 0.0f, 0.0f);
}

void C_EntityParticleTrail::StepParticles(ParticleSimulateCursor *cursor)
{
	const float t = cursor->m_flFrameTime;
	for (auto *p = static_cast<SimpleEmitterParticle *>(cursor->GetFirst()); p;
		 p = static_cast<SimpleEmitterParticle *>(cursor->GetNext()))
	{
		// The successor is stored before the particle can be freed, since its own link may not be
		// read after FreeParticle.
		cursor->m_pNextParticle = p->m_pNext;
		p->m_Pos += p->m_vecVelocity * t;
		p->m_flLifetime += t;
		// A die time that is no positive number ends the particle here.
		if (!(p->m_flLifetime < p->m_flDieTime))
			cursor->FreeParticle(p);
	}
}

void C_EntityParticleTrail::DrawParticles(ParticleRenderCursor *cursor)
{
	const Matrix4x4 &modelView = m_EffectBinding.GetManager()->m_mModelView;
	for (auto *p = static_cast<SimpleEmitterParticle *>(cursor->GetFirst()); p;)
	{
		Vector viewPosition;
		ModelViewTransform(modelView, p->m_Pos, viewPosition);
		const Vector colour(p->m_uchColor[0] / 255.0f, p->m_uchColor[1] / 255.0f, p->m_uchColor[2] / 255.0f);
		// The fraction of life used up, which drives both fades: halfway, alpha goes from 64 / 255
		// to half of that, and sizes 10 and 20 give 15. It relies on StepParticles removing
		// particles whose age has reached their die time.
		const float f = p->m_flLifetime / p->m_flDieTime;
		const float startAlpha = p->m_uchStartAlpha / 255.0f;
		const float alpha = startAlpha + f * (p->m_uchEndAlpha / 255.0f - startAlpha);
		const float size = static_cast<float>(
			ClampToInt(p->m_uchStartSize + (p->m_uchEndSize - p->m_uchStartSize) * f));
		DrawRotatedParticleQuad(cursor->GetDrawContext(), viewPosition, colour, alpha, size, 0.0f);
		// GetNext takes the depth of the particle just drawn, so the advance stands here, after
		// the view position is known, and not in the loop header.
		p = static_cast<SimpleEmitterParticle *>(cursor->GetNext(viewPosition.z));
	}
}
