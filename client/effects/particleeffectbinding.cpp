/*
 * Owns one effect's particles and carries them through each frame's step and draws. Particles hang
 * in circular lists, one batch per page group, which NewParticle fills and FreeParticle empties.
 * StepParticles hands each batch to the effect and refreshes the bounding box, whose larger
 * changes RefreshLeafRegistration reports to the leaf system. DrawModel wraps the batches in
 * BeginDraw and EndDraw, and the effect walks each batch with a render cursor whose sort keys
 * reorder the list for the next draw. The box is kept in world space, while particle positions may
 * be in the space of the local transform.
 */
#include "client/effects/particleeffectbinding.h"

#include <cfloat>
#include <cstdint>
#include <cstdio>

#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/particleeffect.h"
#include "client/view/clientleafsystem.h"
#include "client/view/iviewrender.h"
#include "client/view/viewconvars.h"
#include "client/world/meshbuilder.h"
#include "client/world/refracttexture.h"
#include "engine/basehandle.h"
#include "engine/idebugoverlay.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imesh.h"
#include "engine/viewsetup.h"
#include "tier0/dbg.h"
#include "tier0/memalloc.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"

extern ConVar r_drawparticles;
extern ConVar particle_simulateoverflow;
extern ConVar cl_particleeffect_aabb_buffer;
extern ConVar cl_particles_show_bbox;

namespace
{
// Quads a batch draw reserves, and particles written between flushes.
constexpr int kQuadsPerBatch = 800;
// At 200 particles a flush, the 800 reserved quads leave room for four per particle; an effect
// that writes more needs these two changed together.
constexpr int kParticlesPerFlush = 200;

bool IsIdentity(const Matrix4x4 &m)
{
	for (int r = 0; r < 4; ++r)
	{
		for (int c = 0; c < 4; ++c)
		{
			if (m[r][c] != (r == c ? 1.0f : 0.0f))
				return false;
		}
	}
	return true;
}

Matrix3x4 UpperRows(const Matrix4x4 &m)
{
	Matrix3x4 out;
	for (int r = 0; r < 3; ++r)
	{
		for (int c = 0; c < 4; ++c)
			out[r][c] = m[r][c];
	}
	return out;
}

// The lists are rings closed by a sentinel, so neither neighbour is ever null and the ends need no
// special case.
void LinkAfter(ParticleHeader *after, ParticleHeader *particle)
{
	particle->m_pPrev = after;
	particle->m_pNext = after->m_pNext;
	after->m_pNext->m_pPrev = particle;
	after->m_pNext = particle;
}

void Unlink(ParticleHeader *particle)
{
	particle->m_pPrev->m_pNext = particle->m_pNext;
	particle->m_pNext->m_pPrev = particle->m_pPrev;
}

void InitSentinel(ParticleHeader &sentinel)
{
	sentinel.m_pPrev = sentinel.m_pNext = &sentinel;
	sentinel.m_pSubTexture = nullptr;
	sentinel.m_Pos.Init(0, 0, 0);
}

void GrowBox(Vector &mins, Vector &maxs, const Vector &p)
{
	for (int i = 0; i < 3; ++i)
	{
		if (p[i] < mins[i])
			mins[i] = p[i];
		if (p[i] > maxs[i])
			maxs[i] = p[i];
	}
}

const CBaseHandle s_NoHandle;
const QAngle s_ZeroAngles(0, 0, 0);
} // namespace

// ---------------------------------------------------------------------------
// The default renderable.

const CBaseHandle &CDefaultClientRenderable::GetEntityHandle() const
{
	return s_NoHandle;
}

const QAngle &CDefaultClientRenderable::GetDrawAngles()
{
	return s_ZeroAngles;
}

void CDefaultClientRenderable::GetDrawBoundsWorld(Vector &mins, Vector &maxs)
{
	GetDrawBounds(mins, maxs);
	const Vector &origin = GetDrawOrigin();
	mins += origin;
	maxs += origin;
}

// ---------------------------------------------------------------------------
// Cursors and sorting.

void ParticleSimulateCursor::FreeParticle(ParticleHeader *particle)
{
	m_pBinding->FreeParticle(particle);
}

ParticleRenderCursor::ParticleRenderCursor(CParticleEffectBinding *binding, ParticleMaterialBatch *batch,
	ParticleDrawContext *context, MeshBuilder *meshBuilder, IMesh *mesh, bool bucketSort)
	: m_pBinding(binding), m_pBatch(batch), m_pContext(context), m_pMeshBuilder(meshBuilder), m_pMesh(mesh),
	  m_bBucketSort(bucketSort)
{
}

ParticleHeader *ParticleRenderCursor::GetFirst()
{
	m_bGotFirst = true;
	ParticleHeader *first = m_pBatch->m_Particles.m_pNext;
	if (first == &m_pBatch->m_Particles)
	{
		m_pCurParticle = nullptr;
		return nullptr;
	}
	m_pCurParticle = first;
	m_pContext->m_pSubTexture = first->m_pSubTexture;
	return first;
}

// The key belongs to the particle handed out last, not to the one about to be returned. Depending
// on the mode, the call records the key for a bucket sort after the walk or does its share of one
// bubble pass; both move smaller keys towards the head, which is drawn first.
ParticleHeader *ParticleRenderCursor::GetNext(float sortKey)
{
	ParticleHeader *sentinel = &m_pBatch->m_Particles;
	if (!m_pCurParticle || m_pCurParticle == sentinel)
		return nullptr;

	if (++m_nParticlesSinceFlush >= kParticlesPerFlush)
	{
		if (m_pMeshBuilder && m_pMesh)
		{
			m_pMeshBuilder->FinishMesh(true);
			m_pMeshBuilder->BeginMesh(m_pMesh, MATERIAL_QUADS, kQuadsPerBatch);
		}
		m_nParticlesSinceFlush = 0;
	}

	// Read before any relinking, because the bubble step changes the current particle's next
	// pointer.
	ParticleHeader *following = m_pCurParticle->m_pNext;
	if (m_bBucketSort)
	{
		if (sortKey < m_flMinSortKey)
			m_flMinSortKey = sortKey;
		if (sortKey > m_flMaxSortKey)
			m_flMaxSortKey = sortKey;
		if (m_nSortKeys < kMaxParticles)
			m_SortKeys[m_nSortKeys++] = sortKey;
	}
	else if (m_pCurParticle == sentinel->m_pNext)
	{
		m_flPrevSortKey = sortKey;
	}
	else if (m_flPrevSortKey > sortKey)
	{
		// One bubble step: the particle moves one place towards the head.
		ParticleHeader *previous = m_pCurParticle->m_pPrev;
		// The previous key stays as it is, since its particle still stands right before the
		// following one. Keys 5, 3, 4 become 3, 5, 4 and then 3, 4, 5.
		Unlink(m_pCurParticle);
		LinkAfter(previous->m_pPrev, m_pCurParticle);
	}
	else
	{
		m_flPrevSortKey = sortKey;
	}

	m_pCurParticle = following;
	if (following == sentinel)
		return nullptr;
	m_pContext->m_pSubTexture = following->m_pSubTexture;
	return following;
}

// Spreads the batch over 32 rings by key and strings them together again, without allocating.
// Particles in the same bucket keep their order, since being pushed to the front twice reverses
// them twice, and those beyond keyCount stay behind the sorted ones.
void ParticleSortBuckets(ParticleMaterialBatch *batch, const float *keys, int keyCount, float minKey, float maxKey)
{
	ParticleHeader buckets[32];
	for (ParticleHeader &bucket : buckets)
		InitSentinel(bucket);

	ParticleHeader *sentinel = &batch->m_Particles;
	const float range = maxKey - minKey;
	ParticleHeader *particle = sentinel->m_pNext;
	for (int i = 0; i < keyCount && particle != sentinel; ++i)
	{
		ParticleHeader *next = particle->m_pNext;
		float f = 0.0f;
		if (maxKey != minKey)
			f = (keys[i] - minKey) / range;
		// Keys outside the gathered range (or NaN) go to the nearest bucket.
		if (!(f >= 0.0f))
			f = 0.0f;
		else if (f > 1.0f)
			f = 1.0f;
		// The factor just under 32 keeps f = 1 at 31, so the index never goes below 0. With keys
		// from 0 to 10, key 10 lands in bucket 0, 5 in bucket 16 and 0 in bucket 31.
		const int bucket = 31 - static_cast<int>(f * 31.9999f);
		Unlink(particle);
		LinkAfter(&buckets[bucket], particle);
		particle = next;
	}

	for (ParticleHeader &bucket : buckets)
	{
		// Each bucket is emptied to the head of the list in turn, so bucket 31 with the smallest
		// keys goes in last and ends up first.
		while (bucket.m_pNext != &bucket)
		{
			ParticleHeader *front = bucket.m_pNext;
			Unlink(front);
			LinkAfter(sentinel, front);
		}
	}
}

// ---------------------------------------------------------------------------
// The binding.

CParticleEffectBinding::CParticleEffectBinding()
{
	m_LocalSpaceTransform.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
	m_SavedView = m_SavedModel = m_LocalSpaceTransform;
}

CParticleEffectBinding::~CParticleEffectBinding()
{
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(this);
	FreeAllParticles();
}

const Vector &CParticleEffectBinding::GetDrawOrigin()
{
	static const Vector s_Origin(0, 0, 0);
	return m_pSim ? m_pSim->GetSortPosition() : s_Origin;
}

// The result is relative to the draw origin: with m_Min.x at 90, the origin at 100 and a margin of
// 5, mins.x is -15.
void CParticleEffectBinding::GetDrawBounds(Vector &mins, Vector &maxs)
{
	const Vector &origin = GetDrawOrigin();
	const Vector margin(m_flRenderMargin, m_flRenderMargin, m_flRenderMargin);
	mins = m_Min - origin - margin;
	maxs = m_Max - origin + margin;
}

// The matrix is one static shared by all bindings, so a result must be used or copied before the
// next call.
const Matrix3x4 &CParticleEffectBinding::GetRenderToWorldMatrix()
{
	static Matrix3x4 s_Matrix;
	const Vector &origin = GetDrawOrigin();
	for (int r = 0; r < 3; ++r)
	{
		for (int c = 0; c < 3; ++c)
			s_Matrix[r][c] = r == c ? 1.0f : 0.0f;
		s_Matrix[r][3] = origin[r];
	}
	return s_Matrix;
}

ParticleHeader *CParticleEffectBinding::NewParticle(int size, ParticleMaterialHandle material)
{
	if (size > kParticleBlockSize)
		return nullptr;
	if (particle_simulateoverflow.GetInt() != 0 && ParticleRandomInt(0, 0x7FFF) % 10 <= 6)
		return nullptr;
	CParticleMgr *manager = m_pParticleMgr ? m_pParticleMgr : ParticleMgr();
	if (manager->GetLiveParticleCount() >= kMaxParticles)
		return nullptr;
	auto *particle = static_cast<ParticleHeader *>(manager->AllocParticleMemory(kParticleBlockSize));
	if (!particle)
		return nullptr;

	if (!material)
		material = manager->GetDefaultMaterialEntry();
	ParticleMaterialBatch *batch = FindOrAddBatch(material->m_pGroup);
	// New particles go in at the head, so they come first in the walk until a sort moves them.
	// Only the links and the sub-texture are filled in here; the caller sets the position and the
	// rest.
	LinkAfter(&batch->m_Particles, particle);
	particle->m_pSubTexture = material;
	++m_nActiveParticles;
	return particle;
}

ParticleMaterialBatch *CParticleEffectBinding::FindOrAddBatch(ParticlePageGroup *group)
{
	const int bucket = static_cast<int>((reinterpret_cast<uintptr_t>(group) >> 6) & 7);
	for (ParticleMaterialBatch *batch = m_BatchHash[bucket]; batch; batch = batch->m_pNextInBucket)
	{
		if (batch->m_pGroup == group)
			return batch;
	}
	ParticleMaterialBatch *batch = new ParticleMaterialBatch;
	batch->m_pGroup = group;
	InitSentinel(batch->m_Particles);
	batch->m_pNextInBucket = m_BatchHash[bucket];
	m_BatchHash[bucket] = batch;
	// Appended at the tail, so batches are stepped and drawn in order of creation, and one added
	// during a step is still reached by that step's loop. An emptied batch stays until
	// FreeAllParticles.
	if (m_pLastBatch)
		m_pLastBatch->m_pNextBatch = batch;
	else
		m_pFirstBatch = batch;
	m_pLastBatch = batch;
	return batch;
}

void CParticleEffectBinding::FreeParticle(ParticleHeader *particle)
{
	// The order matters: the effect's callback must see the lowered count to recognise its last
	// particle, and must still be able to read the particle's memory.
	Unlink(particle);
	--m_nActiveParticles;
	if (m_pSim)
		m_pSim->OnParticleFreed(particle);
	CParticleMgr *manager = m_pParticleMgr ? m_pParticleMgr : ParticleMgr();
	manager->FreeParticleMemory(particle);
}

void CParticleEffectBinding::FreeAllParticles()
{
	// Particles are only ever allocated once attached; an unattached binding
	// has nothing to free.
	if (!m_pParticleMgr)
		return;
	for (ParticleMaterialBatch *batch = m_pFirstBatch; batch;)
	{
		while (batch->m_Particles.m_pNext != &batch->m_Particles)
			FreeParticle(batch->m_Particles.m_pNext);
		ParticleMaterialBatch *next = batch->m_pNextBatch;
		delete batch;
		batch = next;
	}
	m_pFirstBatch = m_pLastBatch = nullptr;
	// The hash chains ran through the batches just deleted; a stale entry would be followed by the
	// next FindOrAddBatch.
	for (ParticleMaterialBatch *&bucket : m_BatchHash)
		bucket = nullptr;
}

int CParticleEffectBinding::CollectParticles(int maxCount, ParticleHeader **particles)
{
	int count = 0;
	for (ParticleMaterialBatch *batch = m_pFirstBatch; batch; batch = batch->m_pNextBatch)
	{
		ParticleHeader *sentinel = &batch->m_Particles;
		for (ParticleHeader *p = sentinel->m_pNext; p != sentinel; p = p->m_pNext)
		{
			if (count >= maxCount)
				return count;
			particles[count++] = p;
		}
	}
	return count;
}

void CParticleEffectBinding::SetBounds(const Vector &mins, const Vector &maxs, bool disableAutoBounds)
{
	m_Min = mins;
	m_Max = maxs;
	if (disableAutoBounds)
		m_Flags &= ~BINDING_AUTO_BOUNDS;
}

bool CParticleEffectBinding::IncludePoint(const Vector &point)
{
	if (m_nActiveParticles == 0)
	{
		m_Min = m_Max = point;
		return true;
	}
	const Vector oldMin = m_Min, oldMax = m_Max;
	GrowBox(m_Min, m_Max, point);
	return oldMin != m_Min || oldMax != m_Max;
}

void CParticleEffectBinding::SetRenderMargin(float margin)
{
	if (margin == m_flRenderMargin)
		return;
	m_flRenderMargin = margin;
	if (m_hRenderHandle != INVALID_CLIENT_RENDER_HANDLE)
		ClientLeafSystem()->MarkRenderableMoved(m_hRenderHandle);
}

void CParticleEffectBinding::SetLocalTransform(const Matrix3x4 &transform)
{
	for (int r = 0; r < 3; ++r)
	{
		for (int c = 0; c < 4; ++c)
			m_LocalSpaceTransform[r][c] = transform[r][c];
	}
	m_LocalSpaceTransform[3][0] = m_LocalSpaceTransform[3][1] = m_LocalSpaceTransform[3][2] = 0.0f;
	m_LocalSpaceTransform[3][3] = 1.0f;
	m_bLocalSpaceTransformIdentity = IsIdentity(m_LocalSpaceTransform);
}

void CParticleEffectBinding::SetDrawInViewModelPass(bool draw)
{
	if (draw)
	{
		// Choosing the view-model pass takes the effect out of the leaf drawing, but turning it
		// off again does not bring the leaf flag back; SetLeafDrawn does.
		m_Flags &= ~BINDING_LEAF_DRAWN;
		m_Flags |= BINDING_VIEWMODEL_PASS;
	}
	else
	{
		m_Flags &= ~BINDING_VIEWMODEL_PASS;
	}
}

void CParticleEffectBinding::SetLeafDrawn(bool drawn)
{
	if (drawn)
		m_Flags |= BINDING_LEAF_DRAWN;
	else
		m_Flags &= ~BINDING_LEAF_DRAWN;
}

void CParticleEffectBinding::BoxToWorld(Vector &mins, Vector &maxs) const
{
	if (m_bLocalSpaceTransformIdentity)
		return;
	Vector outMins, outMaxs;
	TransformBoxByMatrix3x4(UpperRows(m_LocalSpaceTransform), mins, maxs, outMins, outMaxs);
	mins = outMins;
	maxs = outMaxs;
}

void CParticleEffectBinding::StepParticles(float frameTime)
{
	if (!m_pSim || !m_pSim->IsSimulating())
		return;

	++m_UpdateBBoxCounter;
	bool measure = false;
	// A full measure of the box comes on the 8th step at the earliest, then by chance, and on the
	// 16th at the latest, so effects started together need not all measure in the same frame.
	if ((m_UpdateBBoxCounter > 7 && ParticleRandomInt(0, 8) == 0) || m_UpdateBBoxCounter > 15)
	{
		measure = true;
		m_UpdateBBoxCounter = 0;
	}

	const bool autoBounds = (m_Flags & BINDING_AUTO_BOUNDS) != 0;
	Vector mins, maxs;
	if (autoBounds)
	{
		if (measure)
		{
			mins.Init(FLT_MAX, FLT_MAX, FLT_MAX);
			maxs.Init(-FLT_MAX, -FLT_MAX, -FLT_MAX);
		}
		else
		{
			mins = m_Min;
			maxs = m_Max;
			// The stored box is in world space. It goes back to the particles' space here because
			// BoxToWorld below would otherwise apply the transform a second time.
			if (!m_bLocalSpaceTransformIdentity)
			{
				Matrix4x4 inverse;
				if (InvertMatrix4x4(m_LocalSpaceTransform, inverse))
				{
					Vector outMins, outMaxs;
					TransformBoxByMatrix3x4(UpperRows(inverse), mins, maxs, outMins, outMaxs);
					mins = outMins;
					maxs = outMaxs;
				}
			}
		}
	}

	bool sawParticle = false;
	for (ParticleMaterialBatch *batch = m_pFirstBatch; batch; batch = batch->m_pNextBatch)
	{
		ParticleSimulateCursor cursor{this, batch, frameTime, nullptr};
		m_pSim->StepParticles(&cursor);
		if (autoBounds && measure)
		{
			ParticleHeader *sentinel = &batch->m_Particles;
			for (ParticleHeader *p = sentinel->m_pNext; p != sentinel; p = p->m_pNext)
			{
				GrowBox(mins, maxs, p->m_Pos);
				sawParticle = true;
			}
		}
	}

	if (autoBounds)
	{
		// With nothing measured the box is still inside out at FLT_MAX, so it shrinks to the sort
		// position instead.
		if (measure && !sawParticle)
		{
			m_Min = m_Max = m_pSim->GetSortPosition();
		}
		else
		{
			BoxToWorld(mins, maxs);
			m_Min = mins;
			m_Max = maxs;
		}
	}
}

bool CParticleEffectBinding::RecomputeBounds()
{
	if (m_nActiveParticles == 0)
	{
		if (m_pSim)
			m_Min = m_Max = m_pSim->GetSortPosition();
		return false;
	}
	Vector mins(1e28f, 1e28f, 1e28f), maxs(-1e28f, -1e28f, -1e28f);
	for (ParticleMaterialBatch *batch = m_pFirstBatch; batch; batch = batch->m_pNextBatch)
	{
		ParticleHeader *sentinel = &batch->m_Particles;
		for (ParticleHeader *p = sentinel->m_pNext; p != sentinel; p = p->m_pNext)
			GrowBox(mins, maxs, p->m_Pos);
	}
	BoxToWorld(mins, maxs);
	m_Min = mins;
	m_Max = maxs;
	return true;
}

void CParticleEffectBinding::RefreshLeafRegistration()
{
	if (m_hRenderHandle == INVALID_CLIENT_RENDER_HANDLE)
		return;
	const float buffer = cl_particleeffect_aabb_buffer.GetFloat();
	// The slack keeps small changes from re-registering the effect every frame. With a buffer of
	// 2, a box from 0 to 10 is stored as -2 to 12; its lower side may then move between -2 and 0.6
	// before the leaf system is told.
	const float inside = buffer * 1.3f;
	bool changed = false;
	for (int i = 0; i < 3 && !changed; ++i)
	{
		changed = m_Min[i] < m_LastMin[i] || m_Max[i] > m_LastMax[i] || m_Min[i] - m_LastMin[i] > inside ||
			m_LastMax[i] - m_Max[i] > inside;
	}
	if (!changed)
		return;
	ClientLeafSystem()->MarkRenderableMoved(m_hRenderHandle);
	const Vector grow(buffer, buffer, buffer);
	m_LastMin = m_Min - grow;
	m_LastMax = m_Max + grow;
}

// In view space the effect gets the view matrix through m_mModelView and applies it itself, so
// both material system matrices become identity; left in place, they would transform the vertices
// twice. The old ones are saved for EndDraw. The manager and the effect are used without a test,
// which DrawModel has already made.
void CParticleEffectBinding::BeginDraw()
{
	CParticleMgr *manager = m_pParticleMgr;
	IMaterialSystem *materials = manager->GetMaterialSystem();
	if ((m_Flags & BINDING_VIEW_SPACE) && materials)
	{
		materials->GetMatrix(MATERIAL_VIEW, m_SavedView.Base());
		materials->GetMatrix(MATERIAL_MODEL, m_SavedModel.Base());
		manager->m_mModelView = m_SavedView;
		// User clip planes need the real view matrix, as the one in the material system is about
		// to become identity.
		materials->EnableUserClipTransformOverride(true);
		materials->UserClipTransform(m_SavedView.Base());
		materials->MatrixMode(MATERIAL_MODEL);
		materials->LoadIdentity();
		materials->MatrixMode(MATERIAL_VIEW);
		materials->LoadIdentity();
	}
	else
	{
		manager->m_mModelView.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
	}
	if ((m_Flags & BINDING_LOCAL_TO_MODELVIEW) && !m_bLocalSpaceTransformIdentity)
		manager->m_mModelView = MultiplyMatrix4x4(manager->m_mModelView, m_LocalSpaceTransform);
	m_pSim->BeginDraw(manager->m_mModelView);
}

void CParticleEffectBinding::EndDraw()
{
	IMaterialSystem *materials = m_pParticleMgr->GetMaterialSystem();
	// The same test as in BeginDraw; the flag must not change between the two, or the matrices
	// would stay at identity.
	if ((m_Flags & BINDING_VIEW_SPACE) && materials)
	{
		materials->EnableUserClipTransformOverride(false);
		materials->MatrixMode(MATERIAL_MODEL);
		materials->LoadMatrix(m_SavedModel.Base());
		materials->MatrixMode(MATERIAL_VIEW);
		materials->LoadMatrix(m_SavedView.Base());
	}
}

int CParticleEffectBinding::DrawModel(int flags)
{
	CVProfScope scope("CParticleEffectBinding::DrawModel", 0, "Particle/Effect Rendering");
	if (r_drawparticles.GetInt() == 0 || !m_pParticleMgr || !m_pSim)
		return 0;
	if (ActiveClientMode && !ActiveClientMode->AllowsParticles())
		return 0;

	m_Flags |= BINDING_DRAWN_THIS_FRAME;
	if (m_nActiveParticles == 0)
		return 1;

	BeginDraw();
	// Now and then a draw does the full bucket sort; the others make a single bubble pass, which
	// is enough while the order changes little from draw to draw.
	const bool bucketSort = ParticleRandomInt(0, 8) == 0;
	float frameTime = 0.0f;
	// Only the first draw in a frame gets the real frame time. Further views get 0, so an effect
	// that advances particles while drawing does not advance them twice.
	if (m_FrameCode != m_pParticleMgr->GetFrameCode())
	{
		m_FrameCode = m_pParticleMgr->GetFrameCode();
		frameTime = ParticleEffectFrameTime();
	}

	for (ParticleMaterialBatch *batch = m_pFirstBatch; batch; batch = batch->m_pNextBatch)
	{
		IMaterial *page = batch->m_pGroup ? batch->m_pGroup->m_pPageMaterial : nullptr;
		// The copy is made again for each batch whose page needs it, so it can also hold what the
		// batches before it have drawn.
		if (page && page->NeedsPowerOfTwoFrameBufferTexture() && TheViewRender)
		{
			if (const CViewSetupRecord *view = TheViewRender->GetCurrentRenderView())
				CopyFrameToRefractTexture(view->x, view->y, view->width, view->height, false);
		}
		DrawMaterialParticles(bucketSort, batch, frameTime, false);
	}
	if (mat_wireframe.GetInt() != 0)
	{
		for (ParticleMaterialBatch *batch = m_pFirstBatch; batch; batch = batch->m_pNextBatch)
			DrawMaterialParticles(bucketSort, batch, frameTime, true);
	}

	if (cl_particles_show_bbox.GetInt() != 0 && debugoverlay)
	{
		// Red marks a box that follows the particles, green one with automatic bounds turned off.
		// The overlay takes the corners relative to the centre.
		const bool automatic = (m_Flags & BINDING_AUTO_BOUNDS) != 0;
		const int r = automatic ? 255 : 0, g = automatic ? 0 : 255;
		const Vector centre = (m_Min + m_Max) * 0.5f;
		debugoverlay->AddBoxOverlay(centre, m_Min - centre, m_Max - centre, QAngle(0, 0, 0), r, g, 0, 16, 0.0f);
		char label[256];
		snprintf(label, sizeof(label), "%s:(%d)", m_pSim->GetDebugName(), static_cast<int>(m_nActiveParticles));
		debugoverlay->AddTextOverlayRGB(centre, 0, 0.0f, r, g, 0, 64, label);
	}
	EndDraw();
	return 1;
}

int CParticleEffectBinding::DrawMaterialParticles(bool bucketSort, ParticleMaterialBatch *batch, float frameTime,
	bool wireframe)
{
	IMaterialSystem *materials = m_pParticleMgr->GetMaterialSystem();
	IMaterial *material = batch->m_pGroup ? batch->m_pGroup->m_pPageMaterial : nullptr;
	if (materials)
	{
		if (wireframe)
			materials->Bind(materials->FindMaterial("debug/debugparticlewireframe", "Other textures", true, nullptr),
				nullptr);
		else
			materials->Bind(material, m_pParticleMgr);
	}
	IMesh *mesh = materials ? materials->GetDynamicMesh(true) : nullptr;
	MeshBuilder builder;
	if (mesh)
		builder.BeginMesh(mesh, MATERIAL_QUADS, kQuadsPerBatch);
	ParticleDrawContext context;
	// Without a mesh the effect's draw still runs and gets a null builder, so it has to check
	// before writing.
	context.m_pMeshBuilder = mesh ? &builder : nullptr;
	context.m_pPageMaterial = material;
	context.m_flFrameTime = frameTime;

	if (m_nActiveParticles > kMaxParticles)
		Error("CParticleEffectBinding::DrawMaterialParticles: too many particles (%d should be less than %d)",
			static_cast<int>(m_nActiveParticles), kMaxParticles);

	ParticleRenderCursor cursor(this, batch, &context, mesh ? &builder : nullptr, mesh, bucketSort);
	m_pSim->DrawParticles(&cursor);
	// Sorting follows the walk that gathered the keys, so the new order shows at the next draw.
	// The list must still be in the order in which the keys were taken.
	if (bucketSort)
		ParticleSortBuckets(batch, cursor.m_SortKeys, cursor.m_nSortKeys, cursor.m_flMinSortKey, cursor.m_flMaxSortKey);
	if (mesh)
		builder.FinishMesh(true);
	return m_nActiveParticles;
}
