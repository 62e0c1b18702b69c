// The view renderer with the main view and the view being drawn, and the
// view rendering services the client entry starts and stops: the view
// effects, and the game systems of the leaf system, the detail props and the
// shadow manager. The last stand in for their subsystems until those are
// built: each records its start and stop in the call journal.
#pragma once

#include "client/core/calljournal.h"
#include "client/view/clientleafsystem.h"
#include "client/view/renderlist.h"
#include "client/view/iviewrender.h"
#include "engine/basehandle.h"
#include "engine/viewsetup.h"
#include "game_shared/matrix4x4.h"
#include "tier1/materialref.h"
#include "tier1/utllinkedlist.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class ConVar;

class IClientRenderable;
class IMaterial;
class ITexture;
struct ClientRect;
struct CViewSetupRecord;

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

	// The 3-D skybox and the scene's water variants (viewrender_standins.cpp
	// until the water and sky passes are built).
	void Draw3dSkyboxworld(const CViewSetupRecord &view, int &clearFlags, bool &drewSky, bool &skyVisible);
	void DrawSceneForWater(bool drawSky, const CViewSetupRecord &view, int clearFlags);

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

};

// What a view draws besides the scene.
enum RenderViewFlags
{
	RENDERVIEW_DRAWVIEWMODEL = 0x1,
	RENDERVIEW_DRAWHUD = 0x2,
};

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

// The view's world-to-screen transform, which the view set-up gives for the
// frame (all zero until it does: every point then lies behind the camera).
// WorldToScreenNormalized projects a position into -1..1 screen space (x
// right, y up) and answers true when the point is behind the camera (w below
// 0.001; the screen values are then x and y times 100000).
void SetWorldToScreenMatrix(const Matrix4x4 &worldToScreen);
const Matrix4x4 &WorldToScreenMatrix();
bool WorldToScreenNormalized(const Vector &position, Vector &screen);

// Until the detail object system is built no level has detail objects.
class CDetailObjectSystem : public CJournaledGameSystem, public IDetailObjectSystem
{
public:
	CDetailObjectSystem();
	IClientRenderable *GetDetailRenderable(int index) override { return nullptr; }
};
CDetailObjectSystem *DetailObjectSystem();

// Until shadows are built it stands in for the calls entities make: it
// hands out shadow handles and counts the update requests.
// The kinds of shadow receivers.
enum ShadowReceiverKind
{
	SHADOW_RECEIVER_BRUSH_MODEL = 0,
	SHADOW_RECEIVER_STATIC_PROP = 1,
	SHADOW_RECEIVER_STUDIO_MODEL = 2,
};

class CClientShadowMgr : public CJournaledGameSystem
{
public:
	CClientShadowMgr();

	unsigned short CreateShadow(const CBaseHandle &entity, int flags);
	void DestroyShadow(unsigned short handle);
	void MarkTextureShadowDirty(unsigned short handle);
	void UpdateShadow(unsigned short handle, bool force);
	void QueueShadowUpdate(IClientRenderable *renderable, float delay);
	void SetShadowAlpha(unsigned short handle, int alpha);
	// The leaf system tells which renderables a shadow falls on and when a
	// receiver's shadows are to be dropped (counted until shadows are built).
	void AttachShadowToReceiver(unsigned short handle, IClientRenderable *receiver, int receiverKind);
	void DetachShadowsFromReceiver(IClientRenderable *receiver, int receiverKind);
	int ReceiverAttachments() const { return m_nReceiverAttachments; }
	int ReceiverDetachments() const { return m_nReceiverDetachments; }
	// Each view starts a new shadow frame; the debug view of the shadow
	// texture (both recorded until shadows are built).
	void AdvanceFrame();
	void RenderShadowTexture(int width, int height);

	int ShadowCount() const { return m_Shadows.Count(); }
	int FlagsOf(unsigned short handle) const;
	int AlphaOf(unsigned short handle) const;
	int TextureDirtyReports() const { return m_nTextureDirtyReports; }
	int QueuedUpdates() const { return m_nQueuedUpdates; }
	int ShadowUpdates() const { return m_nShadowUpdates; }

private:
	struct Shadow
	{
		CBaseHandle m_Entity;
		int m_Flags;
		int m_Alpha;
	};
	CUtlLinkedList<Shadow, unsigned short> m_Shadows;
	int m_nTextureDirtyReports = 0;
	int m_nQueuedUpdates = 0;
	int m_nShadowUpdates = 0;
	int m_nReceiverAttachments = 0;
	int m_nReceiverDetachments = 0;
};
CClientShadowMgr *ClientShadowMgr();

// An entity's flashlight. Until the view's lights and projected shadows are
// built it stands in for them: it keeps what it was last given and records
// its making, turning on and end in the call journal.
class CFlashlightEffect
{
public:
	explicit CFlashlightEffect(int entityIndex);
	~CFlashlightEffect();
	CFlashlightEffect(const CFlashlightEffect &) = delete;
	CFlashlightEffect &operator=(const CFlashlightEffect &) = delete;

	void TurnOn();
	// Places the light at the eye along its axes, reaching distance units.
	void UpdateLight(const Vector &position, const Vector &forward, const Vector &right, const Vector &up,
		int distance);

	int EntityIndex() const { return m_nEntityIndex; }
	bool IsOn() const { return m_bIsOn; }
	const Vector &Position() const { return m_vecPosition; }
	const Vector &Forward() const { return m_vecForward; }
	int Distance() const { return m_nDistance; }
	int Updates() const { return m_nUpdates; }

private:
	int m_nEntityIndex;
	bool m_bIsOn = false;
	Vector m_vecPosition{0, 0, 0};
	Vector m_vecForward{0, 0, 0};
	Vector m_vecRight{0, 0, 0};
	Vector m_vecUp{0, 0, 0};
	int m_nDistance = 0;
	int m_nUpdates = 0;
};
