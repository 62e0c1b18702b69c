// The fixed order of a view's steps, the queued secondary view and the HUD
// bit, followed through the call journal of the parts the view calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calljournalnames.h"
#include "client/core/calljournal.h"
#include "client/effects/effectslist.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "client/view/viewconvars.h"
#include "client/view/viewrender.h"
#include "engine/imaterialsystem.h"
#include "engine/ivrenderview.h"
#include "engine/viewsetup.h"
#include "testcvar.h"
#include "tier1/appsystems.h"

namespace
{

// The scene of one view, from the shadow frame to the screen-space effects:
// without a local player no 3-D sky, and with no water one cheap pass that
// builds the world lists and draws the entities.
const Names kScene = {"CClientShadowMgr::AdvanceFrame", "CParticleMgr::NextFrameCode",
	"CClientShadowMgr::ComputeShadowTextures", "CDetailObjectSystem::BuildDetailObjectRenderLists",
	"CRopeManager::ClearRenderCache", "CRopeManager::DrawRenderCache", "CDetailObjectSystem::BeginTranslucentDetailPass",
	"DrawSingletonEffects", "DrawGlowOverlays", "PixelVisibilityEndView",
	"DrawAllPrecipitation", "CEffectsList::DrawEffects", "CParticleMgr::AfterViewsRendered"};
const Names kViewModel = {"CClientLeafSystem::CollectViewModelRenderables"};
const Names kAfterScene = {"PixelVisibilityEndScene", "DrawSmokeFogOverlay"};
const Names kHud = {"PreRenderOverlays"};


// A material system with no materials that keeps the render target set
// last and the depth ranges asked for.
class CTargetMaterials final : public IMaterialSystem
{
public:
	IMaterial *FindMaterial(const char *, const char *, bool, const char *) override { return nullptr; }
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *, const char *, bool) override { return nullptr; }
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }
	void SetRenderTarget(ITexture *texture) override { m_pTarget = texture; }
	ITexture *GetRenderTarget() override { return m_pTarget; }
	void DepthRange(float zNear, float zFar) override { m_DepthRanges.push_back(zFar); }
	void Flush(bool wait) override { m_Calls.push_back(wait ? "flush wait" : "flush"); }

	ITexture *m_pTarget = nullptr;
	std::vector<float> m_DepthRanges;
	std::vector<std::string> m_Calls;
};

// A render view that notes the scene's end, the light markers, the panels'
// paint and the lightmap view into the material system's list of calls.
class CRecordingRenderView final : public IVRenderView
{
public:
	explicit CRecordingRenderView(std::vector<std::string> &calls) : m_Calls(calls) {}
	void DrawBrushModel(IClientEntity *, const EngineModel *, const Vector &, const QAngle &, bool) override {}
	void SceneEnd() override { m_Calls.push_back("scene end"); }
	void DrawLights() override { m_Calls.push_back("lights"); }
	void VGui_Paint(int mode) override { m_Calls.push_back("paint " + std::to_string(mode)); }
	void DrawLightmaps() override { m_Calls.push_back("lightmaps"); }

private:
	std::vector<std::string> &m_Calls;
};

class ViewRenderDrawTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedMaterials = g_pActiveMaterialSystem;
		g_pActiveMaterialSystem = &m_Materials;
		CallJournal_Clear();
		CallJournal_RecordFrames(true);
		m_View.width = 320;
		m_View.height = 240;
	}
	void TearDown() override
	{
		CallJournal_Clear();
		g_pActiveMaterialSystem = m_pSavedMaterials;
	}

	CTargetMaterials m_Materials;
	IMaterialSystem *m_pSavedMaterials = nullptr;
	CViewRender m_Renderer;
	CViewSetupRecord m_View;
};
} // namespace

TEST_F(ViewRenderDrawTest, AViewRunsItsStepsInTheirFixedOrder)
{
	const struct
	{
		int m_nWhatToDraw;
		Names m_Expected;
	} cases[] = {
		{RENDERVIEW_DRAWVIEWMODEL | RENDERVIEW_DRAWHUD, Concat({kScene, kViewModel, kAfterScene, kHud})},
		{RENDERVIEW_DRAWHUD, Concat({kScene, kAfterScene, kHud})},
		{0, Concat({kScene, kAfterScene})},
	};
	ITexture *const target = reinterpret_cast<ITexture *>(&m_View);
	for (const auto &c : cases)
	{
		CallJournal_Clear();
		CallJournal_RecordFrames(true);
		m_Materials.m_pTarget = target;
		m_Renderer.RenderViewWithDrawFlags(m_View, 3, c.m_nWhatToDraw);
		EXPECT_EQ(Journal(), c.m_Expected) << c.m_nWhatToDraw;
		// The render target the view found is current again.
		EXPECT_EQ(m_Materials.m_pTarget, target);
	}
	// The view model alone is drawn in the near tenth of the depth range.
	EXPECT_EQ(m_Materials.m_DepthRanges, (std::vector<float>{0.1f, 1.0f}));
	EXPECT_EQ(m_Renderer.GetViewsRenderedCount(), 3);
	EXPECT_EQ(m_Renderer.GetDrawFlags(), 0);
	EXPECT_EQ(ActiveViewId(), VIEW_ID_MAIN);
	// After a main scene no client effect may be made until the next frame
	// stage.
	EXPECT_FALSE(IsEffectCreationAllowed());
	SetEffectCreationAllowed(true);
}

TEST_F(ViewRenderDrawTest, AQueuedViewIsDrawnOnceAfterTheNextViewsEffectsAndForgotten)
{
	CViewSetupRecord queued;
	queued.x = 10;
	queued.width = 64;
	queued.height = 64;
	m_Renderer.SetPendingViewSetup(queued, 3, 0);
	EXPECT_TRUE(m_Renderer.IsViewQueued());
	m_Renderer.RenderViewWithDrawFlags(m_View, 3, RENDERVIEW_DRAWHUD);
	// The queued view (no view model, no HUD) runs whole between the main
	// view's screen-space effects and its HUD.
	EXPECT_EQ(Journal(), Concat({kScene, kAfterScene, kScene, kAfterScene, kHud}));
	EXPECT_FALSE(m_Renderer.IsViewQueued());
	EXPECT_EQ(m_Renderer.GetViewsRenderedCount(), 2);
	// The view being drawn is the main one again.
	EXPECT_EQ(m_Renderer.GetCurrentRenderView()->width, 320);

	CallJournal_Clear();
	CallJournal_RecordFrames(true);
	m_Renderer.RenderViewWithDrawFlags(m_View, 3, 0);
	EXPECT_EQ(Journal(), Concat({kScene, kAfterScene}));
}

TEST_F(ViewRenderDrawTest, TheViewModelIsLeftOutWhenAnySwitchIsOff)
{
	// The engine's r_drawentities, as the renderer looks it up at start-up.
	ConVar drawEntities("r_drawentities", "1", FCVAR_UNLINKED);
	CTestCvar cvars;
	cvars.Add(&drawEntities);
	CCvarScope scope(&cvars);
	m_Renderer.Initialize();
	const struct
	{
		const char *m_pDrawViewModel;
		const char *m_pDrawEntities;
		bool m_bDrawn;
	} cases[] = {{"1", "1", true}, {"0", "1", false}, {"1", "0", false}};
	const std::string saved = r_drawviewmodel.GetString();
	for (const auto &c : cases)
	{
		r_drawviewmodel.SetStringValue(c.m_pDrawViewModel);
		drawEntities.SetStringValue(c.m_pDrawEntities);
		CallJournal_Clear();
		CallJournal_RecordFrames(true);
		m_Renderer.RenderViewWithDrawFlags(m_View, 3, RENDERVIEW_DRAWVIEWMODEL);
		const Names journal = Journal();
		const bool drawn = std::find(journal.begin(), journal.end(), kViewModel[0]) != journal.end();
		EXPECT_EQ(drawn, c.m_bDrawn) << c.m_pDrawViewModel << " " << c.m_pDrawEntities;
	}
	r_drawviewmodel.SetStringValue(saved.c_str());
	m_Renderer.ShutDownRenderer();
}

// The scene ends with the engine's light markers; the HUD's paint is handed
// on without waiting; the debug views end the view with the lightmap view.
TEST_F(ViewRenderDrawTest, TheSceneEndsWithTheLightsAndTheHudIsFlushedWithoutWaiting)
{
	CRecordingRenderView recorder(m_Materials.m_Calls);
	IVRenderView *saved = render;
	render = &recorder;
	m_Renderer.RenderViewWithDrawFlags(m_View, 3, RENDERVIEW_DRAWHUD);
	render = saved;
	EXPECT_EQ(m_Materials.m_Calls, (std::vector<std::string>{"scene end", "lights", "paint 2", "flush", "lightmaps"}));
}
