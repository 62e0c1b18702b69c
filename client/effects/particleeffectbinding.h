// CParticleEffectBinding: the half of a particle effect that the rest of the
// client sees. It owns the effect's particles (96-byte blocks counted by the
// manager), grouped into one batch per material page group; keeps the
// effect's bounding box; registers the effect with the client leaf system
// as a translucent renderable; and draws it: each batch's page material is
// bound, the effect is handed a render cursor over the batch and writes one
// quad per particle into the dynamic mesh.
//
// Particles live in intrusive circular lists through each batch's sentinel:
// adding, freeing and reordering are constant time and no particle is ever
// copied. Order within a batch moves towards ascending sort key from the
// head: one bubble step per particle per draw, and an exact 32-bucket pass
// (ParticleSortBuckets) on one draw in nine.
//
// CDefaultClientRenderable is the renderable base it (and other client
// effects that are no entities) builds on: no model, no shadow, no bones.
#pragma once

#include <cstdint>

#include "client/effects/effectstorage.h"
#include "client/effects/particlemgr.h"
#include "game/icliententity.h"
#include "game_shared/util/matrix4x4.h"
#include "tier1/matrix3x4.h"
#include "tier1/utllinkedlist.h"
#include "tier1/vector.h"

class IMesh;
class MeshBuilder;
class IParticleEffect;

// A renderable that is not an entity: the IClientUnknown answers only its
// renderable side, and the renderable has no model, no shadow, no bones, no
// attachments and full blend; its world and shadow bounds come from
// GetDrawBounds around the draw origin. Subclasses give at least the draw
// origin, the draw bounds and DrawModelNow.
class CDefaultClientRenderable : public IClientUnknown, public IClientRenderable
{
public:
	CDefaultClientRenderable() = default;
	virtual ~CDefaultClientRenderable() = default;

	// IHandleEntity: no entity handle.
	void SetEntityHandle(const CBaseHandle &) override {}
	const CBaseHandle &GetEntityHandle() const override;

	// IClientUnknown
	ICollideable *GetCollisionObject() override { return nullptr; }
	IClientNetworkable *GetNetworkObject() override { return nullptr; }
	IClientRenderable *GetRenderObject() override { return this; }
	IClientEntity *GetClientEntityObject() override { return nullptr; }
	C_BaseEntity *GetEntityObject() override { return nullptr; }
	IClientThinkable *GetThinkObject() override { return nullptr; }

	// IClientRenderable
	IClientUnknown *GetUnknownObject() override { return this; }
	const QAngle &GetDrawAngles() override;
	bool WantsToBeDrawn() override { return true; }
	bool IsTranslucentModel() override { return false; }
	bool ReadsFrameBuffer() override { return false; }
	ClientShadowHandle_t GetShadowHandleValue() const override { return 0xFFFF; }
	ClientRenderHandle_t &GetRenderHandleRef() override { return m_hRenderHandle; }
	const EngineModel *GetModelPointer() const override { return nullptr; }
	int GetBodyGroupValue() override { return 0; }
	void ComputeBlendAmount() override {}
	int GetBlendAmount() const override { return 255; }
	void GetColourModulation(float *colour) override { colour[0] = colour[1] = colour[2] = 1.0f; }
	bool PassesLodTest() override { return true; }
	bool BuildBoneTransforms(Matrix3x4 *, int, int, float) override { return true; }
	void BuildFlexWeights(int, float *) override {}
	void RunAnimationEvents() override {}
	IVisibilityNotifier *GetVisibilityNotifier() override { return nullptr; }
	void GetDrawBoundsWorld(Vector &mins, Vector &maxs) override;
	void GetShadowDrawBounds(Vector &mins, Vector &maxs, int) override { GetDrawBounds(mins, maxs); }
	bool AcceptsProjectedTextures(int) override { return false; }
	bool GetShadowDistance(float *, int) override { return false; }
	bool GetShadowDirection(Vector *, int) override { return false; }
	bool IsShadowStale() override { return false; }
	void SetShadowStale(bool) override {}
	IClientRenderable *GetShadowParentRenderable() override { return nullptr; }
	IClientRenderable *GetFirstShadowChild() override { return nullptr; }
	IClientRenderable *GetNextShadowSibling() override { return nullptr; }
	int GetShadowKind() override { return 0; }
	ModelInstanceHandle_t CreateModelInstanceHandle() override { return GetModelInstanceHandle(); }
	ModelInstanceHandle_t GetModelInstanceHandle() const override { return static_cast<ModelInstanceHandle_t>(-1); }
	int FindAttachment(const char *) override { return -1; }
	bool GetAttachmentMatrix(int, Matrix3x4 &) override { return false; }
	bool GetAttachmentPlacement(int, Vector &, QAngle &) override { return false; }
	float *GetClipPlane() override { return nullptr; }
	int GetSkinIndex() override { return 0; }

protected:
	ClientRenderHandle_t m_hRenderHandle = 0xFFFF;
};

// The start of every particle record (effects extend it): the links of the
// batch's circular list, the material whose rectangle the particle's quad
// uses, and the position (world space, or the effect's local space).
struct ParticleHeader
{
	ParticleHeader *m_pPrev;
	ParticleHeader *m_pNext;
	ParticleMaterialHandle m_pSubTexture;
	Vector m_Pos;
};

// The particles of one page group in a binding. Every effect makes its
// batches afresh, so they live in pooled storage: making them costs no heap
// call once the pool holds the most alive at once.
struct ParticleMaterialBatch
{
	DECLARE_EFFECT_STORAGE(ParticleMaterialBatch)
	ParticlePageGroup *m_pGroup = nullptr;
	ParticleHeader m_Particles; // sentinel: links point to itself when empty
	ParticleMaterialBatch *m_pNextInBucket = nullptr;
	// The binding's next batch in order of creation.
	ParticleMaterialBatch *m_pNextBatch = nullptr;
};

class CParticleEffectBinding;

// Handed to IParticleEffect::StepParticles once per batch. Before working on
// a particle the effect stores its successor in m_pNextParticle, so that it
// may free the current one and continue from there.
struct ParticleSimulateCursor
{
	CParticleEffectBinding *m_pBinding;
	ParticleMaterialBatch *m_pBatch;
	float m_flFrameTime;
	ParticleHeader *m_pNextParticle;

	ParticleHeader *GetFirst() { return m_pBatch->m_Particles.m_pNext != &m_pBatch->m_Particles ? m_pBatch->m_Particles.m_pNext : nullptr; }
	// The saved successor; null at the end of the batch.
	ParticleHeader *GetNext() const { return m_pNextParticle != &m_pBatch->m_Particles ? m_pNextParticle : nullptr; }
	// Frees the particle through the binding.
	void FreeParticle(ParticleHeader *particle);
};

// What a particle writer reads for one batch draw.
struct ParticleDrawContext
{
	ParticleMaterialHandle m_pSubTexture = nullptr;
	MeshBuilder *m_pMeshBuilder = nullptr;
	IMaterial *m_pPageMaterial = nullptr;
	float m_flFrameTime = 0.0f;
};

// Handed to IParticleEffect::DrawParticles once per batch. The effect walks
// the batch with GetFirst and GetNext; every drawn particle is followed by
// exactly one GetNext carrying its sort key.
class ParticleRenderCursor
{
public:
	ParticleRenderCursor(CParticleEffectBinding *binding, ParticleMaterialBatch *batch, ParticleDrawContext *context,
		MeshBuilder *meshBuilder, IMesh *mesh, bool bucketSort);

	ParticleHeader *GetFirst();
	ParticleHeader *GetNext(float sortKey);
	ParticleDrawContext *GetDrawContext() { return m_pContext; }

	CParticleEffectBinding *m_pBinding;
	ParticleMaterialBatch *m_pBatch;
	ParticleDrawContext *m_pContext;
	MeshBuilder *m_pMeshBuilder;
	IMesh *m_pMesh;
	bool m_bBucketSort;
	float m_flMinSortKey = 1e24f;
	float m_flMaxSortKey = -1e24f;
	float m_SortKeys[kMaxParticles];
	int m_nSortKeys = 0;
	ParticleHeader *m_pCurParticle = nullptr;
	bool m_bGotFirst = false;
	float m_flPrevSortKey = 0.0f;
	int m_nParticlesSinceFlush = 0;
};

// A particle position through the upper three rows of the manager's
// model-view matrix (how particle drawing reaches view space).
inline void ModelViewTransform(const Matrix4x4 &m, const Vector &p, Vector &out)
{
	out.x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3];
	out.y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3];
	out.z = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3];
}

// Reorders the first keyCount particles of the batch by their keys into
// 32 buckets, ascending from the head; particles past the count stay behind.
void ParticleSortBuckets(ParticleMaterialBatch *batch, const float *keys, int keyCount, float minKey, float maxKey);

// Binding flags.
enum
{
	BINDING_REMOVE = 0x1,
	BINDING_DETACHED = 0x2,
	BINDING_RECOMPUTE_BOUNDS = 0x4,
	BINDING_AUTO_BOUNDS = 0x8,
	BINDING_FLAG_10 = 0x10, // no behaviour depends on it
	BINDING_DRAWN_THIS_FRAME = 0x20,
	BINDING_DRAWN_LAST_FRAME = 0x40,
	BINDING_VIEW_SPACE = 0x80,
	BINDING_LEAF_DRAWN = 0x100,
	BINDING_VIEWMODEL_PASS = 0x200,
	BINDING_LOCAL_TO_MODELVIEW = 0x400,
	BINDING_SKIP_NEXT_STEP = 0x800,
};
constexpr unsigned int kBindingInitialFlags = 0xD9C;

class CParticleEffectBinding : public CDefaultClientRenderable
{
public:
	CParticleEffectBinding();
	// Detaches when attached, frees every particle and batch.
	~CParticleEffectBinding() override;
	CParticleEffectBinding(const CParticleEffectBinding &) = delete;
	CParticleEffectBinding &operator=(const CParticleEffectBinding &) = delete;

	// IClientRenderable
	const Vector &GetDrawOrigin() override;
	bool WantsToBeDrawn() override { return (m_Flags & BINDING_LEAF_DRAWN) != 0; }
	bool IsTranslucentModel() override { return true; }
	int DrawModelNow(int flags) override { return DrawModel(flags); }
	void GetDrawBounds(Vector &mins, Vector &maxs) override;
	bool AcceptsProjectedTextures(int) override { return false; }
	const Matrix3x4 &GetRenderToWorldMatrix() override;

	// A new particle of at most 96 bytes linked at the front of its
	// material's batch; null past 96 bytes, under "particle_simulateoverflow",
	// at the manager's limit or when memory runs out.
	ParticleHeader *NewParticle(int size, ParticleMaterialHandle material);
	void FreeParticle(ParticleHeader *particle);
	void FreeAllParticles();
	unsigned short GetParticleCount() const { return m_nActiveParticles; }
	// Particle pointers batch by batch in list order, at most maxCount.
	int CollectParticles(int maxCount, ParticleHeader **particles);

	void SetBounds(const Vector &mins, const Vector &maxs, bool disableAutoBounds);
	void GetBounds(Vector &mins, Vector &maxs) const
	{
		mins = m_Min;
		maxs = m_Max;
	}
	bool IncludePoint(const Vector &point);
	void SetRenderMargin(float margin);
	void SetLocalTransform(const Matrix3x4 &transform);
	const Matrix4x4 &GetLocalTransform() const { return m_LocalSpaceTransform; }
	bool IsLocalTransformIdentity() const { return m_bLocalSpaceTransformIdentity; }
	void SetDrawInViewModelPass(bool draw);
	void SetLeafDrawn(bool drawn);

	void StepParticles(float frameTime);
	bool RecomputeBounds();
	void RefreshLeafRegistration();
	int DrawModel(int flags);
	int DrawMaterialParticles(bool bucketSort, ParticleMaterialBatch *batch, float frameTime, bool wireframe);

	unsigned int GetFlags() const { return m_Flags; }
	void SetFlags(unsigned int flags) { m_Flags |= flags; }
	void ClearFlags(unsigned int flags) { m_Flags &= ~flags; }
	bool HasFlags(unsigned int flags) const { return (m_Flags & flags) == flags; }

	IParticleEffect *GetEffect() const { return m_pSim; }
	CParticleMgr *GetManager() const { return m_pParticleMgr; }
	unsigned short GetListIndex() const { return m_ListIndex; }
	unsigned short GetFrameCode() const { return m_FrameCode; }
	ClientRenderHandle_t GetRenderHandle() const { return m_hRenderHandle; }
	void GetRegisteredBounds(Vector &mins, Vector &maxs) const
	{
		mins = m_LastMin;
		maxs = m_LastMax;
	}
	// The batches by position in order of creation, 0 the first (for tools
	// and tests): Head, Next and InvalidIndex walk them, [] reads one.
	class BatchList
	{
	public:
		explicit BatchList(ParticleMaterialBatch *first) : m_pFirst(first) {}
		static unsigned short InvalidIndex() { return 0xFFFF; }
		unsigned short Head() const { return m_pFirst ? 0 : InvalidIndex(); }
		unsigned short Next(unsigned short i) const
		{
			return At(i + 1) ? static_cast<unsigned short>(i + 1) : InvalidIndex();
		}
		ParticleMaterialBatch *operator[](unsigned short i) const { return At(i); }
		int Count() const
		{
			int count = 0;
			for (ParticleMaterialBatch *batch = m_pFirst; batch; batch = batch->m_pNextBatch)
				++count;
			return count;
		}

	private:
		ParticleMaterialBatch *At(int i) const
		{
			ParticleMaterialBatch *batch = m_pFirst;
			for (; batch && i > 0; --i)
				batch = batch->m_pNextBatch;
			return batch;
		}
		ParticleMaterialBatch *m_pFirst;
	};
	BatchList GetBatches() const { return BatchList(m_pFirstBatch); }

private:
	friend class CParticleMgr;

	ParticleMaterialBatch *FindOrAddBatch(ParticlePageGroup *group);
	void BeginDraw();
	void EndDraw();
	// The box in local space for the step's start (the inverse of the local
	// transform unless it is the identity), and back to world space.
	void BoxToWorld(Vector &mins, Vector &maxs) const;

	// m_hRenderHandle (the base's) is the render handle.
	Matrix4x4 m_LocalSpaceTransform;
	bool m_bLocalSpaceTransformIdentity = true;
	Vector m_Min{-50, -50, -50}, m_Max{50, 50, 50};
	Vector m_LastMin{-50, -50, -50}, m_LastMax{50, 50, 50};
	float m_flRenderMargin = 0.0f;
	unsigned short m_nActiveParticles = 0;
	unsigned short m_FrameCode = 0;
	unsigned short m_ListIndex = 0xFFFF;
	IParticleEffect *m_pSim = nullptr;
	CParticleMgr *m_pParticleMgr = nullptr;
	unsigned int m_Flags = kBindingInitialFlags;
	ParticleMaterialBatch *m_BatchHash[8] = {};
	// The batches in order of creation (drawing and stepping walk them head
	// to tail), linked through the batches themselves.
	ParticleMaterialBatch *m_pFirstBatch = nullptr;
	ParticleMaterialBatch *m_pLastBatch = nullptr;
	unsigned short m_UpdateBBoxCounter = 0;
	// The saved matrices of a view-space draw.
	Matrix4x4 m_SavedView, m_SavedModel;
};
