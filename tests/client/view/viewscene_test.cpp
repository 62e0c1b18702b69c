// The scene passes of a view (world lists, the water side of each pass, the
// translucent entities' order), the water decision, the eye's clip height,
// the 3-D skybox with its scale and fog, and the view's console commands,
// seen through a render view and a material system that record what they
// are asked.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"
#include "client/view/clientleafsystem.h"
#include "client/view/rendertargets.h"
#include "client/view/viewconvars.h"
#include "client/view/viewrender.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/imaterialvar.h"
#include "engine/ivrenderview.h"
#include "engine/viewsetup.h"
#include "allocationcounter.h"
#include "convarscope.h"
#include "fakeengineclient.h"
#include "fakeleafengine.h"
#include "fakemodelinfoclient.h"
#include "framestexture.h"
#include "spewcapture.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

namespace
{
// A render view with settable world lists (leaf, fog volume) and water, that
// records the world drawing, the blends, the pushed views and the fog
// volume states.
class CRecordingRenderView final : public IVRenderView
{
public:
	struct Pushed
	{
		Vector m_Origin;
		float m_flZNear;
		float m_flZFar;
		ITexture *m_pTarget;
	};

	void DrawBrushModel(IClientEntity *, const EngineModel *, const Vector &, const QAngle &, bool) override {}
	void Push3DView(const CViewSetupRecord &view, int, ITexture *target, FrustumPlanes *) override
	{
		m_Pushed.push_back({view.origin, view.zNear, view.zFar, target});
	}
	void SetBlend(float blend) override
	{
		if (blend != 1.0f)
			m_Blends.push_back(static_cast<int>(blend * 255.0f + 0.5f));
	}
	void BuildWorldLists(WorldListInfo &info, bool, int, const float *) override
	{
		++m_nBuilds;
		info.m_nViewFogVolume = m_FogInfo.m_bEyeInFogVolume ? m_FogInfo.m_nVisibleFogVolume : -1;
		info.m_nLeafCount = static_cast<int>(m_Leaves.size());
		for (size_t i = 0; i < m_Leaves.size(); ++i)
		{
			info.m_Leaves[i] = m_Leaves[i].first;
			info.m_LeafFogVolume[i] = m_Leaves[i].second;
		}
	}
	void DrawWorldLists(const WorldListInfo &, uint32 flags, float waterZAdjust) override
	{
		m_WorldDraws.push_back(flags);
		m_Adjusts.push_back(waterZAdjust);
	}
	// Every leaf has translucent surfaces.
	bool LeafContainsTranslucentSurfaces(const WorldListInfo &, int, uint32) override { return true; }
	void DrawTranslucentSurfaces(const WorldListInfo &, int position, uint32 flags) override
	{
		m_TranslucentDraws.emplace_back(position, flags);
	}
	void GetVisibleFogVolume(const Vector &, VisibleFogVolumeInfo &info) override { info = m_FogInfo; }
	void SetFogVolumeState(int fogVolume, bool underWater) override { m_FogStates.push_back(underWater); }

	std::vector<std::pair<unsigned short, unsigned short>> m_Leaves;
	VisibleFogVolumeInfo m_FogInfo{-1, -1, false, 0.0f, 0.0f, nullptr};
	int m_nBuilds = 0;
	std::vector<uint32> m_WorldDraws;
	std::vector<float> m_Adjusts;
	std::vector<std::pair<int, uint32>> m_TranslucentDraws;
	std::vector<int> m_Blends;
	std::vector<Pushed> m_Pushed;
	std::vector<bool> m_FogStates;
};

// A material system that keeps the fog it is given.
class CFogMaterials final : public IMaterialSystem
{
public:
	IMaterial *FindMaterial(const char *name, const char *, bool, const char *) override
	{
		auto it = m_Materials.find(name);
		return it == m_Materials.end() ? nullptr : it->second;
	}
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	// The power-of-two frame-buffer copy is m_pFrameBuffer; no other.
	ITexture *FindTexture(const char *name, const char *, bool) override
	{
		return strcmp(name, "_rt_PowerOfTwoFB") == 0 ? m_pFrameBuffer : nullptr;
	}
	void CopyRenderTargetToTextureEx(ITexture *texture, const Rect_t *, const Rect_t *) override
	{
		m_Copies.push_back(texture);
	}
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }
	void FogMode(int mode) override { m_nFogMode = mode; }
	void FogStart(float start) override { m_flFogStart = start; }
	void FogEnd(float end) override { m_flFogEnd = end; }

	std::map<std::string, IMaterial *> m_Materials;
	ITexture *m_pFrameBuffer = nullptr;
	std::vector<ITexture *> m_Copies;   // the textures the frame was copied into
	int m_nFogMode = -1;
	float m_flFogStart = -1.0f;
	float m_flFogEnd = -1.0f;
};

class CClipConfig final : public IMaterialSystemHardwareConfig
{
public:
	int GetDXSupportLevel() const override { return 90; }
	bool SupportsPixelShaders_2_0() const override { return true; }
	HDRType_t GetHDRType() const override { return HDR_TYPE_NONE; }
	int MaxBlendMatrices() const override { return 4; }
	bool UseFastClipping() const override { return m_bFastClip; }
	bool m_bFastClip = false;
};

// A material variable holding an integer or naming a texture.
class CTestVar final : public IMaterialVar
{
public:
	CTestVar(const char *name, MaterialVarType_t type, int value) : m_Name(name), m_Type(type), m_nValue(value) {}
	const char *GetName() const override { return m_Name.c_str(); }
	MaterialVarType_t GetType() const override { return m_Type; }
	int VectorSize() const override { return 0; }
	float GetFloatValue() const override { return static_cast<float>(m_nValue); }
	int GetIntValue() const override { return m_nValue; }
	void GetVecValue(float *values, int count) const override {}
	const char *GetStringValue() const override { return ""; }
	ITexture *GetTextureValue() const override { return nullptr; }
	void GetMatrixValue(float *) const override {}
	void SetFloatValue(float) override {}
	void SetIntValue(int) override {}
	void SetVecValue(const float *, int) override {}
	void SetVecValue(float, float, float) override {}
	void SetStringValue(const char *) override {}
	void SetTextureValue(ITexture *) override {}
	void SetMatrixValue(const float *) override {}

private:
	std::string m_Name;
	MaterialVarType_t m_Type;
	int m_nValue;
};

// A water material with the variables it defines.
class CTestMaterial final : public IMaterial
{
public:
	explicit CTestMaterial(const char *name) : m_Name(name) {}
	void IncrementReferenceCount() override {}
	void DecrementReferenceCount() override {}
	const char *GetName() const override { return m_Name.c_str(); }
	IMaterialVar *FindVar(const char *name, bool *found, bool) override
	{
		for (CTestVar &var : m_Vars)
		{
			if (std::string(var.GetName()) == name)
			{
				*found = true;
				return &var;
			}
		}
		*found = false;
		return &m_Undefined;
	}
	bool GetMaterialVarFlag(MaterialVarFlags_t flag) const override
	{
		return flag == MATERIAL_VAR_TRANSLUCENT && m_bTranslucent;
	}
	void Define(const char *name, MaterialVarType_t type, int value) { m_Vars.emplace_back(name, type, value); }

	bool m_bTranslucent = false;

private:
	std::string m_Name;
	std::vector<CTestVar> m_Vars;
	CTestVar m_Undefined{"", MATERIAL_VAR_TYPE_UNDEFINED, 0};
};

class ViewSceneTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_pOldEngine = engine;
		m_pOldRender = render;
		m_pOldMaterials = g_pActiveMaterialSystem;
		m_pOldConfig = g_pMaterialSystemHardwareConfig;
		m_pOldModelInfo = modelinfoclient;
		engine = &m_Engine;
		render = &m_View;
		g_pActiveMaterialSystem = &m_Materials;
		g_pMaterialSystemHardwareConfig = &m_Config;
		modelinfoclient = &m_ModelInfo;
		ClientLeafSystem()->OnLevelLoadBeforeEntities();
		m_Setup.width = 320;
		m_Setup.height = 240;
	}
	void TearDown() override
	{
		for (CFakeLeafRenderable *renderable : m_Registered)
			ClientLeafSystem()->RemoveRenderableRecord(renderable->m_hRender);
		ClientLeafSystem()->OnLevelUnloadAfterEntities();
		if (m_pPlayer)
		{
			C_BaseEntity::SetLocalPlayerEntity(nullptr);
			m_pPlayer->ReleaseObject();
		}
		engine = m_pOldEngine;
		render = m_pOldRender;
		g_pActiveMaterialSystem = m_pOldMaterials;
		g_pMaterialSystemHardwareConfig = m_pOldConfig;
		modelinfoclient = m_pOldModelInfo;
	}
	// A translucent renderable between x and x + 10 (in leaf x / 100) drawn
	// at the blend.
	void AddTranslucent(CFakeLeafRenderable &renderable, float x, int blend)
	{
		renderable.SetX(x, x + 10.0f);
		renderable.m_bTranslucent = true;
		renderable.m_nBlend = blend;
		ClientLeafSystem()->RegisterRenderable(&renderable, RENDER_GROUP_TRANSLUCENT_ENTITY);
		m_Registered.push_back(&renderable);
	}
	C_BasePlayer *LocalPlayer()
	{
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		return m_pPlayer;
	}
	void RenderScene()
	{
		ClientLeafSystem()->PreRender();
		m_Renderer.RenderViewWithDrawFlags(m_Setup, VIEW_CLEAR_DEPTH, 0);
	}

	CFakeLeafEngine m_Engine{10};
	CRecordingRenderView m_View;
	CFogMaterials m_Materials;
	CClipConfig m_Config;
	CFakeModelInfoClient m_ModelInfo;
	CViewRender m_Renderer;
	CViewSetupRecord m_Setup;
	C_BasePlayer *m_pPlayer = nullptr;
	// Renderables a test registers (removed from the leaf system before
	// they go).
	CFakeLeafRenderable m_First, m_Second;
	std::vector<CFakeLeafRenderable *> m_Registered;
	IEngineClient *m_pOldEngine = nullptr;
	IVRenderView *m_pOldRender = nullptr;
	IMaterialSystem *m_pOldMaterials = nullptr;
	IMaterialSystemHardwareConfig *m_pOldConfig = nullptr;
	IModelInfoClient *m_pOldModelInfo = nullptr;
};
} // namespace

TEST_F(ViewSceneTest, WithoutWaterOneCheapPassDrawsTheWorldAboveWater)
{
	m_View.m_Leaves = {{0, 0xFFFF}, {1, 0xFFFF}};
	RenderScene();
	EXPECT_EQ(m_View.m_nBuilds, 1);
	ASSERT_EQ(m_View.m_WorldDraws.size(), 1u);
	// Above water (strictly above and crossing it), never under it; the 2-D
	// sky, visible and not drawn by a 3-D sky.
	EXPECT_EQ(m_View.m_WorldDraws[0], DRAWWORLD_STRICTLY_ABOVE_WATER | DRAWWORLD_INTERSECTS_WATER | DRAWWORLD_SKYBOX);
	EXPECT_EQ(m_Renderer.GetDrawFlags(), 0);
}

TEST_F(ViewSceneTest, TranslucentEntitiesOfALeafAreDrawnFarthestFirst)
{
	m_View.m_Leaves = {{0, 0xFFFF}};
	// The view looks along +x from the origin: depths 50 and 100.
	AddTranslucent(m_First, 45.0f, 50);
	AddTranslucent(m_Second, 95.0f, 100);
	m_Setup.origin.Init(0.0f, 0.0f, 0.0f);
	RenderScene();
	EXPECT_EQ(m_View.m_Blends, (std::vector<int>{100, 50}));
}

// A translucent entity that reads the frame buffer gets the frame drawn so
// far copied for its refraction before it is drawn; others need no copy of
// their own.
TEST_F(ViewSceneTest, ATranslucentEntityReadingTheFrameBufferHasTheFrameCopiedFirst)
{
	CFramesTexture frameBuffer(1, "_rt_PowerOfTwoFB");
	m_Materials.m_pFrameBuffer = &frameBuffer;
	ReleaseAllRenderTargets();
	m_View.m_Leaves = {{0, 0xFFFF}};
	AddTranslucent(m_First, 45.0f, 50);
	AddTranslucent(m_Second, 95.0f, 100);
	m_Setup.origin.Init(0.0f, 0.0f, 0.0f);
	RenderScene();
	const size_t withoutReader = m_Materials.m_Copies.size();
	m_First.m_bReadsFrameBuffer = true;
	RenderScene();
	ASSERT_EQ(m_Materials.m_Copies.size(), 2 * withoutReader + 1);
	EXPECT_EQ(m_Materials.m_Copies.back(), &frameBuffer);
	ReleaseAllRenderTargets();
}

TEST_F(ViewSceneTest, APassDrawsOnlyTheEntitiesOnItsWaterSide)
{
	// Leaf 0 holds no water, leaf 1 water of volume 0.
	m_View.m_Leaves = {{0, 0xFFFF}, {1, 0}};
	AddTranslucent(m_First, 20.0f, 100);
	AddTranslucent(m_Second, 120.0f, 200);
	CTestMaterial water("water");
	const struct
	{
		bool m_bEyeInWater;
		uint32 m_WorldSide;
		std::vector<int> m_Drawn;
	} cases[] = {
		{false, DRAWWORLD_STRICTLY_ABOVE_WATER, {100}},
		{true, DRAWWORLD_STRICTLY_UNDER_WATER, {200}},
	};
	for (const auto &c : cases)
	{
		// Opaque water seen cheaply (below DirectX 80) from above or under it.
		m_View.m_FogInfo = {0, 1, c.m_bEyeInWater, 10.0f, 1000.0f, &water};
		m_View.m_Blends.clear();
		m_View.m_WorldDraws.clear();
		RenderScene();
		EXPECT_EQ(m_View.m_Blends, c.m_Drawn) << c.m_bEyeInWater;
		ASSERT_EQ(m_View.m_WorldDraws.size(), 1u);
		EXPECT_EQ(m_View.m_WorldDraws[0] & 3u, c.m_WorldSide) << c.m_bEyeInWater;
		EXPECT_TRUE(m_View.m_WorldDraws[0] & DRAWWORLD_WATER_SURFACE);
	}
}

TEST_F(ViewSceneTest, TheWaterDecision)
{
	CFakeEngineClient dxEngine;
	engine = &dxEngine;
	dxEngine.m_nDXSupportLevel = 90;
	CTestMaterial plain("plain"), cheap("cheap"), reflective("reflective"), glass("glass");
	for (CTestMaterial *m : {&plain, &cheap, &reflective})
	{
		m->Define("$reflecttexture", MATERIAL_VAR_TYPE_TEXTURE, 0);
		m->Define("$refracttexture", MATERIAL_VAR_TYPE_TEXTURE, 0);
	}
	cheap.Define("$forcecheap", MATERIAL_VAR_TYPE_INT, 1);
	reflective.Define("$reflectentities", MATERIAL_VAR_TYPE_INT, 1);
	glass.m_bTranslucent = true;
	const struct
	{
		const char *m_pName;
		CTestMaterial *m_pMaterial;
		float m_flDistance;
		const char *m_pForceExpensive;
		const char *m_pDrawWater;
		WaterRenderInfo m_Expected; // cheap, reflect, refract, entities, surface, opaque
	} cases[] = {
		{"no water", nullptr, 0.0f, "0", "1", {true, false, false, false, false, true}},
		{"far", &plain, 0.1f, "0", "1", {true, false, false, false, true, true}},
		{"near refracts", &plain, 0.05f, "0", "1", {false, false, true, false, true, false}},
		{"forced expensive reflects", &plain, 500.0f, "1", "1", {false, true, true, false, true, false}},
		{"$forcecheap beats forced", &cheap, 0.0f, "1", "1", {true, false, false, false, true, true}},
		{"reflected entities", &reflective, 500.0f, "1", "1", {false, true, true, true, true, false}},
		{"translucent, far", &glass, 500.0f, "0", "1", {true, false, false, false, true, false}},
		{"no surface", &plain, 0.0f, "0", "0", {true, false, false, false, false, false}},
	};
	for (const auto &c : cases)
	{
		CVarScope expensive(r_waterforceexpensive, c.m_pForceExpensive);
		CVarScope drawWater(mat_drawwater, c.m_pDrawWater);
		const VisibleFogVolumeInfo fog{c.m_pMaterial ? 0 : -1, 1, false, c.m_flDistance, 0.0f, c.m_pMaterial};
		WaterRenderInfo info;
		ChooseWaterRendering(fog, 0.1f, info);
		const WaterRenderInfo &e = c.m_Expected;
		EXPECT_EQ(info.m_bCheapWater, e.m_bCheapWater) << c.m_pName;
		EXPECT_EQ(info.m_bReflect, e.m_bReflect) << c.m_pName;
		EXPECT_EQ(info.m_bRefract, e.m_bRefract) << c.m_pName;
		EXPECT_EQ(info.m_bReflectEntities, e.m_bReflectEntities) << c.m_pName;
		EXPECT_EQ(info.m_bDrawWaterSurface, e.m_bDrawWaterSurface) << c.m_pName;
		EXPECT_EQ(info.m_bOpaqueWater, e.m_bOpaqueWater) << c.m_pName;
	}
	// Below DirectX 80 water is always cheap.
	dxEngine.m_nDXSupportLevel = 70;
	CVarScope expensive(r_waterforceexpensive, "1");
	WaterRenderInfo info;
	ChooseWaterRendering({0, 1, false, 0.0f, 0.0f, &plain}, 0.1f, info);
	EXPECT_TRUE(info.m_bCheapWater);
	EXPECT_FALSE(info.m_bReflect || info.m_bRefract);
}

TEST_F(ViewSceneTest, AnEyeAtTheWaterMovesTheClipHeightByTheEpsilonWithFastClipping)
{
	const VisibleFogVolumeInfo fog{0, 1, false, 0.0f, 100.0f, nullptr};
	const struct
	{
		float m_flEyeZ;
		bool m_bFastClip;
		float m_flHeight;
		float m_flAdjust;
	} cases[] = {
		{100.0f, true, 107.0f, 7.0f}, // at the water: the eye counts as under it
		{100.5f, true, 93.5f, -6.5f},
		{99.0f, true, 106.0f, 6.0f},
		{107.0f, true, 100.0f, 0.0f}, // the epsilon away: unchanged
		{100.0f, false, 100.0f, 0.0f},
	};
	for (const auto &c : cases)
	{
		float height = 0.0f, adjust = 0.0f;
		AdjustWaterHeightForEye(fog, Vector(0.0f, 0.0f, c.m_flEyeZ), c.m_bFastClip, height, adjust);
		EXPECT_FLOAT_EQ(height, c.m_flHeight) << c.m_flEyeZ;
		EXPECT_FLOAT_EQ(adjust, c.m_flAdjust) << c.m_flEyeZ;
	}
}

TEST_F(ViewSceneTest, TheSkyIsDrawnFromTheScaledOriginWithItsFogScaledAlike)
{
	C_BasePlayer *player = LocalPlayer();
	sky3dparams_t &sky = player->m_Local.m_skybox3d;
	sky.scale = 16;
	sky.area = 1;
	sky.origin.Init(10.0f, 20.0f, 30.0f);
	sky.fog.enable = true;
	sky.fog.start = 160.0f;
	sky.fog.end = 1600.0f;
	m_Setup.origin.Init(160.0f, 320.0f, 480.0f);
	m_View.m_Leaves = {{0, 0xFFFF}};

	RenderScene();
	// The main scene's view first, then the sky's inside it.
	ASSERT_EQ(m_View.m_Pushed.size(), 2u);
	const CRecordingRenderView::Pushed &skyView = m_View.m_Pushed[1];
	EXPECT_FLOAT_EQ(skyView.m_Origin.x, 20.0f);
	EXPECT_FLOAT_EQ(skyView.m_Origin.y, 40.0f);
	EXPECT_FLOAT_EQ(skyView.m_Origin.z, 60.0f);
	EXPECT_FLOAT_EQ(skyView.m_flZNear, 0.5f);
	EXPECT_FLOAT_EQ(skyView.m_flZFar, 18000.0f);
	// Two world list builds (the sky's and the scene's); the sky's world is
	// drawn with the sky flag (r_skybox), the scene without the 2-D sky.
	EXPECT_EQ(m_View.m_nBuilds, 2);
	ASSERT_EQ(m_View.m_WorldDraws.size(), 2u);
	EXPECT_TRUE(m_View.m_WorldDraws[0] & DRAWWORLD_SKYBOX);
	EXPECT_FALSE(m_View.m_WorldDraws[1] & DRAWWORLD_SKYBOX);

	m_Materials.m_flFogStart = m_Materials.m_flFogEnd = -1.0f;
	ApplySkyboxFog();
	EXPECT_EQ(m_Materials.m_nFogMode, 1);
	EXPECT_FLOAT_EQ(m_Materials.m_flFogStart, 10.0f);
	EXPECT_FLOAT_EQ(m_Materials.m_flFogEnd, 100.0f);

	// A networked area beyond the 256 the area bits hold sees no area.
	sky.area = 300;
	m_View.m_Pushed.clear();
	RenderScene();
	EXPECT_EQ(m_View.m_Pushed.size(), 2u);

	// Sky area 255 or r_3dsky 0: no 3-D sky.
	for (int pass = 0; pass < 2; ++pass)
	{
		CVarScope sky3d(r_3dsky, pass == 0 ? "0" : "1");
		sky.area = pass == 0 ? 1 : 255;
		m_View.m_Pushed.clear();
		m_View.m_nBuilds = 0;
		RenderScene();
		EXPECT_EQ(m_View.m_nBuilds, 1) << pass;
		EXPECT_EQ(m_View.m_Pushed.size(), 1u) << pass;
	}
}

TEST_F(ViewSceneTest, WorldFogFollowsThePlayerOrTheOverride)
{
	C_BasePlayer *player = LocalPlayer();
	fogparams_t &fog = player->m_Local.m_fog;
	fog.enable = true;
	fog.start = 100.0f;
	fog.end = 900.0f;
	fog.colorPrimary = 0x00FF8000; // red 0, green 128, blue 255
	ApplyWorldFog();
	EXPECT_EQ(m_Materials.m_nFogMode, 1);
	EXPECT_FLOAT_EQ(m_Materials.m_flFogStart, 100.0f);
	EXPECT_FLOAT_EQ(m_Materials.m_flFogEnd, 900.0f);
	float colour[3];
	WorldFogColour(colour);
	EXPECT_FLOAT_EQ(colour[0], 0.0f);
	EXPECT_FLOAT_EQ(colour[1], 128.0f / 255.0f);
	EXPECT_FLOAT_EQ(colour[2], 1.0f);

	// A blend of no duration moves nothing (and divides by nothing).
	fog.lerptime = 1.0f;
	fog.duration = 0.0f;
	fog.colorPrimaryLerpTo = 0x00FFFFFF;
	fog.endLerpTo = 0.0f;
	WorldFogColour(colour);
	EXPECT_FLOAT_EQ(colour[1], 128.0f / 255.0f);
	EXPECT_FLOAT_EQ(WorldFogEnd(), 900.0f);

	CVarScope override(fog_override, "1");
	CVarScope end(fog_end, "500");
	CVarScope colourVar(fog_color, "255 0 0");
	EXPECT_FLOAT_EQ(WorldFogStart(), 100.0f); // -1 keeps the map's
	EXPECT_FLOAT_EQ(WorldFogEnd(), 500.0f);
	WorldFogColour(colour);
	EXPECT_FLOAT_EQ(colour[0], 1.0f);
	CVarScope off(fog_enable, "0");
	ApplyWorldFog();
	EXPECT_EQ(m_Materials.m_nFogMode, 0);
}

TEST_F(ViewSceneTest, TheViewsConsoleCommands)
{
	CFakeEngineClient commandEngine;
	engine = &commandEngine;
	auto run = [&](std::vector<std::string> words) {
		commandEngine.m_Args = words;
		auto *command = static_cast<ConCommand *>(ConVar_FindCommandBase(words[0].c_str()));
		ASSERT_NE(command, nullptr) << words[0];
		command->Run();
	};
	float start = 0.0f, end = 0.0f;
	TheViewRender->GetCheapWaterDistances(start, end);
	IMaterial *oldOverlay = TheViewRender->GetScreenOverlayMaterial();
	const Vector oldOrigin = PrimaryViewOrigin(), oldPreviousOrigin = PreviousPrimaryViewOrigin();
	const QAngle oldAngles = PrimaryViewAngles(), oldPreviousAngles = PreviousPrimaryViewAngles();

	SetPrimaryView(Vector(1.0f, 2.0f, 3.0f), QAngle(10.0f, 20.0f, 0.0f));
	{
		CSpewCapture spew;
		run({"getpos"});
		EXPECT_EQ(spew.Text(SPEW_WARNING), "setpos 1.000000 2.000000 3.000000;setang 10.000000 20.000000 0.000000\n");
	}
	{
		CSpewCapture spew;
		run({"spec_pos"});
		EXPECT_EQ(spew.Text(SPEW_WARNING), "spec_goto 1.0 2.0 3.0 10.0 20.0\n");
	}

	// One argument sets the distance; two only print it.
	{
		CSpewCapture spew;
		run({"r_cheapwaterstart", "3"});
		run({"r_cheapwaterstart", "1", "2"});
		EXPECT_EQ(spew.Text(SPEW_WARNING), "r_cheapwaterstart: 3.000000\n");
		run({"r_cheapwaterend", "250"});
		float s = 0.0f, e = 0.0f;
		TheViewRender->GetCheapWaterDistances(s, e);
		EXPECT_FLOAT_EQ(s, 3.0f);
		EXPECT_FLOAT_EQ(e, 250.0f);
	}

	CTestMaterial overlay("effects/overlay");
	m_Materials.m_Materials["effects/overlay"] = &overlay;
	run({"r_screenoverlay", "effects/overlay"});
	EXPECT_EQ(TheViewRender->GetScreenOverlayMaterial(), &overlay);
	{
		CSpewCapture spew;
		run({"r_screenoverlay"});
		EXPECT_EQ(spew.Text(SPEW_WARNING), "r_screenoverlay: effects/overlay\n");
	}
	run({"r_screenoverlay", "OFF"});
	EXPECT_EQ(TheViewRender->GetScreenOverlayMaterial(), nullptr);
	run({"r_screenoverlay", "effects/overlay"});
	run({"r_screenoverlay", "missing/material"});
	EXPECT_EQ(TheViewRender->GetScreenOverlayMaterial(), nullptr);
	{
		CSpewCapture spew;
		run({"r_screenoverlay"});
		EXPECT_EQ(spew.Text(SPEW_WARNING), "r_screenoverlay: off\n");
	}

	TheViewRender->SetCheapWaterStartDistance(start);
	TheViewRender->SetCheapWaterEndDistance(end);
	TheViewRender->SetScreenOverlayMaterial(oldOverlay);
	SetPrimaryView(oldPreviousOrigin, oldPreviousAngles);
	SetPrimaryView(oldOrigin, oldAngles);
}

TEST_F(ViewSceneTest, TheSceneListsAreMadeOnceAndReusedByLaterFrames)
{
	// The 3-D sky and the scene each draw from a scene call's lists.
	C_BasePlayer *player = LocalPlayer();
	player->m_Local.m_skybox3d.area = 1;
	m_View.m_Leaves = {{0, 0xFFFF}, {1, 0}};
	AddTranslucent(m_First, 20.0f, 100);
	EXPECT_EQ(m_Renderer.ScenePoolCount(), 0);
	RenderScene();
	// One after the other, the sky and the scene share one set of lists.
	EXPECT_EQ(m_Renderer.ScenePoolCount(), 1);
	CAllocationCounter allocations;
	m_Renderer.RenderViewWithDrawFlags(m_Setup, VIEW_CLEAR_DEPTH, 0);
	EXPECT_EQ(allocations.Count(), 0);
	EXPECT_EQ(m_Renderer.ScenePoolCount(), 1);
	EXPECT_EQ(m_View.m_nBuilds, 4);
	// Each frame drew the entity in the sky and in the scene (the test's
	// world lists give both the same leaves), the second from reused lists.
	EXPECT_EQ(m_View.m_Blends, (std::vector<int>{100, 100, 100, 100}));
}

TEST_F(ViewSceneTest, AnEyeAtRefractingWaterDrawsTheRefractionTheSceneAndTheWaterBelow)
{
	CFakeEngineClient dxEngine;
	dxEngine.m_nDXSupportLevel = 90;
	engine = &dxEngine;
	m_Config.m_bFastClip = true;
	CTestMaterial water("water");
	water.Define("$refracttexture", MATERIAL_VAR_TYPE_TEXTURE, 0);
	// The eye at the water's height, near it, above it.
	m_View.m_FogInfo = {0, 1, false, 0.0f, 50.0f, &water};
	m_View.m_Leaves = {{0, 0xFFFF}, {1, 0}};
	m_Setup.origin.Init(0.0f, 0.0f, 50.0f);
	g_VProfCurrentProfile.Reset();
	g_VProfCurrentProfile.Start();
	m_Renderer.RenderViewWithDrawFlags(m_Setup, VIEW_CLEAR_DEPTH, 0);
	g_VProfCurrentProfile.Stop();
	// Each world drawing counts under "RenderWorld".
	EXPECT_EQ(g_VProfCurrentProfile.GetCounter("RenderWorld"), 3);

	// The refraction pass builds the lists the scene and the last pass (what
	// lies under the water) draw from too.
	EXPECT_EQ(m_View.m_nBuilds, 1);
	const uint32 under = DRAWWORLD_STRICTLY_UNDER_WATER | DRAWWORLD_INTERSECTS_WATER;
	const uint32 above = DRAWWORLD_STRICTLY_ABOVE_WATER | DRAWWORLD_INTERSECTS_WATER;
	EXPECT_EQ(m_View.m_WorldDraws, (std::vector<uint32>{under | 0x80000000u,
		above | DRAWWORLD_WATER_SURFACE | DRAWWORLD_SKYBOX | 0x80000000u, under}));
	EXPECT_EQ(m_View.m_Adjusts, (std::vector<float>{7.0f, 7.0f, 7.0f}));
	// The last pass draws no entities: the translucent world of the leaf
	// with water, with the world-drawing flags of its pass.
	ASSERT_FALSE(m_View.m_TranslucentDraws.empty());
	EXPECT_EQ(m_View.m_TranslucentDraws.back(), (std::pair<int, uint32>{1, under}));
	// The refraction pass was drawn into its own view, the under-water fog
	// set for it.
	EXPECT_EQ(m_View.m_Pushed.size(), 2u);
	EXPECT_EQ(m_View.m_FogStates, (std::vector<bool>{true}));
}
