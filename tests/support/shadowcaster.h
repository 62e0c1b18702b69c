// A shadow caster for the shadow manager's tests and benchmark: an entity of
// the client entity list (non-networked) with a settable box, placement,
// shadow kind and model, that keeps its shadow handle and stale mark. A
// material system that counts what the silhouette pass asks of it and
// answers a sphere's pixel width as ten times its radius.
#pragma once

#include <string>
#include <vector>

#include "client/core/cliententitylist.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/ivmodelrender.h"
#include "game/icliententity.h"
#include "tier1/matrix3x4.h"

// Gives shadow code surroundings that a test can set and read back: a renderable in the client
// entity list, a material system with three named materials, and a model renderer that draws
// nothing. A caster joins cl_entitylist in its constructor and leaves it in Remove or the
// destructor, so the list must exist before the first caster and outlast the last one still
// listed. The list knows the caster as an IClientUnknown, and GetRenderObject hands out the same
// object as a renderable whose box and placement come from public fields. The counters and vectors
// of the other classes keep what was asked of them.
class CTestShadowCaster final : public IClientUnknown, public IClientRenderable
{
public:
	CTestShadowCaster(const EngineModel *model, const Vector &mins, const Vector &maxs)
		: m_pModel(model), m_Mins(mins), m_Maxs(maxs)
	{
		// Set once here; the matrix does not follow m_Origin or m_Angles. A test that moves the
		// caster and needs the matrix to agree has to write m_RenderToWorld too.
		SetIdentityMatrix3x4(m_RenderToWorld);
		// The members are initialised before this body runs, so a handle passed to SetEntityHandle
		// during the call stays in m_hList.
		m_hEntity = cl_entitylist->AddNonNetworkableEntity(this);
	}
	~CTestShadowCaster() override { Remove(); }
	// Leaves the entity list (its shadow's next rebuild destroys the shadow).
	void Remove()
	{
		// The check and the reset below make a second call do nothing, so a test may call Remove
		// early and still let the destructor run.
		if (m_hEntity.IsValid())
			cl_entitylist->RemoveEntity(m_hEntity);
		m_hEntity = CBaseHandle();
	}

	// IHandleEntity / IClientUnknown
	void SetEntityHandle(const CBaseHandle &handle) override { m_hList = handle; }
	const CBaseHandle &GetEntityHandle() const override { return m_hList; }
	ICollideable *GetCollisionObject() override { return nullptr; }
	IClientNetworkable *GetNetworkObject() override { return nullptr; }
	IClientRenderable *GetRenderObject() override { return this; }
	IClientEntity *GetClientEntityObject() override { return nullptr; }
	C_BaseEntity *GetEntityObject() override { return nullptr; }
	IClientThinkable *GetThinkObject() override { return nullptr; }

	// IClientRenderable
	IClientUnknown *GetUnknownObject() override { return this; }
	const Vector &GetDrawOrigin() override { return m_Origin; }
	const QAngle &GetDrawAngles() override { return m_Angles; }
	bool WantsToBeDrawn() override { return true; }
	bool IsTranslucentModel() override { return false; }
	bool ReadsFrameBuffer() override { return false; }
	// No method here sets m_hShadow; whoever creates the shadow stores its handle in the field.
	ClientShadowHandle_t GetShadowHandleValue() const override { return m_hShadow; }
	// A reference to the field itself: the caller stores its handle by writing through it.
	ClientRenderHandle_t &GetRenderHandleRef() override { return m_hRender; }
	const EngineModel *GetModelPointer() const override { return m_pModel; }
	int DrawModelNow(int) override { return 1; }
	int GetBodyGroupValue() override { return 0; }
	void ComputeBlendAmount() override {}
	int GetBlendAmount() const override { return 255; }
	void GetColourModulation(float *colour) override { colour[0] = colour[1] = colour[2] = 1.0f; }
	bool PassesLodTest() override { return true; }
	bool BuildBoneTransforms(Matrix3x4 *, int, int, float) override { return false; }
	void BuildFlexWeights(int, float *) override {}
	void RunAnimationEvents() override {}
	IVisibilityNotifier *GetVisibilityNotifier() override { return nullptr; }
	void GetDrawBounds(Vector &mins, Vector &maxs) override
	{
		mins = m_Mins;
		maxs = m_Maxs;
	}
	void GetDrawBoundsWorld(Vector &mins, Vector &maxs) override
	{
		// The box is only shifted, never turned by m_Angles. With the origin at (100, 0, 0), mins
		// of (-16, -16, 0) become (84, -16, 0).
		mins = m_Origin + m_Mins;
		maxs = m_Origin + m_Maxs;
	}
	void GetShadowDrawBounds(Vector &mins, Vector &maxs, int) override { GetDrawBounds(mins, maxs); }
	bool AcceptsProjectedTextures(int) override { return true; }
	// False means no override, and the output is left unwritten; the same holds for the direction
	// below. A caller must check the result before it reads the value.
	bool GetShadowDistance(float *, int) override { return false; }
	bool GetShadowDirection(Vector *, int) override { return false; }
	bool IsShadowStale() override { return m_bStale; }
	// Changes the flag and nothing else; no other object is told that the caster went stale.
	void SetShadowStale(bool stale) override { m_bStale = stale; }
	// With no parent, child or sibling, each caster stands as a hierarchy of its own.
	IClientRenderable *GetShadowParentRenderable() override { return nullptr; }
	IClientRenderable *GetFirstShadowChild() override { return nullptr; }
	IClientRenderable *GetNextShadowSibling() override { return nullptr; }
	int GetShadowKind() override { return 2; }
	ModelInstanceHandle_t CreateModelInstanceHandle() override { return 0xFFFF; }
	ModelInstanceHandle_t GetModelInstanceHandle() const override { return 0xFFFF; }
	const Matrix3x4 &GetRenderToWorldMatrix() override { return m_RenderToWorld; }
	int FindAttachment(const char *) override { return 0; }
	bool GetAttachmentMatrix(int, Matrix3x4 &) override { return false; }
	bool GetAttachmentPlacement(int, Vector &, QAngle &) override { return false; }
	float *GetClipPlane() override { return nullptr; }
	int GetSkinIndex() override { return 0; }

	// Not owned; the model has to outlive the caster's use.
	const EngineModel *m_pModel;
	Vector m_Mins, m_Maxs;
	Vector m_Origin{0.0f, 0.0f, 0.0f};
	QAngle m_Angles{0.0f, 0.0f, 0.0f};
	// This is the handle the list returned on adding, and the one Remove uses and clears. m_hList
	// below is what came in through SetEntityHandle, and Remove does not reset it itself.
	CBaseHandle m_hEntity;
	CBaseHandle m_hList;
	ClientShadowHandle_t m_hShadow = 0xFFFF;
	ClientRenderHandle_t m_hRender = 0xFFFF;
	bool m_bStale = false;
	Matrix3x4 m_RenderToWorld;
};

// A material that counts its references and keeps its colour modulation.
class CTestShadowMaterial final : public IMaterial
{
public:
	explicit CTestShadowMaterial(std::string name) : m_Name(std::move(name)) {}
	// The count starts at 0 and never deletes the material. Balanced use brings it back to 0, and
	// a release too many shows as a negative number.
	void IncrementReferenceCount() override { ++m_nReferences; }
	void DecrementReferenceCount() override { --m_nReferences; }
	const char *GetName() const override { return m_Name.c_str(); }
	void ColorModulate(float r, float g, float b) override
	{
		m_Colour[0] = r;
		m_Colour[1] = g;
		m_Colour[2] = b;
	}
	std::string m_Name;
	int m_nReferences = 0;
	float m_Colour[3] = {1.0f, 1.0f, 1.0f};
};

// Owns its three materials as members, so the pointers FindMaterial returns last as long as this
// object and must not be deleted.
class CTestShadowMaterials final : public IMaterialSystem
{
public:
	IMaterial *FindMaterial(const char *name, const char *, bool, const char *) override
	{
		// The name must match exactly, case included, and finding a material does not add a
		// reference. Other names give null.
		for (CTestShadowMaterial *m : {&m_Simple, &m_Render, &m_RenderModel})
		{
			if (m->m_Name == name)
				return m;
		}
		return nullptr;
	}
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *, const char *, bool) override { return nullptr; }
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int width, int height, int, int, int, uint32, bool) override
	{
		// Counts requests, not textures: the caller gets null each time and has to cope with it.
		++m_nRenderTargets;
		return nullptr;
	}
	// Only clears that include colour count; one of depth alone adds 0.
	void ClearBuffers(bool clearColor, bool, bool) override { m_nClears += clearColor ? 1 : 0; }
	// The centre is ignored, so distance plays no part: a radius of 12 gives 120 wherever the
	// sphere is.
	float ComputePixelWidthOfSphere(const Vector &, float radius) override { return radius * 10.0f; }

	CTestShadowMaterial m_Simple{"decals/simpleshadow"};
	CTestShadowMaterial m_Render{"decals/rendershadow"};
	CTestShadowMaterial m_RenderModel{"decals/rendermodelshadow"};
	int m_nRenderTargets = 0;
	int m_nClears = 0;
};

// Counts the studio silhouettes drawn.
class CTestSilhouetteRender final : public IVModelRender
{
public:
	ModelInstanceHandle_t CreateInstance(IClientRenderable *) override { return 0xFFFF; }
	void DestroyInstance(ModelInstanceHandle_t) override {}
	bool ChangeInstance(ModelInstanceHandle_t, IClientRenderable *) override { return false; }
	void AddDecal(ModelInstanceHandle_t, const CTraceRay &, const Vector &, int, int, int) override {}
	void RemoveAllDecals(ModelInstanceHandle_t) override {}
	int DrawModel(const ModelRenderInfo &) override { return 0; }
	// Keeps call order and repeats, so a caster drawn twice appears twice and the size is the
	// number of draws. The pointers are not owned; once a caster is gone, its entry must not be
	// followed.
	void DrawModelShadow(IClientRenderable *renderable, int, int) override { m_Drawn.push_back(renderable); }
	std::vector<IClientRenderable *> m_Drawn;
};
