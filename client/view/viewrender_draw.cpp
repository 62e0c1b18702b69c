// CViewRender's frame: the main view drawn into the engine's rectangle, each
// view's fixed order of steps (3-D skybox, scene, view model, screen fade and
// overlay, post-processing, screen-space effects, HUD, debug views), the
// queued secondary view and the save-game screenshot.
#include <cmath>
#include <cstring>

#include "client/animation/baseanimating.h"
#include "client/core/clientmode.h"
#include "client/effects/effectslist.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "client/effects/precipitation.h"
#include "client/effects/smokefog.h"
#include "client/input/input.h"
#include "client/core/toolframework.h"
#include "client/player/baseplayer.h"
#include "client/scenes/voicestatus.h"
#include "client/view/glowoverlay.h"
#include "client/view/pixelvisibility.h"
#include "client/view/rendertargets.h"
#include "client/view/screenspaceeffects.h"
#include "client/view/vieweffects.h"
#include "client/view/viewconvars.h"
#include "client/view/viewpostprocess.h"
#include "client/view/viewrender.h"
#include "client/view/materialsystemstubscope.h"
#include "client/menus/loadingdiscpanel.h"
#include "client/world/meshbuilder.h"
#include "client/world/refracttexture.h"
#include "engine/contents.h"
#include "engine/icvar.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "engine/ienginevgui.h"
#include "engine/ifilesystem.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/itexture.h"
#include "engine/ivrenderview.h"
#include "engine/vgui/ipanelservice.h"
#include "game/ibaseclientdll.h"
#include "game/icliententity.h"
#include "game_shared/core/gamesystem.h"
#include "tier0/dbg.h"
#include "tier0/memalloc.h"
#include "tier0/platform.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/strtools.h"
#include "tier1/tgawriter.h"
#include "tier1/utlbytebuffer.h"
#include "panels/controls.h"
#include "tier1/gammatables.h"

namespace
{
// Panel kinds that DrawHudPass asks the engine for and fits to the view before the HUD is painted.
constexpr int kClientPanel = 2;
constexpr int kInGameScreensPanel = 6;
// The overdraw test's passes and their overlay alpha (20/255).
constexpr int kOverdrawPasses = 40;
constexpr float kOverdrawAlpha = 20.0f / 255.0f;
// The debug quads' texture coordinates are inset by half a texel of 256.
constexpr float kDebugTexelInset = 0.001953125f;

constexpr float kViewDegreesToRadians = 3.14159265358979323846f / 180.0f;

// The field of view fov (degrees) widened for an aspect ratio a x 3/4 wide.
float ScaleFovByAspect(float fov, float aspectOver4By3)
{
	// The half-width of the view is tan(fov / 2), so the ratio scales the tangent and not the
	// angle. A fov of 90 on a 16:9 screen has the ratio 1.7778 * 0.75 = 1.3333: tan(45) = 1
	// becomes 1.3333, whose arctangent is 53.13 degrees, giving about 106.3. A ratio of 1 leaves
	// the angle as it was.
	const float halfAngle = fov * 0.5f * kViewDegreesToRadians;
	return 2.0f * atanf(tanf(halfAngle) * aspectOver4By3) / kViewDegreesToRadians;
}

bool IsHdrType(HDRType_t type)
{
	// Without a hardware config no type matches, so the HDR branches are skipped.
	return g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->GetHDRType() == type;
}

int DirectXLevel()
{
	// Level 0 without an engine fails the minimum-level tests of the debug views.
	return engine ? engine->GetDXSupportLevel() : 0;
}

IMaterial *FindDebugMaterial(const char *name)
{
	// An empty name is how an unset cl_drawmaterial gets here; it means no material.
	if (!g_pActiveMaterialSystem || !name || !name[0])
		return nullptr;
	IMaterial *material = g_pActiveMaterialSystem->FindMaterial(name, "Other textures", false, nullptr);
	// The material system answers an unknown name with its error material. Turning that into null
	// lets callers skip the quad instead of drawing a checkerboard.
	return material && !material->IsErrorMaterial() ? material : nullptr;
}

// A debug quad of the material at (x, y), w x h pixels, texture coordinates
// s0..s1 and t0..t1.
void DrawDebugQuad(IMaterial *material, int x, int y, int width, int height, float s0, float t0, float s1, float t1)
{
	// Needs the material system to exist. A non-null result of FindDebugMaterial proves that, so
	// callers test the material alone.
	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, material);
	if (!mesh)
		return;
	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_QUADS, 1);
	// The corners run around the quad from (x, y), pairing s0 with the left edge and t0 with the
	// top. A caller flips the picture by swapping t0 and t1.
	const float corners[4][4] = {
		{static_cast<float>(x), static_cast<float>(y), s0, t0},
		{static_cast<float>(x + width), static_cast<float>(y), s1, t0},
		{static_cast<float>(x + width), static_cast<float>(y + height), s1, t1},
		{static_cast<float>(x), static_cast<float>(y + height), s0, t1},
	};
	for (const float *corner : corners)
	{
		builder.SetPosition3f(corner[0], corner[1], 0.0f);
		builder.SetColor3f(1.0f, 1.0f, 1.0f);
		builder.SetTexCoord2f(0, corner[2], corner[3]);
		builder.NextVertex();
	}
	builder.FinishMesh();
	mesh->Draw();
}
} // namespace

// True while WriteSaveScreenshotOfSize draws and writes its picture; a refused request returns
// before setting it.
bool ScreenshotInProgress = false;

// ---------------------------------------------------------------------------
// The frame

void CViewRender::Render(const ClientRect &rect)
{
	CVProfScope scope("CViewRender::Render", 0, "Client Rendering");
	// With "mat_stub" the views draw through the engine's stub.
	CMaterialSystemStubScope stubScope;
	// Visibility requests last one frame. They are dropped before BeforeRender is called, so what
	// the client mode asks for there survives into DrawMainScene and BuildWorldRenderLists.
	m_bNoVisThisFrame = false;
	m_bExtraVisOrigins = false;
	m_nExtraVisOrigins = 0;
	m_bVisOverrideSet = false;
	m_nForcedViewLeaf = -1;

	// The ratio is taken against 4:3, so without an engine it is 1 and the angles stay as they
	// are. m_MainView must hold the 4:3 angles on entry, because the widened ones are written back
	// into it.
	const float aspect = (engine ? engine->GetScreenAspectRatio() : 4.0f / 3.0f) * 0.75f;
	m_MainView.fov = ScaleFovByAspect(m_MainView.fov, aspect);
	m_MainView.fovViewModel = ScaleFovByAspect(m_MainView.fovViewModel, aspect);

	int x = rect.x, y = rect.y, width = rect.width, height = rect.height;
	if (ActiveClientMode)
	{
		// The mode sees the view after the angles were widened, so a fov it sets here is used as
		// it stands.
		ActiveClientMode->BeforeRender(&m_MainView);
		ActiveClientMode->AdjustEngineViewportRect(x, y, width, height);
	}
	// The tools adjust the rectangle after the mode and so have the last word on it.
	ToolAdjustViewport(x, y, width, height);

	// Zero counts as unscaled. The scale shrinks the size but leaves the corner in place: 1920 x
	// 1080 at 0.5 is drawn as 960 x 540 from the same x and y.
	float scale = mat_viewportscale.GetFloat();
	if (scale == 0.0f)
		scale = 1.0f;
	m_MainView.x = x;
	m_MainView.y = y;
	m_MainView.width = static_cast<int>(static_cast<float>(width) * scale);
	m_MainView.height = static_cast<int>(static_cast<float>(height) * scale);
	// A rectangle of no height gets the ratio 0 instead of a division by zero.
	m_MainView.aspectRatio =
		m_MainView.height ? static_cast<float>(m_MainView.width) / static_cast<float>(m_MainView.height) : 0.0f;

	// Depth is requested in both cases; colour is added by gl_clear, or below by the level
	// overview.
	int clearFlags = gl_clear.GetInt() ? VIEW_CLEAR_COLOR | VIEW_CLEAR_DEPTH : VIEW_CLEAR_DEPTH;
	bool drawViewModel = ActiveClientMode ? ActiveClientMode->AllowsViewModelDraw() : true;
	if (cl_leveloverview.GetFloat() > 0.0f)
	{
		SetUpLevelOverview(m_MainView);
		clearFlags |= VIEW_CLEAR_COLOR;
		drawViewModel = false;
	}
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (player && !player->m_Local.m_bDrawViewmodel)
		drawViewModel = false;

	if (render)
		render->SetMainView(m_MainView.origin, m_MainView.angles);
	RenderView(m_MainView, clearFlags, drawViewModel);
	if (ActiveClientMode)
		ActiveClientMode->AfterRender();
	// The stub ends here and not at the end of the function, so that the panels below are painted
	// outside it.
	stubScope.End();

	// The UI panels over the whole rectangle.
	CViewSetupRecord panels;
	// Taken from the caller's rectangle, not from m_MainView, so neither the mode's and tools'
	// adjustments nor mat_viewportscale shrink the panels.
	panels.x = rect.x;
	panels.y = rect.y;
	panels.width = rect.width;
	panels.height = rect.height;
	if (render)
	{
		render->Push2DView(panels, 0, nullptr, nullptr);
		render->VGui_Paint(1);
		render->PopView(nullptr);
	}
}

// Views drawn this way have a HUD in either case; the flag decides about the view model alone. A
// picture without a HUD has to call RenderViewWithDrawFlags itself, as the save-game screenshot
// does.
void CViewRender::RenderView(const CViewSetupRecord &view, int clearFlags, bool drawViewModel)
{
	RenderViewWithDrawFlags(view, clearFlags, drawViewModel ? RENDERVIEW_DRAWVIEWMODEL | RENDERVIEW_DRAWHUD :
		RENDERVIEW_DRAWHUD);
}

// Stores a copy in a single slot: a second call before the next view is drawn replaces the first.
// DrawQueuedView empties the slot in the middle of the next RenderViewWithDrawFlags.
void CViewRender::SetPendingViewSetup(const CViewSetupRecord &view, int clearFlags, int whatToDraw)
{
	m_QueuedView = view;
	m_nQueuedClearFlags = clearFlags;
	m_nQueuedWhatToDraw = whatToDraw;
	m_bViewQueued = true;
}

// Draws a whole view. The 3-D view pushed by PushMainSceneView stays on the engine's stack through
// the scene and the screen effects, is popped before the queued view, and a 2-D view then replaces
// it for the HUD and debug pictures. A new step has to go on the right side of that pop. The
// function re-enters itself through DrawQueuedView.
void CViewRender::RenderViewWithDrawFlags(const CViewSetupRecord &view, int clearFlags, int whatToDraw)
{
	// Kept as a member because the translucent entities copy this rectangle of the frame when they
	// refract it.
	m_RenderingView = view;
	// Restored after the pop below, so the caller's target survives whatever targets the passes
	// select.
	ITexture *savedTarget = g_pActiveMaterialSystem ? g_pActiveMaterialSystem->GetRenderTarget() : nullptr;

	ClientShadowMgr()->AdvanceFrame();
	if (render)
		render->SceneBegin();

	// Changes the local clearFlags: from here on they hold what is still to be cleared, not what
	// the caller asked for.
	PushMainSceneView(view, clearFlags);

	bool drewSky = false;
	bool skyVisible = false;
	// The skybox goes first, as the backdrop. Its two results tell DrawMainScene whether a flat
	// sky or a clear must fill the background.
	Draw3dSkyboxworld(view, clearFlags, drewSky, skyVisible);

	// An eye inside solid space sees nothing of the last frame.
	if (!(clearFlags & VIEW_CLEAR_COLOR) && enginetrace && (enginetrace->GetPointContents(view.origin) & CONTENTS_SOLID))
		clearFlags |= VIEW_CLEAR_COLOR;

	DrawMainScene(drewSky, skyVisible, view, clearFlags, VIEW_ID_MAIN, (whatToDraw & RENDERVIEW_DRAWVIEWMODEL) != 0, 0);

	// Fog is switched off so that it does not tint the icons, view model and screen passes that
	// follow.
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->FogMode(0);
	if (render)
	{
		render->SceneEnd();
		render->DrawLights();
	}

	DrawTalkingPlayerIcons();
	// The copy is taken before the view model is drawn, so refracting materials of that pass see
	// the scene without the weapon in it.
	CopyFrameToRefractTexture(m_RenderingView.x, m_RenderingView.y, m_RenderingView.width, m_RenderingView.height,
		false);
	DrawViewModelPass(view, (whatToDraw & RENDERVIEW_DRAWVIEWMODEL) != 0);
	PixelVisibilityEndScene();
	DrawScreenFadePass();
	DrawScreenOverlayPass(view.x, view.y, view.width, view.height);

	DrawVisionPostProcessing(view);

	// The frame is grabbed after the fade, overlay and vision passes but before the screen-space
	// effects change it.
	if (engine)
		engine->GrabPreColorCorrectedFrame(view.x, view.y, view.width, view.height);
	if (!engine || !engine->ShouldSkipScreenSpaceEffects())
		g_pScreenSpaceEffects->RenderEffects(view.x, view.y, view.width, view.height);

	// With integer HDR the scene's tone mapping scale would also apply to the HUD, so it is set
	// back to 1 first.
	if (IsHdrType(HDR_TYPE_INTEGER) && g_pActiveMaterialSystem)
	{
		const float unit[3] = {1.0f, 1.0f, 1.0f};
		g_pActiveMaterialSystem->SetToneMappingScaleLinear(unit);
	}

	if (render)
	{
		// The pop changes the engine's current matrices, so the cached world-to-screen matrix has
		// to be read again.
		render->PopView(&m_FrustumPlanes);
		RefreshWorldToScreenMatrix();
	}
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->SetRenderTarget(savedTarget);

	// Runs with the 3-D view popped and the target restored, but before this view's HUD, which
	// therefore lands on top of the queued picture.
	DrawQueuedView();

	if (render)
		render->Push2DView(view, 0, nullptr, nullptr);
	ViewHook35(view);
	if (whatToDraw & RENDERVIEW_DRAWHUD)
		DrawHudPass(view);
	DrawDebugTextureViews(view);
	UpdateCovertTransitions(view);
	ViewHook36(view);
	++m_nViewsRendered;
	if (cl_overdraw_test.GetInt())
		DrawOverdrawTest();
	if (render)
		render->PopView(nullptr);
}

void CViewRender::DrawQueuedView()
{
	if (!m_bViewQueued)
		return;
	// The nested call overwrites m_RenderingView with the queued view, so the outer one is kept
	// and put back.
	const CViewSetupRecord saved = m_RenderingView;
	CViewSetupRecord queued = m_QueuedView;
	// The queued view is widened by its own aspect ratio: a square one has the ratio 0.75, which
	// narrows 90 degrees to about 73.7.
	queued.fov = ScaleFovByAspect(queued.fov, queued.aspectRatio * 0.75f);
	queued.bloomFlag = false;
	// Cleared before the nested call, which itself ends up here; a flag still set would make it
	// recurse without end.
	m_bViewQueued = false;
	RenderViewWithDrawFlags(queued, m_nQueuedClearFlags, m_nQueuedWhatToDraw);
	m_RenderingView = saved;
}

// Splits the clear between the push and the scene passes. Colour with depth is cleared by the push
// and hands back neither. Depth alone is pushed as no clear and handed back as depth. A request
// for nothing is handed back as depth too, so the passes clear depth whenever the push did not.
void CViewRender::PushMainSceneView(const CViewSetupRecord &view, int &clearFlags)
{
	clearFlags &= ~VIEW_CLEAR_DEPTH;
	if (clearFlags & VIEW_CLEAR_COLOR)
		clearFlags |= VIEW_CLEAR_DEPTH;
	ITexture *target = nullptr;
	// Float HDR draws the scene into the full-frame texture; otherwise the null target is passed.
	if (IsHdrType(HDR_TYPE_FLOAT))
		target = GetFullFrameTexture(0);
	if (render)
	{
		render->Push3DView(view, clearFlags, target, &m_FrustumPlanes);
		RefreshWorldToScreenMatrix();
	}
	// What the push did not clear is handed on to the scene passes: a
	// request for depth alone is cleared by them.
	clearFlags ^= VIEW_CLEAR_DEPTH;
	if (clearFlags & VIEW_CLEAR_COLOR)
		clearFlags &= ~(VIEW_CLEAR_COLOR | VIEW_CLEAR_STENCIL);
}

void CViewRender::DrawMainScene(bool drewSky, bool skyVisible, const CViewSetupRecord &view, int clearFlags,
	int viewId, bool drawViewModel, int baseDrawFlags)
{
	// DrawScenePass adds these base flags to the flags of each pass, and they stay set until the
	// next scene.
	m_nBaseDrawFlags = baseDrawFlags;
	m_nDrawFlags = 0;
	SetActiveView(view.origin, view.angles, viewId);
	GameSystems_PreRenderAll();

	int visFlags = 0;
	if (render)
	{
		// Extra origins replace the view's own origin, so whoever sets them must include the eye
		// if its surroundings are to be visible.
		visFlags = m_bExtraVisOrigins ? render->ViewSetupVis(m_bNoVisThisFrame, m_nExtraVisOrigins, m_ExtraVisOrigins) :
			render->ViewSetupVis(m_bNoVisThisFrame, 1, &view.origin);
	}
	// With neither kind of sky to cover the background, it is cleared to the fog colour, so gaps
	// blend into the fogged distance.
	if (!drewSky && !skyVisible && (visFlags & 1))
	{
		clearFlags |= VIEW_CLEAR_COLOR;
		ClearColourFromFog();
	}
	// The flat sky is a fallback for a visible sky that the 3-D skybox pass did not draw.
	const bool drawSky = r_skybox.GetInt() != 0 && !drewSky && skyVisible;

	ParticleMgr()->NextFrameCode();
	DrawSceneForWater(drawSky, view, clearFlags);

	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->FogMode(0);
	DrawGlowOverlays(view.cacheSceneState);
	// Comes after the glow overlays and closes the main view's visibility queries; DrawScenePass
	// leaves this call out for the main view.
	PixelVisibilityEndView();
	DrawAllPrecipitation();
	if (render)
		render->Draw3DDebugOverlays();
	clienteffects->DrawEffects(gpGlobals ? gpGlobals->m_flFrameTime : 0.0f);
	SetEffectCreationAllowed(false);
	// The particle effects drawn in this view count as drawn this frame.
	ParticleMgr()->AfterViewsRendered();

	GameSystems_AfterRenderAll();
	m_nDrawFlags = 0;
}

// Sets the clear colour but clears nothing; the caller adds VIEW_CLEAR_COLOR for that.
void ClearColourFromFog()
{
	if (!g_pActiveMaterialSystem)
		return;
	uint8 colour[3];
	g_pActiveMaterialSystem->GetFogColor(colour);
	if (IsHdrType(HDR_TYPE_INTEGER))
	{
		// Fog colours are stored in gamma space and the scale is linear, so it is converted before
		// multiplying. The first component serves all three channels.
		float scale[3];
		g_pActiveMaterialSystem->GetToneMappingScaleLinear(scale);
		const float gamma = LinearToGamma22(scale[0]);
		for (uint8 &c : colour)
			c = static_cast<uint8>(static_cast<float>(c) * gamma);
	}
	g_pActiveMaterialSystem->ClearColor4ub(colour[0], colour[1], colour[2], 255);
}

// Each veto is asked in turn. A missing input, convar or globals object vetoes nothing.
bool CViewRender::ViewModelVisible(bool drawViewModel)
{
	if (!drawViewModel || !r_drawviewmodel.GetInt())
		return false;
	if (input && input->IsThirdPerson())
		return false;
	if (m_pDrawEntitiesVar && !m_pDrawEntitiesVar->GetInt())
		return false;
	const int viewEntity = render ? render->GetViewEntity() : -1;
	// Entity indices up to the client limit belong to players. A higher view entity, such as a
	// camera, has no weapon in hand.
	return !gpGlobals || viewEntity <= gpGlobals->m_nMaxClients;
}

void CViewRender::DrawViewModelPass(const CViewSetupRecord &view, bool drawViewModel)
{
	// Returns before anything is pushed, so there is no state to undo.
	if (!ViewModelVisible(drawViewModel) || !g_pActiveMaterialSystem)
		return;
	g_pActiveMaterialSystem->MatrixMode(MATERIAL_PROJECTION);
	g_pActiveMaterialSystem->PushMatrix();
	if (render)
		render->SetViewModelProjection(view.fovViewModel, view.zNearViewModel, view.zFarViewModel);
	// Squeezes the view model into the nearest tenth of the depth range, so a weapon reaching into
	// a wall is still drawn in front of it. The full range must be back before anything else is
	// drawn.
	g_pActiveMaterialSystem->DepthRange(0.0f, 0.1f);
	m_ViewModelOpaque.RemoveAll();
	m_ViewModelTranslucent.RemoveAll();
	ClientLeafSystem()->CollectViewModelRenderables(m_ViewModelOpaque, m_ViewModelTranslucent);
	// Opaque models go first, so the translucent ones blend over them.
	for (CUtlVector<IClientRenderable *> *list : {&m_ViewModelOpaque, &m_ViewModelTranslucent})
	{
		for (int i = 0; i < list->Count(); ++i)
		{
			if ((*list)[i]->WantsToBeDrawn())
				(*list)[i]->DrawModelNow(STUDIO_RENDER);
		}
	}
	ParticleMgr()->DrawViewModelPassEffects();
	g_pActiveMaterialSystem->DepthRange(0.0f, 1.0f);
	// The mode is selected again because the models drawn in between may have changed it, and
	// PopMatrix acts on the current one.
	g_pActiveMaterialSystem->MatrixMode(MATERIAL_PROJECTION);
	g_pActiveMaterialSystem->PopMatrix();
}

void CViewRender::DrawVisionPostProcessing(const CViewSetupRecord &view)
{
	switch (g_iLocalPlayerVision)
	{
	// Modes 0 and 1 share the ordinary picture, where both effects may run, bloom first. Modes 2
	// to 4 replace them with one effect, and other values add nothing.
	case 0:
	case 1:
		if (mat_hdr_level.GetInt() > 0 || mat_R8Bloom.GetInt())
			DrawCameraEffect(view);
		if (mat_R8Illustration.GetInt())
			DrawIllustrationEffect(view);
		break;
	case 2:
		DrawNightVision(view);
		break;
	case 3:
		DrawThermalVision(view);
		break;
	case 4:
		DrawMotionVision(view);
		break;
	default:
		break;
	}
}

void CViewRender::DrawScreenFadePass()
{
	uint8 colour[4] = {0, 0, 0, 0};
	bool blend = false;
	vieweffects->GetFadeColor(nullptr, &colour[0], &colour[1], &colour[2], &colour[3], &blend);
	// The smoke fog is drawn before the fade, so a fade to black covers the smoke as well.
	DrawSmokeFogOverlay();
	if (render)
		render->ViewDrawFade(colour, blend ? m_FadeModulateMaterial : m_FadeTranslucentMaterial);
}

void CViewRender::DrawScreenOverlayPass(int x, int y, int width, int height)
{
	IMaterial *overlay = m_ScreenOverlay;
	if (!overlay || !g_pActiveMaterialSystem)
		return;
	// The overlay's needs choose the path: a full-frame copy, a power-of-two copy, or a plain fade
	// quad for a material that does not read the frame.
	if (overlay->NeedsFullFrameBufferTexture())
	{
		DrawMaterialOverFrame(overlay, x, y, width, height);
		return;
	}
	if (overlay->NeedsPowerOfTwoFrameBufferTexture())
	{
		CopyFrameToRefractTexture(x, y, width, height, true);
		ITexture *texture = GetPowerOfTwoFrameBufferTexture();
		const int textureWidth = texture ? texture->GetActualWidth() : width;
		const int textureHeight = texture ? texture->GetActualHeight() : height;
		// Texture coordinates are given in texels, the last one inclusive: a 1024 x 512 copy is
		// sampled from 0 to 1023 and from 0 to 511.
		g_pActiveMaterialSystem->DrawScreenSpaceRectangle(overlay, x, y, width, height, 0.0f, 0.0f,
			static_cast<float>(textureWidth - 1), static_cast<float>(textureHeight - 1), textureWidth, textureHeight);
		return;
	}
	const uint8 white[4] = {255, 255, 255, 255};
	if (render)
		render->ViewDrawFade(white, overlay);
}

// Copies the frame first, then draws the material over the same rectangle, sampling the part of
// the texture that the copy reports as filled. A null material is accepted and draws nothing, so
// the debug views can pass a failed lookup straight in.
void DrawMaterialOverFrame(IMaterial *material, int x, int y, int width, int height)
{
	if (!g_pActiveMaterialSystem || !material)
		return;
	Rect_t actual{};
	CopyFrameToFullFrameTexture(0, x, y, width, height, false, &actual);
	ITexture *texture = GetFullFrameTexture(0);
	const int textureWidth = texture ? texture->GetActualWidth() : width;
	const int textureHeight = texture ? texture->GetActualHeight() : height;
	g_pActiveMaterialSystem->DrawScreenSpaceRectangle(material, x, y, width, height, static_cast<float>(actual.x),
		static_cast<float>(actual.y), static_cast<float>(actual.x + actual.width - 1),
		static_cast<float>(actual.y + actual.height - 1), textureWidth, textureHeight);
}

void CViewRender::DrawHudPass(const CViewSetupRecord &view)
{
	CVProfScope scope("VGui_DrawHud", 0, "VGUI");
	PreRenderOverlays();
	if (enginevgui)
	{
		vgui::IPanelService *panels = vgui::PanelService();
		for (const int kind : {kClientPanel, kInGameScreensPanel})
		{
			const uintp panel = enginevgui->GetPanel(kind);
			// Panel 0 means there is none of that kind. The others are fitted before the paint, so
			// the HUD follows the view's rectangle and not the whole screen.
			if (panel && panels)
			{
				panels->SetPos(panel, view.x, view.y);
				panels->SetSize(panel, view.width, view.height);
			}
		}
	}
	if (render)
		render->VGui_Paint(2);
	if (ActiveClientMode)
		ActiveClientMode->AfterRenderVGui();
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->Flush(false);
}

// Expects the 2-D view pushed by RenderViewWithDrawFlags, since the quads are placed in pixels.
// The switches are independent, and later pictures cover earlier ones that share a corner.
void CViewRender::DrawDebugTextureViews(const CViewSetupRecord &view)
{
	if (!g_pActiveMaterialSystem)
		return;
	if (mat_yuv.GetInt() && DirectXLevel() >= 80)
		DrawMaterialOverFrame(FindDebugMaterial("debug/yuv"), view.x, view.y, view.width, view.height);
	if (mat_hsv.GetInt() && DirectXLevel() >= 90)
		DrawMaterialOverFrame(FindDebugMaterial("debug/hsv"), view.x, view.y, view.width, view.height);
	if (render)
		render->DrawLightmaps();
	if (cl_drawshadowtexture.GetInt())
		ClientShadowMgr()->RenderShadowTexture(256, 256);

	const float s0 = kDebugTexelInset;
	const float s1 = 1.0f + kDebugTexelInset;
	if (IMaterial *material = FindDebugMaterial(cl_drawmaterial.GetString()))
		DrawDebugQuad(material, 100, 100, material->GetMappingWidth(), material->GetMappingHeight(), 0.0f, 0.0f, 1.0f,
			1.0f);
	const int waterSize = mat_wateroverlaysize.GetInt();
	if (mat_showwatertextures.GetInt())
	{
		// Cells (0, 0) and (0, 1), each flipped vertically.
		if (IMaterial *reflect = FindDebugMaterial("debug/debugreflect"))
			DrawDebugQuad(reflect, 0, 0, waterSize, waterSize, s0, s1, s1, s0);
		if (IMaterial *refract = FindDebugMaterial("debug/debugrefract"))
			DrawDebugQuad(refract, 0, waterSize, waterSize, waterSize, s0, s1, s1, s0);
	}
	if (mat_showcamerarendertarget.GetInt())
	{
		if (IMaterial *camera = FindDebugMaterial("debug/debugcamerarendertarget"))
			DrawDebugQuad(camera, 0, 0, waterSize, waterSize, s0, s0, s1, s1);
	}
	if (mat_showframebuffertexture.GetInt())
	{
		const int size = mat_framebuffercopyoverlaysize.GetInt();
		g_pActiveMaterialSystem->PushRenderTargetAndViewport();
		for (int i = 0; i < 2; ++i)
		{
			char name[64];
			V_FormatToBuffer(name, sizeof(name), "debug/debugfbtexture%d", i);
			// The two copies stand side by side: at a size of 256, number 0 starts at x = 0 and
			// number 1 at x = 256.
			if (IMaterial *copy = FindDebugMaterial(name))
				DrawDebugQuad(copy, i * size, 0, size, size, s0, s0, s1, s1);
		}
		g_pActiveMaterialSystem->PopRenderTargetAndViewport();
	}
	if (r_flashlightdrawdepth.GetInt() && shadowmgr)
		shadowmgr->DrawFlashlightDepthTexture();
}

void CViewRender::UpdateCovertTransitions(const CViewSetupRecord &view)
{
	// The angles go into a ring, so the newest overwrite the oldest. Each drawn view adds one
	// entry, a queued view included.
	m_RecentAngles[m_nRecentAngleIndex] = view.angles;
	m_nRecentAngleIndex = (m_nRecentAngleIndex + 1) % RECENT_ANGLE_COUNT;
	float sum = 0.0f;
	for (int k = 0; k < RECENT_ANGLE_COUNT; ++k)
	{
		const QAngle &from = m_RecentAngles[k];
		// The modulo closes the ring, so the sum also contains the step from the newest entry back
		// to the oldest.
		const QAngle &to = m_RecentAngles[(k + 1) % RECENT_ANGLE_COUNT];
		const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
		sum += sqrtf(dx * dx + dy * dy + dz * dz);
	}
	// Steps adding up to 40 degrees give 40 * 0.125 = 5; the switch turns on if that exceeds the
	// sensitivity, and an equal value leaves it off.
	r_DoCovertTransitions.SetIntValue(sum * 0.125f > r_TransitionSensitivity.GetFloat() ? 1 : 0);
}

void CViewRender::DrawOverdrawTest()
{
	SetSmokeFogStrength(kOverdrawAlpha);
	for (int i = 0; i < kOverdrawPasses; ++i)
		DrawSmokeFogOverlay();
	// Back to zero, so the test's fog does not show up in the next view's overlay.
	SetSmokeFogStrength(0.0f);
}

void CViewRender::DrawTalkingPlayerIcons()
{
	if (CVoiceStatus *voice = GetVoiceStatus())
		voice->DrawTalkingIcons();
}

// ---------------------------------------------------------------------------
// The save-game screenshot

void CViewRender::WriteSaveScreenshot(const char *name)
{
	WriteSaveScreenshotOfSize(name, 180, 100);
}

void CViewRender::WriteSaveScreenshotOfSize(const char *name, int width, int height)
{
	if (!g_pActiveMaterialSystem || width <= 0 || height <= 0)
		return;
	// The name stays inside the game's tree and is never cut short: a name
	// that would leave it or not fit is refused.
	char path[MAX_PATH];
	// A null name becomes length -1 and is refused below with the rest.
	const int length = name ? V_FormatToBuffer(path, sizeof(path), "//MOD/%s", name) : -1;
	// These tests run before any render state is touched, so a refusal can just return.
	// "save/a.tga" becomes "//MOD/save/a.tga", while "/a", "c:a" and "../a" are refused, and so is
	// "a..b", because two dots are rejected wherever they stand.
	if (!name || !name[0] || name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':') ||
		strstr(name, "..") || length < 0 || length >= static_cast<int>(sizeof(path)))
	{
		Warning("Refusing to write the save-game screenshot \"%s\".\n", name ? name : "");
		return;
	}

	g_pActiveMaterialSystem->MatrixMode(MATERIAL_PROJECTION);
	g_pActiveMaterialSystem->PushMatrix();
	g_pActiveMaterialSystem->MatrixMode(MATERIAL_VIEW);
	g_pActiveMaterialSystem->PushMatrix();
	ScreenshotInProgress = true;
	g_pActiveMaterialSystem->PushRenderTargetAndViewport(nullptr, 0, 0, width, height);

	// Works on a copy, so the size and fov of the picture do not leak into the main view.
	CViewSetupRecord shot = m_MainView;
	shot.x = 0;
	shot.y = 0;
	shot.width = width;
	shot.height = height;
	shot.subRect = true;
	shot.fov = ScaleFovByAspect(shot.fov, static_cast<float>(width) / static_cast<float>(height) * 0.75f);
	// The save is written between frames, where no bone may be set up:
	// the picture's models set up theirs as a frame's drawing does.
	C_BaseAnimating::PushBoneAccessRights(true, true);
	// No draw flags: the picture has neither view model nor HUD. Both clears are requested, so
	// nothing of the last frame shows through.
	RenderViewWithDrawFlags(shot, VIEW_CLEAR_COLOR | VIEW_CLEAR_DEPTH, 0);
	C_BaseAnimating::PopBoneAccessRights();

	// Three bytes a pixel: 180 x 100 needs 54000.
	const int pixelBytes = width * height * 3;
	uint8 *pixels = static_cast<uint8 *>(g_pMemAlloc->Alloc(static_cast<size_t>(pixelBytes)));
	g_pActiveMaterialSystem->ReadPixels(0, 0, width, height, pixels, IMAGE_FORMAT_RGB888);
	// Four bytes a pixel plus 1024 leave room for the header: 73024 bytes for the 54000 of a 180 x
	// 100 picture.
	const int tgaSize = width * height * 4 + 1024;
	void *tga = g_pMemAlloc->Alloc(static_cast<size_t>(tgaSize));
	CUtlByteBuffer buffer;
	buffer.SetExternalBuffer(tga, tgaSize, 0);
	// The writer's result alone is not enough: IsValid also catches a write that ran past the end
	// of the buffer.
	const bool encoded = TgaWriter_WriteToBuffer(pixels, buffer, width, height, IMAGE_FORMAT_RGB888,
		IMAGE_FORMAT_RGB888) && buffer.IsValid();
	g_pMemAlloc->Free(pixels);
	if (!encoded)
	{
		// The image could not be made: no screenshot, and the game goes on.
		Warning("Couldn't write bitmap data snapshot.\n");
		g_pMemAlloc->Free(tga);
	}
	else if (g_pFullFileSystem)
		g_pFullFileSystem->AsyncWrite(path, tga, buffer.TellPut(), true);
	else
		g_pMemAlloc->Free(tga);

	// Undone in reverse order of the pushes, on failure as well as on success.
	g_pActiveMaterialSystem->PopRenderTargetAndViewport();
	g_pActiveMaterialSystem->MatrixMode(MATERIAL_VIEW);
	g_pActiveMaterialSystem->PopMatrix();
	g_pActiveMaterialSystem->MatrixMode(MATERIAL_PROJECTION);
	g_pActiveMaterialSystem->PopMatrix();
	ScreenshotInProgress = false;
}
