// The view renderer with the main view and the view being drawn, and the
// view rendering services the client entry starts and stops: the view
// effects, and the game systems of the leaf system and the detail props (the
// detail props' system also records its start and stop in the call journal).
#pragma once

#include "client/core/calljournal.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/detailobjectsystem.h"
#include "client/view/renderlist.h"
#include "client/view/iviewrender.h"
#include "engine/basehandle.h"
#include "engine/ivrenderview.h"
#include "engine/viewsetup.h"
#include "game_shared/util/matrix4x4.h"
#include "tier1/materialref.h"
#include "tier1/utllinkedlist.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

#include <memory>
#include <vector>

class ConVar;

class IClientRenderable;
class IMaterial;
class ITexture;
struct ClientRect;
struct CViewSetupRecord;

// Draw flags of a scene pass (GetDrawFlags answers those of the pass being
// drawn).
enum SceneDrawFlags
{
	DF_RENDER_REFRACTION = 0x1,
	DF_RENDER_REFLECTION = 0x2,
	DF_CLIP_Z = 0x4,
	DF_CLIP_BELOW = 0x8,
	DF_RENDER_UNDERWATER = 0x10,
	DF_RENDER_ABOVEWATER = 0x20,
	DF_RENDER_WATER = 0x40,
	DF_CLEARDEPTH = 0x100,
	DF_BUILDWORLDLISTS = 0x400,
	DF_DRAWSKYBOX = 0x800,
	DF_FUDGE_UP = 0x1000,
	DF_DRAW_ENTITIES = 0x2000,
	DF_CLEARCOLOR = 0x4000,
	DF_UNUSED3 = 0x8000,
	DF_CLIP_SKYBOX = 0x40000,
	DF_UPDATELIGHTMAPS = 0x80000,
};

// How the water in view is drawn: cheaply in one pass, or with reflection
// and refraction passes drawn into textures.
struct WaterRenderInfo
{
	bool m_bCheapWater;
	bool m_bReflect;
	bool m_bRefract;
	bool m_bReflectEntities;
	bool m_bDrawWaterSurface;
	bool m_bOpaqueWater;
};

// The visible leaves one pass keeps after its water filter, each with its
// fog volume and its position in the world lists.
struct SceneLeafList
{
	int m_nCount = 0;
	unsigned short m_Leaves[WorldListInfo::MAX_LEAVES];
	unsigned short m_FogVolumes[WorldListInfo::MAX_LEAVES];
	unsigned short m_Positions[WorldListInfo::MAX_LEAVES];
};

// What one scene call draws from: the engine's world lists, the render
// list of the entities and the filtered leaves of the pass being drawn.
struct ScenePassLists
{
	WorldListInfo m_WorldLists;
	CRenderList m_RenderList;
	SceneLeafList m_Leaves;
};

// The view renderer: the main view of each frame built at render start from
// the local player, the broadcast camera or the demo camera, and the frame
// drawn view by view (viewrender_draw.cpp). One static object exists from
// load; TheViewRender points at it.
//
// Clear flags of a view: 1 colour, 2 depth, 4 stencil. What-to-draw bits:
// 1 the view model, 2 the HUD.
class CViewRender : public IViewRender
{
public:
	// At most this many extra visibility origins are kept; later ones are
	// dropped.
	static constexpr int MAX_EXTRA_VIS_ORIGINS = 32;
	// The angles of this many recent views decide the covert level-of-detail
	// transitions.
	static constexpr int RECENT_ANGLE_COUNT = 8;

	CViewRender();
	~CViewRender() override;

	void Initialize() override;
	void OnLevelInit() override;
	void OnLevelShutdown() override;
	void ShutDownRenderer() override;
	void OnRenderStart() override;
	void Render(const ClientRect &rect) override;
	void RenderView(const CViewSetupRecord &view, int clearFlags, bool drawViewModel) override;
	int GetDrawFlags() override { return m_nDrawFlags; }
	void BeginPitchRecenter() override;
	void EndPitchRecenter() override;
	const FrustumPlanes &GetViewFrustum() override { return m_FrustumPlanes; }
	bool ShouldDrawBrushModels() override;
	const CViewSetupRecord *GetMainView() override { return &m_MainView; }
	const CViewSetupRecord *GetCurrentRenderView() override { return &m_RenderingView; }
	void AddVisOrigin(const Vector &origin) override;
	void DisableVis() override { m_bNoVisThisFrame = true; }
	void SetVisOverride(const float *data) override;
	void SetNextRenderOption(int leaf) override { m_nForcedViewLeaf = leaf; }
	int GetViewsRenderedCount() override { return m_nViewsRendered; }
	int GetWorldListBuildCount() override { return m_nWorldListBuilds; }
	void SetCheapWaterStartDistance(float distance) override { m_flCheapWaterStart = distance; }
	void SetCheapWaterEndDistance(float distance) override { m_flCheapWaterEnd = distance; }
	void GetCheapWaterDistances(float &start, float &end) override;
	void UpdatePitchRecenter() override;
	void SetScreenOverlayMaterial(IMaterial *material) override { m_ScreenOverlay.Assign(material); }
	IMaterial *GetScreenOverlayMaterial() override { return m_ScreenOverlay; }
	void WriteSaveScreenshot(const char *name) override;
	void WriteSaveScreenshotOfSize(const char *name, int width, int height) override;
	void RenderViewWithDrawFlags(const CViewSetupRecord &view, int clearFlags, int whatToDraw) override;
	void SetPendingViewSetup(const CViewSetupRecord &view, int clearFlags, int whatToDraw) override;
	float GetZNear() override { return 7.0f; }
	// r_farz when at least 1; else the local player's fog far distance when
	// above 0; else r_mapextents times the diagonal factor 1.7320508.
	float GetZFar() override;
	void GetScreenFadeDistances(float *minimum, float *maximum) override;
	void DrawTalkingPlayerIcons() override;
	void ViewHook35(const CViewSetupRecord &view) override {}
	void ViewHook36(const CViewSetupRecord &view) override {}

	// What a test reads of the renderer's state.
	bool IsVisDisabled() const { return m_bNoVisThisFrame; }
	bool HasExtraVisOrigins() const { return m_bExtraVisOrigins; }
	int ExtraVisOriginCount() const { return m_nExtraVisOrigins; }
	bool IsVisOverrideSet() const { return m_bVisOverrideSet; }
	int ForcedViewLeaf() const { return m_nForcedViewLeaf; }
	float PitchDriftSpeed() const { return m_flPitchDriftSpeed; }
	bool IsPitchDriftStopped() const { return m_bPitchDriftStopped; }
	bool IsViewQueued() const { return m_bViewQueued; }
	// The scene calls' list sets made so far (one per nesting depth reached).
	int ScenePoolCount() const { return static_cast<int>(m_ScenePools.size()); }

	// The post-processing of one view, after its scene
	// (client/view/viewpostprocess.h): the vision chains of modes 2, 3 and 4,
	// and in normal vision the camera and illustration effects.
	void DrawNightVision(const CViewSetupRecord &view);
	void DrawThermalVision(const CViewSetupRecord &view);
	void DrawMotionVision(const CViewSetupRecord &view);
	void DrawCameraEffect(const CViewSetupRecord &view);
	void DrawIllustrationEffect(const CViewSetupRecord &view);

private:
	// The frame's main view from the player, the broadcast or demo camera,
	// the client mode and the tools.
	void BuildMainView();
	// The demo's free camera moves by the movement keys.
	void RunDemoFreeCamera();
	// The orthographic level overview of the main view (cl_leveloverview).
	void SetUpLevelOverview(CViewSetupRecord &view);

	// The 3-D skybox and the scene's water variants (viewwater.cpp).
	void Draw3dSkyboxworld(const CViewSetupRecord &view, int &clearFlags, bool &drewSky, bool &skyVisible);
	void DrawSceneForWater(bool drawSky, const CViewSetupRecord &view, int clearFlags);
	void DrawSceneEyeAboveWater(bool drawSky, const CViewSetupRecord &view, ScenePassLists &lists,
		const VisibleFogVolumeInfo &fogInfo, const WaterRenderInfo &info);
	void DrawSceneEyeUnderWater(bool drawSky, const CViewSetupRecord &view, ScenePassLists &lists,
		const VisibleFogVolumeInfo &fogInfo, const WaterRenderInfo &info);
	void DrawSceneCheapWater(bool drawSky, const CViewSetupRecord &view, int clearFlags, ScenePassLists &lists,
		const VisibleFogVolumeInfo &fogInfo, const WaterRenderInfo &info);
	// The start of every scene pass: pushes the refraction or reflection
	// view into its texture, or clears the buffers and sets the height
	// clipping; the end undoes it.
	void BeginWaterPass(const CViewSetupRecord &view, int clearFlags, float waterHeight, int drawFlags);
	void EndWaterPass(int drawFlags);

	// The scene passes (viewscene.cpp). A scene call (the water variants,
	// the 3-D skybox) leases the lists of its nesting depth: they are made
	// once per depth and reused, so that no frame keeps the world lists and
	// the render list on the stack or allocates them.
	class CScenePoolLease
	{
	public:
		explicit CScenePoolLease(CViewRender &renderer);
		~CScenePoolLease();
		CScenePoolLease(const CScenePoolLease &) = delete;
		CScenePoolLease &operator=(const CScenePoolLease &) = delete;
		ScenePassLists &Lists() { return *m_pLists; }

	private:
		CViewRender &m_Renderer;
		ScenePassLists *m_pLists;
	};
	void DrawScenePass(const CViewSetupRecord &view, ScenePassLists &lists, float waterHeight, int drawFlags,
		int viewId, float waterZAdjust, int forcedLeaf);
	void BuildWorldRenderLists(const CViewSetupRecord *view, WorldListInfo &worldLists, bool updateLightmaps,
		bool drawEntities, int forcedLeaf);
	void CollectRenderables(const CViewSetupRecord *view, const SceneLeafList &leaves, CRenderList &renderList);
	void DrawWorld(const WorldListInfo &worldLists, int drawFlags, float waterZAdjust);
	void DrawOpaqueEntities(CRenderList &renderList);
	void DrawTranslucentEntities(const WorldListInfo &worldLists, const SceneLeafList &leaves,
		CRenderList &renderList, int drawFlags, bool inSkybox);
	void DrawTranslucentWorldInLeaves(const WorldListInfo &worldLists, const SceneLeafList &leaves, int from,
		int to, uint32 worldFlags);
	void DrawTranslucentWorldAndDetailPropsInLeaves(const WorldListInfo &worldLists, const SceneLeafList &leaves,
		int from, int to, uint32 worldFlags, int &pendingCount, int *pendingLeaves);

	void PushMainSceneView(const CViewSetupRecord &view, int &clearFlags);
	void DrawMainScene(bool drewSky, bool skyVisible, const CViewSetupRecord &view, int clearFlags, int viewId,
		bool drawViewModel, int baseDrawFlags);
	void DrawViewModelPass(const CViewSetupRecord &view, bool drawViewModel);
	bool ViewModelVisible(bool drawViewModel);
	// The vision chain of the local player's vision mode, or in normal
	// vision the camera and illustration effects under their switches.
	void DrawVisionPostProcessing(const CViewSetupRecord &view);
	void DrawScreenFadePass();
	void DrawScreenOverlayPass(int x, int y, int width, int height);
	void DrawHudPass(const CViewSetupRecord &view);
	void DrawDebugTextureViews(const CViewSetupRecord &view);
	void UpdateCovertTransitions(const CViewSetupRecord &view);
	void DrawQueuedView();
	void DrawOverdrawTest();

	int m_nDrawFlags = 0;
	int m_nBaseDrawFlags = 0;
	CViewSetupRecord m_MainView;
	CViewSetupRecord m_RenderingView;
	bool m_bNoVisThisFrame = false;
	bool m_bExtraVisOrigins = false;
	int m_nExtraVisOrigins = 0;
	Vector m_ExtraVisOrigins[MAX_EXTRA_VIS_ORIGINS];
	float m_VisOverride[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	bool m_bVisOverrideSet = false;
	int m_nForcedViewLeaf = -1;
	FrustumPlanes m_FrustumPlanes{};
	float m_flPitchDriftSpeed = 0.0f;
	bool m_bPitchDriftStopped = false;
	float m_flPitchDriftMoveTime = 0.0f;
	float m_flPitchDriftStopTime = 0.0f;
	QAngle m_RecentAngles[RECENT_ANGLE_COUNT];
	int m_nRecentAngleIndex = 0;
	int m_nViewsRendered = 0;
	int m_nWorldListBuilds = 0;
	int m_nRenderableListBuilds = 0;
	ConVar *m_pDrawEntitiesVar = nullptr;
	ConVar *m_pDrawBrushModelsVar = nullptr;
	CMaterialRef m_FadeTranslucentMaterial;
	CMaterialRef m_FadeModulateMaterial;
	CMaterialRef m_ScreenOverlay;
	float m_flCheapWaterStart = 0.0f;
	float m_flCheapWaterEnd = 0.1f;
	CViewSetupRecord m_QueuedView;
	int m_nQueuedClearFlags = 0;
	int m_nQueuedWhatToDraw = 0;
	bool m_bViewQueued = false;
	// The tone-mapping scale a reflection pass saved, (-1, -1, -1) when
	// none is saved.
	float m_SavedToneMapScale[3] = {-1.0f, -1.0f, -1.0f};
	// The scene calls' lists by nesting depth, and the depth now in use.
	std::vector<std::unique_ptr<ScenePassLists>> m_ScenePools;
	int m_nScenePoolDepth = 0;
	// The view-model pass's lists, emptied at each pass with their room kept.
	CUtlVector<IClientRenderable *> m_ViewModelOpaque;
	CUtlVector<IClientRenderable *> m_ViewModelTranslucent;

};

// What a view draws besides the scene.
enum RenderViewFlags
{
	RENDERVIEW_DRAWVIEWMODEL = 0x1,
	RENDERVIEW_DRAWHUD = 0x2,
};

// The water decision for the water seen from the view (see WaterRenderInfo).
void ChooseWaterRendering(const VisibleFogVolumeInfo &fogInfo, float cheapWaterEnd, WaterRenderInfo &info);
// The water height a pass clips at: with fast clipping an eye closer to the
// water than r_eyewaterepsilon moves it that far below (eye above water) or
// above the eye; waterZAdjust is the move.
void AdjustWaterHeightForEye(const VisibleFogVolumeInfo &fogInfo, const Vector &eye, bool fastClip,
	float &waterHeight, float &waterZAdjust);
// Whether the near plane of the current view and projection reaches within
// 7 units of the water height and the engine finds that box touching the
// water volume.
bool NearPlaneCrossesWater(float waterHeight, int fogVolume);
// The world and 3-D sky fog from the local player's fog records (or the
// fog_* variables under fog_override), set on the material system.
bool WorldFogEnabled();
void WorldFogColour(float *colour);
float WorldFogStart();
float WorldFogEnd();
void ApplyWorldFog();
void SkyboxFogColour(float *colour);
float SkyboxFogStart();
float SkyboxFogEnd();
void ApplySkyboxFog();
// The world-drawing flags the engine takes for a pass's draw flags, for
// the opaque world (with the sky and bit 31) or the translucent world.
uint32 WorldDrawFlagsOf(int drawFlags, bool opaqueWorld);
// Keeps the visible leaves on the pass's water side (0x10 leaves with
// water, 0x20 those without, both all, neither none).
void FilterLeavesByWaterSide(const WorldListInfo &worldLists, int drawFlags, SceneLeafList &leaves);

// Draws a material over the view's rectangle from a copy of the frame in
// the full-frame texture.
void DrawMaterialOverFrame(IMaterial *material, int x, int y, int width, int height);
// The clear colour from the fog colour (scaled by the tone-mapping scale on
// integer-HDR hardware), opaque.
void ClearColourFromFog();
// Set while the save-game screenshot is drawn (beams and sprites read it).
extern bool ScreenshotInProgress;


// The frame's main view, as BuildMainView set it (the world origin looking
// along +x until a frame has been set up), and the main view of the frame
// before.
const Vector &PrimaryViewOrigin();
const QAngle &PrimaryViewAngles();
const Vector &PrimaryViewForward();
const Vector &PrimaryViewRight();
const Vector &PrimaryViewUp();
// World to view: rows (right, -right.origin), (up, -up.origin),
// (-forward, forward.origin), (0, 0, 0, 1).
const Matrix4x4 &PrimaryViewMatrix();
const Vector &PreviousPrimaryViewOrigin();
const QAngle &PreviousPrimaryViewAngles();
// Sets the main view's origin and angles with their basis (what
// BuildMainView does last), keeping the old ones as the previous.
void SetPrimaryView(const Vector &origin, const QAngle &angles);

// View identifiers of the views drawn.
enum ViewId
{
	VIEW_ID_NONE = -1,
	VIEW_ID_MAIN = 0,
	VIEW_ID_3DSKY = 1,
	VIEW_ID_REFLECTION = 3,
	VIEW_ID_REFRACTION = 4,
};

// The view being drawn: set only by SetActiveView (ActiveViewId is -1 until
// the first).
const Vector &ActiveViewOrigin();
const QAngle &ActiveViewAngles();
const Vector &ActiveViewForward();
const Vector &ActiveViewRight();
const Vector &ActiveViewUp();
const Matrix4x4 &ActiveViewMatrix();
int ActiveViewId();
// Stores the view's origin, angles, basis and id, then hands the renderer's
// screen-fade distances to the model information.
void SetActiveView(const Vector &origin, const QAngle &angles, int viewId);

// Forward, right and up of the angles and the world-to-view matrix of a
// view at the origin.
void ComputeViewBasis(const Vector &origin, const QAngle &angles, Vector &forward, Vector &right, Vector &up,
	Matrix4x4 &matrix);
// True when the sphere lies wholly behind any of the planes (normal,
// distance quadruples): normal . centre - distance < -radius.
bool SphereOutsidePlanes(const float *planes, int count, const Vector &centre, float radius);

// The demo's free camera.
extern Vector s_DemoViewOrigin;
extern QAngle s_DemoViewAngles;

// The view's world-to-screen transform, the engine's for the view being
// drawn: the view renderer takes it again after each 3-D view it pushes or
// pops (RefreshWorldToScreenMatrix; kept while the engine has none, all zero
// until it first has one: every point then lies behind the camera).
// WorldToScreenNormalized projects a position into -1..1 screen space (x
// right, y up) and answers true when the point is behind the camera (w below
// 0.001; the screen values are then x and y times 100000).
void SetWorldToScreenMatrix(const Matrix4x4 &worldToScreen);
void RefreshWorldToScreenMatrix();
const Matrix4x4 &WorldToScreenMatrix();
bool WorldToScreenNormalized(const Vector &position, Vector &screen);



