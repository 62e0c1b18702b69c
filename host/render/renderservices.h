// The rendering services the host hands to the client library: the model
// renderer, dynamic lights and decals, the brush-model view, shadows, static
// props, the material system and its configuration, colour correction and
// movie recording. Each keeps what the client asked of it, so that tests
// can check it; the material system and its hardware configuration are in
// materialsystem.h.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/iavi.h"
#include "engine/icolorcorrection.h"
#include "engine/iefx.h"
#include "engine/imaterialsystemstub.h"
#include "engine/ishadowmgr.h"
#include "engine/istaticpropmgr.h"
#include "engine/ivmodelrender.h"
#include "engine/ivrenderview.h"
#include "engine/viewsetup.h"
#include "game_shared/util/matrix4x4.h"
#include "host/core/hostapi.h"
#include "host/render/materialsystem.h"
#include "host/render/worldrender.h"
#include "tier1/utllinkedlist.h"

class CHostDebugOverlay;

// The axes of angles (pitch, yaw, roll in degrees): forward, left and up.
HOST_API void AngleAxes(const QAngle &angles, Vector &forward, Vector &left, Vector &up);
// The world-to-clip matrix of a view (rows; clip z from 0 at zNear to w at
// zFar): the view looks along its forward axis, x to its right, y up.
HOST_API void ViewProjection(const CViewSetupRecord &view, float *out);
// The same split in two (projection x view): the world-to-camera matrix
// (x right, y up, looking down -z) and the camera-to-clip projection. A
// pushed 3-D view holds them on the material system's stacks.
HOST_API void ViewAndProjection(const CViewSetupRecord &view, float *viewMatrix, float *projection);

// For its scope, the material system's projection is the view's matrix and
// its view and model matrices are identity (world coordinates drawn into
// the view); the matrices and the matrix mode are restored after it.
class HOST_API CScopedViewMatrices
{
public:
	CScopedViewMatrices(CHostMaterialSystem &materials, const CViewSetupRecord &view);
	~CScopedViewMatrices();
	CScopedViewMatrices(const CScopedViewMatrices &) = delete;
	CScopedViewMatrices &operator=(const CScopedViewMatrices &) = delete;

private:
	CHostMaterialSystem &m_Materials;
	MaterialMatrixMode_t m_Mode;
};
class CHostJournal;
class IModelInfoServer;

class CHostRenderView;
struct StudioHeader;

// The model renderer keeps the instances and the number of decals each
// carries, and journals each model drawn (kind "model"). It draws a studio
// model as the boxes of its hit-box set (the one the draw names, else the
// first) at the bone matrices its renderable builds, into the render view's
// innermost 3-D view, lit as the world is: with the forced override when
// one is set, else the material named by the model's path without its
// extension ("models/bob.mdl": "models/bob"), else a flat colour from that
// name. Models without hit boxes, or whose renderable builds no bones, draw
// nothing.
class HOST_API CHostModelRender final : public IVModelRender
{
public:
	static constexpr int MAX_INSTANCES = 4096;

	// Where models are drawn (null: nowhere) and the clock bones are built at.
	void SetRenderView(CHostRenderView *view, const float *clientTime)
	{
		m_pRenderView = view;
		m_pClientTime = clientTime;
	}
	void ForcedMaterialOverride(IMaterial *material) override { m_pForcedMaterial = material; }
	IMaterial *ForcedMaterial() const { return m_pForcedMaterial; }
	// Draws the boxes of a hit-box set (the first when the number is not the
	// model's) at the bone matrices (boneCount of them) with the forced
	// override or the model's material, bound with the drawn renderable
	// (its material's proxies see it).
	void DrawHitboxSet(const StudioHeader *header, int set, const Matrix3x4 *bones, int boneCount,
		const char *modelName, IClientRenderable *renderable = nullptr);
	// Hit boxes drawn (for tests).
	int HitboxesDrawn() const { return m_nHitboxesDrawn; }

	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }
	// Names the models drawn (null: their names are empty).
	void SetModelInfo(IModelInfoServer *modelInfo) { m_pModelInfo = modelInfo; }
	// Journaled as "model": entity, model (its path), origin, angles, skin,
	// body, flags and, when given, the lighting origin. A studio model with
	// flex descriptors has its renderable build their weights first (a face
	// takes its expressions and what it speaks from them), journaled as
	// "flex": each descriptor whose weight is not 0, "index:weight" (none
	// when all are 0).
	int DrawModel(const ModelRenderInfo &info) override;
	// The flex descriptor weights the last draw of a model with them built.
	const std::vector<float> &LastFlexWeights() const { return m_FlexWeights; }
	// A model's shadow silhouette: its hit boxes at its bones (without any,
	// its shadow bounds at its placement) drawn flat black through the
	// material system's current matrices and target (the shadow page while
	// the client's silhouette pass runs).
	void DrawModelShadow(IClientRenderable *renderable, int body, int skin) override;

	ModelInstanceHandle_t CreateInstance(IClientRenderable *renderable) override;
	void DestroyInstance(ModelInstanceHandle_t instance) override;
	bool ChangeInstance(ModelInstanceHandle_t instance, IClientRenderable *renderable) override;
	void AddDecal(ModelInstanceHandle_t instance, const CTraceRay &ray, const Vector &decalUp, int decalIndex,
		int body, int maxLevelOfDetail) override;
	void RemoveAllDecals(ModelInstanceHandle_t instance) override;
	// Models are lit as the world is, wherever they stand: the lighting a
	// live instance keeps is that lighting; true for a live instance.
	bool UpdateStaticLighting(ModelInstanceHandle_t instance) override { return IsLive(instance); }

	// The renderable of a live instance (null for none) and its decal count.
	IClientRenderable *RenderableOf(ModelInstanceHandle_t instance) const;
	int DecalCount(ModelInstanceHandle_t instance) const;
	int InstanceCount() const;

private:
	struct Instance
	{
		IClientRenderable *m_pRenderable = nullptr;
		int m_nDecals = 0;
	};
	bool IsLive(ModelInstanceHandle_t instance) const;
	void DrawHitboxes(const ModelRenderInfo &info);
	IMaterial *ModelMaterial(const char *modelName);
	std::vector<Instance> m_Instances;
	CHostRenderView *m_pRenderView = nullptr;
	const float *m_pClientTime = nullptr;
	IMaterial *m_pForcedMaterial = nullptr;
	int m_nHitboxesDrawn = 0;
	// A model's bones and its hit boxes' faces, kept from draw to draw.
	std::vector<Matrix3x4> m_HitboxBones;
	CLitPolygonPool m_HitboxPolygons;
	// A shadow's boxes, each as a matrix to world and local corners, and its
	// model's bones, kept from draw to draw.
	struct ShadowBox
	{
		Matrix3x4 toWorld;
		Vector mins, maxs;
	};
	std::vector<ShadowBox> m_ShadowBoxes;
	std::vector<Matrix3x4> m_ShadowBones;
	// A model's material name, kept for its memory.
	std::string m_MaterialName;
	CHostJournal *m_pJournal = nullptr;
	IModelInfoServer *m_pModelInfo = nullptr;
	std::vector<float> m_FlexWeights;
};

// A decal shot onto the world or a brush entity, kept for the world
// renderer to draw: where it lies in the brush model's own space and what
// it shows.
struct PlacedDecal
{
	uint32 m_nSerial = 0;              // 1, 2, 3, ... in the order shot
	IMaterial *m_pMaterial = nullptr;  // the decal's material (null: drawn as nothing)
	int m_nEntity = 0;                 // the entity shot (0 the world)
	int m_nBrushModel = 0;             // its brush model (0 the world)
	int m_nWorldGeneration = -1;       // the world's generation it was shot in
	int m_nUserValue = 0;              // a player's logo: the player, bound with the material
	Vector m_vecPosition;              // in the brush model's space
	Vector m_vecDirection;             // the shot's direction there (zero: none given)
};

// The dynamic lights (a fixed set, one per key) and the brush decals shot.
// The client fills a light after allocating it: the lights allocated during
// a client frame are journaled (kind "dlight") when the frame ends.
class HOST_API CHostEffects final : public IVEfx
{
public:
	static constexpr int MAX_DYNAMIC_LIGHTS = 32;
	// The decals kept: a new one past this many replaces the oldest.
	static constexpr int MAX_DECALS = 2048;

	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }
	// Journals each light allocated since the last call, as it is now: key,
	// origin, radius, colour ("r g b") and die time. Run after each frame.
	// Brush decals are journaled as they are shot (kind "decal", source
	// "client") and kept for the world renderer, with the material the
	// lookup set here gives their decal index (the material of the decal's
	// name); without it, or for a brush model the host does not know, they
	// are only journaled.
	void JournalNewLights();
	void SetDecalMaterials(std::function<IMaterial *(int decalIndex)> lookup) { m_DecalMaterial = std::move(lookup); }
	// The world the decals are shot into: a decal belongs to the world's
	// generation it was shot in, and is not drawn in a later one.
	void SetWorld(const CHostWorld *world) { m_pWorld = world; }

	DynamicLight *AllocateDynamicLight(int key) override;
	int GetActiveLights(const DynamicLight **lights, int maxLights) override;
	void ShootBrushDecal(int decalIndex, int entityIndex, const EngineModel *model, const Vector &origin,
		const QAngle &angles, const Vector &position, const Vector &direction, int flags) override;
	// Journaled like a brush decal, with the player number and the material.
	void ShootPlayerDecal(IMaterial *material, int userValue, int entityIndex, const EngineModel *model,
		const Vector &origin, const QAngle &angles, const Vector &position, const unsigned char colour[4]) override;

	// The light of a key (null when it has none) and the decals shot.
	const DynamicLight *FindDynamicLight(int key) const;
	// The light in a slot (0..MAX_DYNAMIC_LIGHTS-1), null when it is free.
	const DynamicLight *LightInSlot(int slot) const
	{
		return slot >= 0 && slot < MAX_DYNAMIC_LIGHTS && m_bInUse[slot] ? &m_Lights[slot] : nullptr;
	}
	int BrushDecalCount() const { return m_nBrushDecals; }
	// The decals kept, by slot (a slot keeps its decal until a newer one
	// replaces it), and the serial the next decal gets.
	std::span<const PlacedDecal> Decals() const { return m_Decals; }
	uint32 NextDecalSerial() const { return m_nNextDecalSerial; }
	// The slot of the oldest decal kept (0 until the slots are all used).
	size_t OldestDecalSlot() const { return m_nOldestDecal; }
	// "r_cleardecals" (the client asks for it at a round's restart): the
	// decals shot so far are gone.
	void ClearDecals();
	// Registers (or removes) "r_cleardecals" for these effects.
	void RegisterCommands(bool registering);

private:
	DynamicLight m_Lights[MAX_DYNAMIC_LIGHTS] = {};
	bool m_bInUse[MAX_DYNAMIC_LIGHTS] = {};
	bool m_bNew[MAX_DYNAMIC_LIGHTS] = {};
	int m_nBrushDecals = 0;
	CHostJournal *m_pJournal = nullptr;
	// Keeps a decal shot at a world position onto an entity's brush model.
	void KeepDecal(IMaterial *material, int entityIndex, const EngineModel *model, const Vector &origin,
		const QAngle &angles, const Vector &position, const Vector &direction, int userValue = 0);
	std::function<IMaterial *(int)> m_DecalMaterial;
	const CHostWorld *m_pWorld = nullptr;
	std::vector<PlacedDecal> m_Decals;
	size_t m_nOldestDecal = 0;
	uint32 m_nNextDecalSerial = 1;
};

// The render view: counts the brush models drawn, and keeps the views pushed
// as render-target and viewport pushes of the material system, clearing what
// each push asks; the blend, colour modulation, main view and view-model
// projection are kept for the draws. It draws the debug overlay's boxes,
// swept boxes, triangles, lines and grids into the innermost 3-D view (texts
// wait for glyphs): boxes as faces in their colour and alpha with opaque
// edges, a swept box as its box at both ends joined corner to corner, a grid
// as 21 lines each way 64 units apart in the plane z of its origin, in grey.
class HOST_API CHostRenderView final : public IVRenderView
{
public:
	// Views nest at most this deep.
	static constexpr int MAX_VIEWS = 16;

	void SetMaterialSystem(CHostMaterialSystem *materials)
	{
		m_pMaterials = materials;
		m_pOverlayMaterialsOf = nullptr;
		m_WorldRender.SetMaterialSystem(materials);
	}
	void SetDebugOverlay(CHostDebugOverlay *overlay) { m_pOverlay = overlay; }
	// The dynamic lights DrawLights marks.
	void SetEffects(const CHostEffects *effects) { m_pEffects = effects; }
	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }
	// The entity the local client's view is taken from: the one the server
	// set for it (a camera), -1 while none is set (the player's own view).
	void SetViewEntitySource(std::function<int()> source) { m_ViewEntitySource = std::move(source); }
	int GetViewEntity() override { return m_ViewEntitySource ? m_ViewEntitySource() : -1; }

	// The world's drawing (worldrender.h): the world, its leaves, the
	// dynamic lights and the client's clock.
	CHostWorldRender &WorldRender() { return m_WorldRender; }

	// Draws the brush model's faces into the innermost 3-D view.
	void DrawBrushModel(IClientEntity *entity, const EngineModel *model, const Vector &origin, const QAngle &angles,
		bool sort) override;
	// The next brush models offer their faces to the renderer (null: none).
	void InstallBrushSurfaceRenderer(IBrushRenderer *renderer) override { m_pBrushRenderer = renderer; }
	int BrushModelsDrawn() const { return m_nBrushModelsDrawn; }

	void SceneBegin() override { ++m_nScenes; }
	void SceneEnd() override {}
	void Push3DView(const CViewSetupRecord &view, int clearFlags, ITexture *target, FrustumPlanes *frustum) override;
	void Push2DView(const CViewSetupRecord &view, int clearFlags, ITexture *target, FrustumPlanes *frustum) override;
	void PopView(FrustumPlanes *frustum) override;
	void SetMainView(const Vector &origin, const QAngle &angles) override;
	// The leaves the origins lie in become the view's (noVis or no origin
	// in a leaf: everything is visible); answers 0 (no sky flag).
	int ViewSetupVis(bool noVis, int count, const Vector *origins) override;
	bool AreAnyLeavesVisible(const int *leaves, int count) override;
	// From the innermost 3-D view (the main view without one).
	void BuildWorldLists(WorldListInfo &info, bool updateLightmaps, int forcedViewLeaf,
		const float *visOverride) override;
	// These draw into the innermost 3-D view; nothing without one.
	void DrawWorldLists(const WorldListInfo &info, uint32 flags, float waterZAdjust) override;
	bool LeafContainsTranslucentSurfaces(const WorldListInfo &info, int position, uint32 flags) override;
	void DrawTranslucentSurfaces(const WorldListInfo &info, int position, uint32 flags) override;
	void GetVisibleFogVolume(const Vector &point, VisibleFogVolumeInfo &info) override;
	void SetFogVolumeState(int fogVolume, bool underWater) override
	{
		m_WorldRender.SetFogVolumeState(fogVolume, underWater);
	}
	bool DoesBoxTouchFogVolume(const Vector &mins, const Vector &maxs, int fogVolume) override
	{
		return m_WorldRender.DoesBoxTouchFogVolume(mins, maxs, fogVolume);
	}
	bool IsSkyboxVisibleFromPoint(const Vector &point) override { return m_WorldRender.IsSkyVisibleFromPoint(point); }
	// The local player's areas, and the bits that stand in for them for a
	// pass (the world render's area bits are the one or the other).
	void SetAreaState(const uint8 *areaBits, const uint8 *portalBits) override;
	const uint8 *GetAreaBits() override { return m_pAreaBitsOverride; }
	void SetAreaBits(const uint8 *bits) override;
	const uint8 *AreaPortalBits() const { return m_bHasAreaState ? m_AreaPortalBits : nullptr; }
	void SetBlend(float blend) override { m_flBlend = blend; }
	float GetBlend() override { return m_flBlend; }
	void SetColorModulation(const float *rgb) override;
	void GetColorModulation(float *rgb) override;
	// The view model's projection: the field of view and clip distances of
	// the draws that follow, loaded into the material system's projection
	// matrix (the client has pushed one for it). It holds until that matrix
	// is popped or another view is pushed or popped.
	void SetViewModelProjection(float fov, float zNear, float zFar) override;
	bool ViewModelProjectionActive() const;
	void Draw3DDebugOverlays() override;
	// While "r_drawlights" is set: each live dynamic light as an 8-unit box
	// of lines in its colour at its origin, depth-tested.
	void DrawLights() override;
	// The host's world is lit face by face, with no lightmap pages: the
	// request is journaled (kind "render", op "lightmaps", while
	// "host_journal_render" is 1) and nothing is drawn.
	void DrawLightmaps() override;
	// The screen fade: the material with "$color" and "$alpha" from the
	// colour over the innermost view's viewport, blended by its alpha;
	// nothing while alpha is 0.
	void ViewDrawFade(const uint8 *color, IMaterial *material) override;

	// The client's visibility questions about a world box ("VEngineClient012"),
	// answered from the innermost 3-D view (or, between views, the last one
	// pushed) and the leaves the last world-list build or visibility set-up
	// saw. CullBox: the box lies wholly outside the view's frustum (nothing
	// is culled before a 3-D view was pushed; a box with a NaN or a minimum
	// above its maximum always is). IsBoxInViewCluster: a leaf the box
	// touches is visible. DoesBoxTouchAreaFrustum: the box is inside the
	// frustum and touches a visible leaf of the area (none for a negative
	// area). IsOccluded: the box
	// touches no visible leaf (the cells between hide it: the host has no
	// other occluders).
	bool CullBox(const Vector &mins, const Vector &maxs);
	bool IsBoxInViewCluster(const Vector &mins, const Vector &maxs);
	bool DoesBoxTouchAreaFrustum(const Vector &mins, const Vector &maxs, int area);
	bool IsOccluded(const Vector &mins, const Vector &maxs);
	// The world-to-screen matrix (ViewProjection) of the view those questions
	// are answered from; false, out untouched, before any 3-D view.
	bool WorldToScreen(Matrix4x4 &out) const;

	int ViewDepth() const { return static_cast<int>(m_Views.size()); }
	CHostMaterialSystem *MaterialSystem() const { return m_pMaterials; }
	int ScenesBegun() const { return m_nScenes; }
	// The innermost view pushed (null: none) and whether it is 3-D. While
	// the view model's projection is in force (below) it is that view with
	// the view model's field of view and clip distances.
	const CViewSetupRecord *CurrentView() const
	{
		if (ViewModelProjectionActive())
			return &m_ViewModelView;
		return m_Views.empty() ? nullptr : &m_Views.back().m_View;
	}
	// The view things are being drawn in: the innermost 3-D view, between
	// views the last one pushed; null before any.
	const CViewSetupRecord *DrawnView() const { return QuestionView(); }
	bool IsCurrentView3D() const { return !m_Views.empty() && m_Views.back().m_b3D; }
	const Vector &MainViewOrigin() const { return m_MainOrigin; }
	const QAngle &MainViewAngles() const { return m_MainAngles; }
	float ViewModelFov() const { return m_flViewModelFov; }

private:
	struct PushedView
	{
		CViewSetupRecord m_View;
		bool m_b3D;
	};
	void PushView(const CViewSetupRecord &view, int clearFlags, ITexture *target, bool is3D);
	// The innermost 3-D view, else the last one pushed; null before any.
	const CViewSetupRecord *QuestionView() const;
	// The overlay's materials: faces (translucent) and lines, each with and
	// without the depth test.
	IMaterial *OverlayMaterial(bool lines, bool noDepthTest);

	CHostMaterialSystem *m_pMaterials = nullptr;
	CHostDebugOverlay *m_pOverlay = nullptr;
	const CHostEffects *m_pEffects = nullptr;
	CHostJournal *m_pJournal = nullptr;
	std::function<int()> m_ViewEntitySource;
	// The material system the overlay's materials were made in, and them.
	CHostMaterialSystem *m_pOverlayMaterialsOf = nullptr;
	IMaterial *m_pOverlayMaterials[4] = {};
	int m_nBrushModelsDrawn = 0;
	int m_nScenes = 0;
	std::vector<PushedView> m_Views;
	// The last 3-D view pushed, for the box questions asked between views.
	CViewSetupRecord m_LastView3D;
	bool m_bHadView3D = false;
	float m_flBlend = 1.0f;
	float m_ColorModulation[3] = {1.0f, 1.0f, 1.0f};
	Vector m_MainOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_MainAngles{0.0f, 0.0f, 0.0f};
	float m_flViewModelFov = 0.0f;
	float m_flViewModelZNear = 0.0f;
	float m_flViewModelZFar = 0.0f;
	// The projection stack's depth the view model's projection was loaded
	// at (0: none), and the view it draws with.
	int m_nViewModelProjectionDepth = 0;
	CViewSetupRecord m_ViewModelView;
	CHostWorldRender m_WorldRender;
	IBrushRenderer *m_pBrushRenderer = nullptr;
	// The leaves of the origins ViewSetupVis was given, kept for its memory.
	std::vector<int> m_VisLeaves;
	uint8 m_AreaBits[32] = {};
	uint8 m_AreaPortalBits[24] = {};
	bool m_bHasAreaState = false;
	const uint8 *m_pAreaBitsOverride = nullptr;
	uint8 m_AreaBitsOverride[32] = {};
	void ApplyAreaBits();
};

// The client's projected textures: a handle table of caster shadows and
// projected lights, each with its materials, enable flag, clip planes and
// last projection (GetInfo echoes it). Projections and receivers are
// journaled (kind "render" while "host_journal_render" is 1), not drawn.
class HOST_API CHostShadowMgr final : public IShadowMgr
{
public:
	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }

	ShadowHandle_t CreateShadow(IMaterial *material, IMaterial *modelMaterial, void *bindData, int creationFlags,
		ITexture *depthTexture) override;
	void DestroyShadow(ShadowHandle_t handle) override;
	void SetShadowMaterial(ShadowHandle_t handle, IMaterial *material, IMaterial *modelMaterial,
		void *bindData) override;
	void SetShadowTexCoord(ShadowHandle_t handle, float x, float y, float width, float height) override;
	void EnableShadow(ShadowHandle_t handle, bool enable) override;
	void ProjectShadow(ShadowHandle_t handle, const Vector &origin, const Vector &direction,
		const Matrix4x4 &worldToTexture, const float *size2, float maxDist, float falloffOffset, float falloffAmount,
		const Vector &casterOrigin) override;
	void ProjectFlashlight(ShadowHandle_t handle, const Matrix4x4 &worldToLight) override;
	void UpdateFlashlightState(ShadowHandle_t handle, const FlashlightState &state, ITexture *depthTexture) override;
	const ShadowInfo &GetInfo(ShadowHandle_t handle) override;
	const FrustumPlanes &GetFlashlightFrustum(ShadowHandle_t handle) override;
	void ClearShadowClipPlanes(ShadowHandle_t handle) override;
	void AddShadowClipPlane(ShadowHandle_t handle, const Vector &normal, float dist) override;
	void AddShadowToBrushModel(ShadowHandle_t handle, const EngineModel *model, const Vector &origin,
		const QAngle &angles) override;
	void AddShadowToModel(ShadowHandle_t handle, unsigned short modelInstance) override;
	void AddFlashlightRenderable(ShadowHandle_t handle, IClientRenderable *renderable) override;
	void RemoveAllShadowsFromBrushModel(const EngineModel *model) override;
	void RemoveAllShadowsFromModel(unsigned short modelInstance) override;
	void SetFalloffBias(ShadowHandle_t handle, unsigned char bias) override;
	// Journaled (kind "render", op "flashlightdepth": each projected light
	// with a depth texture, its shadow handle and the texture's name), not
	// drawn.
	void DrawFlashlightDepthTexture() override;

	// What tests read back.
	struct Shadow
	{
		IMaterial *m_pMaterial;
		IMaterial *m_pModelMaterial;
		void *m_pBindData;
		int m_nCreationFlags;
		bool m_bEnabled;
		bool m_bProjected;
		float m_TexCoord[4];
		int m_nClipPlanes;
		unsigned char m_FalloffBias;
		ShadowInfo m_Info;
		FlashlightState m_Light;
		ITexture *m_pDepthTexture;
		Matrix4x4 m_WorldToLight;
		FrustumPlanes m_Frustum;
	};
	const Shadow *Find(ShadowHandle_t handle) const;
	int Count() const { return m_Shadows.Count(); }

private:
	Shadow *Get(ShadowHandle_t handle);
	void Journal(const char *op, ShadowHandle_t handle, const char *name = nullptr, int value = 0);

	CUtlLinkedList<Shadow, unsigned short> m_Shadows;
	CHostJournal *m_pJournal = nullptr;
	ShadowInfo m_EmptyInfo{};
	FrustumPlanes m_EmptyFrustum{};
};

// The map has no static props the host draws: the client's calls are
// journaled (kind "staticprops") and nothing is drawn.
class HOST_API CHostStaticPropMgrClient final : public IStaticPropMgrClient
{
public:
	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }
	// Journaled: op "draw", count, translucent (0/1).
	void DrawStaticProps(IClientRenderable *const *props, int count, bool translucent) override;
	// Journaled: op "opacity", origin, factor.
	void ComputePropOpacity(const Vector &viewOrigin, float factor) override;

private:
	CHostJournal *m_pJournal = nullptr;
};

// The main header of an ".avi" file: the file opens with "RIFF", its size,
// "AVI ", a "LIST" chunk of "hdrl" whose first chunk is "avih" (at least 56
// bytes: the frame count at byte 16 of it, the width at 32, the height at
// 36, little-endian 32-bit).
struct HostAviHeader
{
	int m_nFrameCount = 0;
	int m_nWidth = 0;
	int m_nHeight = 0;
};
// Reads the header from a file's first bytes; false when they are not one,
// or its frame count, width or height is 0 or above 2^31 - 1.
HOST_API bool ReadAviHeader(const uint8 *bytes, size_t size, HostAviHeader &header);

// The host plays no video: an ".avi" opened through "VAvi001" takes its frame
// count and size from the file's header and shows a checker frame (8 by 8
// squares, the two shades swapping on odd frames; at most 256 texels each
// way) through a material of the asked name whose "$basetexture" is that
// frame. Opening, each change of the
// whole frame shown and closing are journaled (kind "avi").
class HOST_API CHostAvi final : public IAvi
{
public:
	// Largest number of videos open at once.
	static constexpr int MAX_VIDEOS = 64;

	void SetServices(CHostMaterialSystem *materials, IFileSystem *fileSystem, CHostJournal *journal)
	{
		m_pMaterials = materials;
		m_pFileSystem = fileSystem;
		m_pJournal = journal;
	}
	// Journaled: op "open", material, file, frames, size ("w h"); a file that
	// cannot be opened or has no usable header: op "open", material, file,
	// refused 1.
	AVIMaterial_t CreateAVIMaterial(const char *materialName, const char *fileName, const char *pathId) override;
	// Journaled: op "close", material.
	void DestroyAVIMaterial(AVIMaterial_t handle) override;
	// Journaled when the whole frame changes: op "frame", material, frame
	// (negative frames show 0, frames past the last show the last).
	void SetFrame(AVIMaterial_t handle, float frame) override;
	IMaterial *GetMaterial(AVIMaterial_t handle) override;
	void GetTexCoordRange(AVIMaterial_t handle, float *maxU, float *maxV) override;
	void GetFrameSize(AVIMaterial_t handle, int *width, int *height) override;
	int GetFrameCount(AVIMaterial_t handle) override;
	int OpenVideos() const;

private:
	struct Video
	{
		bool m_bOpen = false;
		std::string m_Material;
		HostAviHeader m_Header;
		IMaterial *m_pMaterial = nullptr;
		CHostTexture *m_pTexture = nullptr;
		int m_nFrame = -1;
	};
	Video *Find(AVIMaterial_t handle);
	bool ReadHeader(const char *fileName, const char *pathId, HostAviHeader &header) const;
	static void PaintFrame(CHostTexture &texture, int frame);

	CHostMaterialSystem *m_pMaterials = nullptr;
	IFileSystem *m_pFileSystem = nullptr;
	CHostJournal *m_pJournal = nullptr;
	std::vector<Video> m_Videos;
};

// The stub: objects (materials, textures, targets) come from the real
// material system it was handed, every drawing and state operation does
// nothing.
class HOST_API CHostMaterialSystemStub final : public IMaterialSystemStub
{
public:
	void SetRealMaterialSystem(IMaterialSystem *materials) override { m_pReal = materials; }
	IMaterialSystem *RealMaterialSystem() const { return m_pReal; }

	IMaterial *FindMaterial(const char *name, const char *textureGroup, bool complain,
		const char *complainPrefix) override
	{
		return m_pReal ? m_pReal->FindMaterial(name, textureGroup, complain, complainPrefix) : nullptr;
	}
	IMaterial *CreateMaterial(const char *name, KeyValues *keyValues) override
	{
		return m_pReal ? m_pReal->CreateMaterial(name, keyValues) : nullptr;
	}
	ITexture *FindTexture(const char *name, const char *textureGroup, bool complain) override
	{
		return m_pReal ? m_pReal->FindTexture(name, textureGroup, complain) : nullptr;
	}
	ITexture *CreateProceduralTexture(const char *name, const char *textureGroup, int width, int height,
		int imageFormat, int textureFlags) override
	{
		return m_pReal ? m_pReal->CreateProceduralTexture(name, textureGroup, width, height, imageFormat, textureFlags)
					   : nullptr;
	}
	ITexture *CreateRenderTargetTexture(int width, int height, int sizeMode, int imageFormat, int depthMode,
		uint32 textureFlags, bool flag) override
	{
		return m_pReal ? m_pReal->CreateRenderTargetTexture(width, height, sizeMode, imageFormat, depthMode,
							 textureFlags, flag)
					   : nullptr;
	}
	ITexture *CreateNamedRenderTargetTexture(const char *name, int width, int height, int sizeMode, int imageFormat,
		int depthMode, uint32 textureFlags, uint32 renderTargetFlags) override
	{
		return m_pReal ? m_pReal->CreateNamedRenderTargetTexture(name, width, height, sizeMode, imageFormat,
							 depthMode, textureFlags, renderTargetFlags)
					   : nullptr;
	}

private:
	IMaterialSystem *m_pReal = nullptr;
};

