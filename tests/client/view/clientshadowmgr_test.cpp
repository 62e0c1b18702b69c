// The client shadow manager over the host's shadow manager, the client leaf
// system on a level of slab leaves (tests/support/fakeleafengine.h) and test
// casters in the client entity list (tests/support/shadowcaster.h).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "engine/imaterialproxy.h"
#include "fakeengineclient.h"
#include "fakeleafengine.h"
#include "fakemodelinfoclient.h"
#include "host/render/renderservices.h"
#include "shadowcaster.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/interface.h"

namespace
{
// The cast is unchecked, so the name must be that of a registered variable and not a command.
// Callers use the result without testing it.
ConVar *Var(const char *name)
{
	return static_cast<ConVar *>(ConVar_FindCommandBase(name));
}

// The manager and leaf system are reached through global accessors and outlive each test, so the
// fixture puts fakes behind the six global interfaces and cleans the manager at both ends. Tests
// start in blobby mode and move to rendered shadows with SetRenderToTexture.
class ClientShadowMgrTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_pOldEngine = engine;
		m_pOldRender = render;
		m_pOldModelInfo = modelinfoclient;
		m_pOldShadowMgr = shadowmgr;
		m_pOldMaterials = g_pActiveMaterialSystem;
		m_pOldModelRender = modelrender;
		// The fakes go in before the first call on the manager, so that its cleanup and InitSystem
		// already work against them.
		engine = &m_Engine;
		render = &m_RenderView;
		modelinfoclient = &m_ModelInfo;
		shadowmgr = &m_EngineShadows;
		g_pActiveMaterialSystem = &m_Materials;
		modelrender = &m_ModelRender;
		// Shadows other tests left go first.
		Mgr()->OnLevelUnloadAfterEntities();
		ClientLeafSystem()->OnLevelLoadBeforeEntities();
		// Set before InitSystem, so that the manager comes up with blobby shadows whatever value
		// the variable had before.
		Var("r_shadowrendertotexture")->SetIntValue(0);
		Mgr()->InitSystem();
		Mgr()->OnLevelLoadBeforeEntities();
	}
	void TearDown() override
	{
		// The casters go while the manager is still running and the fakes are still installed.
		// Left to the fixture's destructor, they would die after the globals had been switched
		// back.
		m_Casters.clear();
		Mgr()->OnLevelUnloadAfterEntities();
		Mgr()->ShutdownSystem();
		Var("r_shadowrendertotexture")->SetIntValue(1);
		Var("r_shadowmaxrendered")->SetIntValue(32);
		engine = m_pOldEngine;
		render = m_pOldRender;
		modelinfoclient = m_pOldModelInfo;
		shadowmgr = m_pOldShadowMgr;
		g_pActiveMaterialSystem = m_pOldMaterials;
		modelrender = m_pOldModelRender;
	}

	static CClientShadowMgr *Mgr() { return ClientShadowMgr(); }
	// Sets "r_shadowrendertotexture" and lets a frame follow it.
	void SetRenderToTexture(int on)
	{
		Var("r_shadowrendertotexture")->SetIntValue(on);
		Mgr()->PreRender();
	}
	// The default flags ask for a plain shadow that stays blobby in both modes. Tests pass 0x0006
	// for one that turns into a rendered texture when the setting is on.
	CTestShadowCaster &AddCaster(const EngineModel *model, const Vector &mins, const Vector &maxs,
		const Vector &origin = Vector(50.0f, 0.0f, 0.0f), int flags = SHADOW_FLAGS_SHADOW)
	{
		m_Casters.push_back(std::make_unique<CTestShadowCaster>(model, mins, maxs));
		CTestShadowCaster &caster = *m_Casters.back();
		caster.m_Origin = origin;
		caster.m_hShadow = Mgr()->CreateShadow(caster.m_hEntity, flags);
		return caster;
	}
	// Goes from the client handle to the engine handle to the host's record. Find gives null for a
	// shadow that is gone and the result is dereferenced here, so use this for live shadows only.
	const CHostShadowMgr::Shadow &Engine(const CTestShadowCaster &caster) const
	{
		return *m_EngineShadows.Find(Mgr()->GetEngineShadow(caster.m_hShadow));
	}

	CScopedTestGlobals m_Globals{gpGlobals};
	CFakeLeafEngine m_Engine{8};
	CFakeLeafRenderView m_RenderView;
	CFakeModelInfoClient m_ModelInfo;
	CHostShadowMgr m_EngineShadows;
	CTestShadowMaterials m_Materials;
	CTestSilhouetteRender m_ModelRender;
	// Held by pointer so that the references AddCaster has returned stay valid when the vector
	// grows.
	std::vector<std::unique_ptr<CTestShadowCaster>> m_Casters;
	IEngineClient *m_pOldEngine = nullptr;
	IVRenderView *m_pOldRender = nullptr;
	IModelInfoClient *m_pOldModelInfo = nullptr;
	IShadowMgr *m_pOldShadowMgr = nullptr;
	IMaterialSystem *m_pOldMaterials = nullptr;
	IVModelRender *m_pOldModelRender = nullptr;
};

TEST_F(ClientShadowMgrTest, CreationFlagsAndLightRecords)
{
	const Vector mins(-8, -8, 0), maxs(8, 8, 32);
	// The same request gives 0x0062 on a brush model and 0x0022 on a studio model, so bit 0x0040
	// depends on the model. Asking for 0x0006 adds 0x0004 to the brush result, giving 0x0066.
	EXPECT_EQ(Mgr()->FlagsOf(AddCaster(m_ModelInfo.At(m_ModelInfo.brush), mins, maxs).m_hShadow), 0x0062);
	EXPECT_EQ(Mgr()->FlagsOf(AddCaster(m_ModelInfo.At(m_ModelInfo.brush), mins, maxs, Vector(50, 0, 0), 0x0006)
								 .m_hShadow),
		0x0066);
	EXPECT_EQ(Mgr()->FlagsOf(AddCaster(m_ModelInfo.At(m_ModelInfo.studio), mins, maxs).m_hShadow), 0x0022);

	FlashlightState state{};
	state.m_vecLightDirection.Init(0, 0, -1);
	state.m_NearZ = 1;
	state.m_FarZ = 750;
	state.m_fHorizontalFOVDegrees = state.m_fVerticalFOVDegrees = 45;
	const ClientShadowHandle_t light = Mgr()->CreateFlashlight(state);
	EXPECT_EQ(Mgr()->FlagsOf(light), 0x0001);
	// A light record has no caster behind it, so its entity handle stays invalid.
	EXPECT_FALSE(Mgr()->EntityOf(light).IsValid());
	const CHostShadowMgr::Shadow *engineLight = m_EngineShadows.Find(Mgr()->GetEngineShadow(light));
	ASSERT_NE(engineLight, nullptr);
	EXPECT_EQ(engineLight->m_nCreationFlags, SHADOW_CREATE_FLASHLIGHT);
	EXPECT_TRUE(engineLight->m_bProjected) << "a new light lights the world";
	Mgr()->DestroyFlashlight(light);
	// The client handle is already destroyed here, so GetEngineShadow has to accept it and must
	// not lead to a live engine record.
	EXPECT_EQ(m_EngineShadows.Find(Mgr()->GetEngineShadow(light)), nullptr);
}

TEST_F(ClientShadowMgrTest, StaleSetHoldsEachShadowOnceAndDropsItWhole)
{
	CTestShadowCaster &caster = AddCaster(m_ModelInfo.At(m_ModelInfo.studio), Vector(-8, -8, 0), Vector(8, 8, 32));
	// A new shadow is stale from its creation, so the count is taken after AddCaster and must not
	// move when the handle is added again with either second argument.
	const int stale = Mgr()->StaleCount();
	EXPECT_TRUE(Mgr()->IsStale(caster.m_hShadow));
	Mgr()->AddStaleShadowHandle(caster.m_hShadow, true);
	Mgr()->AddStaleShadowHandle(caster.m_hShadow, false);
	EXPECT_EQ(Mgr()->StaleCount(), stale) << "inserted once";

	Mgr()->DestroyShadow(caster.m_hShadow);
	EXPECT_FALSE(Mgr()->IsStale(caster.m_hShadow)) << "every entry goes with the shadow";
	EXPECT_FALSE(caster.m_bStale) << "its renderable is no longer marked stale";
	// The shadow no longer exists, so the caster must not keep its handle until TearDown destroys
	// it.
	caster.m_hShadow = CLIENTSHADOW_INVALID_HANDLE;
}

TEST_F(ClientShadowMgrTest, WalksGoOnPastAShadowWhoseCasterIsGone)
{
	const Vector mins(-8, -8, 0), maxs(8, 8, 32);
	CTestShadowCaster &a = AddCaster(m_ModelInfo.At(m_ModelInfo.studio), mins, maxs);
	CTestShadowCaster &b = AddCaster(m_ModelInfo.At(m_ModelInfo.studio), mins, maxs);
	CTestShadowCaster &c = AddCaster(m_ModelInfo.At(m_ModelInfo.studio), mins, maxs);
	// b lies between a and c in creation order, so the walk has to get past it to reach c. The
	// object itself stays in m_Casters, which keeps b.m_hShadow readable below.
	b.Remove();

	// The stale walk: b is destroyed, a and c are still built.
	Mgr()->PreRender();
	EXPECT_FALSE(Mgr()->IsValidShadow(b.m_hShadow));
	EXPECT_TRUE(Engine(a).m_bProjected);
	EXPECT_TRUE(Engine(c).m_bProjected);
	EXPECT_EQ(Mgr()->StaleCount(), 0);
	EXPECT_FALSE(a.m_bStale);
	EXPECT_FALSE(c.m_bStale);

	// The walk over every shadow when render to texture switches.
	c.Remove();
	const int rebuilds = Mgr()->RebuildCount();
	SetRenderToTexture(1);
	EXPECT_FALSE(Mgr()->IsValidShadow(c.m_hShadow));
	EXPECT_TRUE(Mgr()->IsValidShadow(a.m_hShadow));
	// Two shadows were left before the switch, a and c. The attempt on c counts as a rebuild too,
	// although it ends with c destroyed.
	EXPECT_EQ(Mgr()->RebuildCount(), rebuilds + 2);
}

TEST_F(ClientShadowMgrTest, SwitchingRenderToTextureSwapsMaterialsAndTextures)
{
	const Vector mins(-8, -8, 0), maxs(8, 8, 32);
	CTestShadowCaster &textured =
		AddCaster(m_ModelInfo.At(m_ModelInfo.studio), mins, maxs, Vector(50, 0, 0), 0x0006);
	// This one did not ask for a texture. It keeps the simple material through the switch, yet is
	// rebuilt along with the other, which makes two rebuilds for each switch.
	CTestShadowCaster &blobby = AddCaster(m_ModelInfo.At(m_ModelInfo.studio), mins, maxs);
	Mgr()->PreRender();
	EXPECT_EQ(Engine(textured).m_pMaterial, &m_Materials.m_Simple);
	EXPECT_EQ(Mgr()->TextureOf(textured.m_hShadow), CShadowTexturePacker::INVALID_HANDLE);

	const int rebuilds = Mgr()->RebuildCount();
	SetRenderToTexture(1);
	EXPECT_EQ(Mgr()->RebuildCount(), rebuilds + 2) << "every shadow is rebuilt";
	EXPECT_EQ(Engine(textured).m_pMaterial, &m_Materials.m_Render);
	EXPECT_EQ(Engine(textured).m_pModelMaterial, &m_Materials.m_RenderModel);
	EXPECT_NE(Mgr()->TextureOf(textured.m_hShadow), CShadowTexturePacker::INVALID_HANDLE);
	// The texture has been allotted but not drawn, as nothing in this test calls
	// ComputeShadowTextures, so it must still be marked dirty.
	EXPECT_TRUE(Mgr()->FlagsOf(textured.m_hShadow) & SHADOW_FLAGS_TEXTURE_DIRTY);
	EXPECT_EQ(Engine(blobby).m_pMaterial, &m_Materials.m_Simple);

	SetRenderToTexture(0);
	EXPECT_EQ(Mgr()->RebuildCount(), rebuilds + 4);
	EXPECT_EQ(Engine(textured).m_pMaterial, &m_Materials.m_Simple);
	EXPECT_EQ(Mgr()->TextureOf(textured.m_hShadow), CShadowTexturePacker::INVALID_HANDLE);
	EXPECT_EQ(m_Materials.m_Render.m_nReferences, 0) << "the texture materials are let go";
}

// A caster with zero angles and the box (-10 -5 -15)-(10 5 15) under the
// direction (0 0 -1).
TEST_F(ClientShadowMgrTest, BlobbyAndTextureProjectionsOfABox)
{
	// The box measures 20 x 10 x 30, so its diagonal is the square root of 400 + 100 + 900 = 1400,
	// about 37.42, and half of that is 18.71.
	const Vector mins(-10, -5, -15), maxs(10, 5, 15);
	CTestShadowCaster &blob = AddCaster(m_ModelInfo.At(m_ModelInfo.studio), mins, maxs, Vector(50, 0, 0), 0x0006);
	Mgr()->PreRender();
	// Blobby shadows add 10 to each side of the footprint: 20 + 10 = 30 and 10 + 10 = 20.
	EXPECT_FLOAT_EQ(Mgr()->WorldSizeOf(blob.m_hShadow).x, 30.0f);
	EXPECT_FLOAT_EQ(Mgr()->WorldSizeOf(blob.m_hShadow).y, 20.0f);
	EXPECT_NEAR(Engine(blob).m_Info.m_FalloffOffset, std::sqrt(1400.0f) / 2 + 30, 1e-4);
	// The falloff offset is 18.71 + 30 = 48.71, and the maximum distance is 50 more than that.
	EXPECT_NEAR(Engine(blob).m_Info.m_MaxDist, 98.71f, 0.01f);

	SetRenderToTexture(1);
	// With render to texture on, the manager's own direction counts instead of straight down, so
	// it is set here. The sizes are read without another PreRender, so the change has to reach
	// existing shadows at once.
	Mgr()->SetShadowDirection(Vector(0, 0, -1));
	// Rendered shadows add 4 to each side, and their x runs along the box's short side: 10 + 4 =
	// 14 and 20 + 4 = 24. The falloff offset becomes 18.71 + 15 = 33.71.
	EXPECT_FLOAT_EQ(Mgr()->WorldSizeOf(blob.m_hShadow).x, 14.0f);
	EXPECT_FLOAT_EQ(Mgr()->WorldSizeOf(blob.m_hShadow).y, 24.0f);
	EXPECT_NEAR(Engine(blob).m_Info.m_FalloffOffset, 33.71f, 0.01f);
	EXPECT_EQ(Engine(blob).m_nClipPlanes, 3);

	// An empty box: 10 x 10 blobby, 4 x 4 rendered.
	CTestShadowCaster &point =
		AddCaster(m_ModelInfo.At(m_ModelInfo.studio), Vector(1, 1, 1), Vector(1, 1, 1), Vector(50, 0, 0), 0x0006);
	Mgr()->PreRender();
	EXPECT_FLOAT_EQ(Mgr()->WorldSizeOf(point.m_hShadow).x, 4.0f);
	SetRenderToTexture(0);
	EXPECT_FLOAT_EQ(Mgr()->WorldSizeOf(point.m_hShadow).x, 10.0f);
	EXPECT_FLOAT_EQ(Mgr()->WorldSizeOf(point.m_hShadow).y, 10.0f);
}

TEST_F(ClientShadowMgrTest, BlobbyOriginIsCutToHalfUnits)
{
	// A flat box under (0 0 -1): the local origin is the box's middle, so
	// the shadow's origin is the draw origin cut to multiples of 0.5.
	for (const float x : {10.74f, -10.74f})
	{
		CTestShadowCaster &caster = AddCaster(m_ModelInfo.At(m_ModelInfo.studio), Vector(-1, -1, 0),
			Vector(1, 1, 0), Vector(x, 0, 0));
		Mgr()->PreRender();
		// The world-to-shadow matrix maps the shadow's origin to 0.
		const Matrix4x4 &m = Mgr()->WorldToShadowOf(caster.m_hShadow);
		// The first row lies along world x, so the origin's x plus m[0][3] is 0 and the negated
		// entry is that x.
		EXPECT_FLOAT_EQ(-m[0][3], x > 0 ? 10.5f : -10.5f) << x;
	}
}

TEST_F(ClientShadowMgrTest, SilhouetteBudgetDrawsTheLargestAndShowsTheRestBlobby)
{
	SetRenderToTexture(1);
	// Forty studio casters of growing size in leaf 0, each wanting a small
	// fragment.
	std::vector<CTestShadowCaster *> casters;
	for (int i = 0; i < 40; ++i)
	{
		// Half widths run from 1.0 to 2.95 in creation order, so a caster's index is also its rank
		// by size.
		const float half = 1.0f + 0.05f * static_cast<float>(i);
		casters.push_back(&AddCaster(m_ModelInfo.At(m_ModelInfo.studio), Vector(-half, -half, 0),
			Vector(half, half, 2.0f * half), Vector(50, 0, 0), 0x0006));
	}
	Mgr()->PreRender();
	const unsigned short leaves[] = {0};
	Mgr()->ComputeShadowTextures(nullptr, 1, leaves);

	// The budget is 32, the value TearDown gives r_shadowmaxrendered, which leaves 40 - 32 = 8
	// casters over. This asserts because front() below needs a list that is not empty.
	ASSERT_EQ(m_ModelRender.m_Drawn.size(), 32u);
	for (int i = 0; i < 40; ++i)
	{
		const bool blobby = (Mgr()->FlagsOf(casters[i]->m_hShadow) & SHADOW_FLAGS_USING_LOD_SHADOW) != 0;
		EXPECT_EQ(blobby, i < 8) << "the 8 smallest fall back: " << i;
		EXPECT_EQ(Engine(*casters[i]).m_pMaterial, blobby ? &m_Materials.m_Simple : &m_Materials.m_Render) << i;
	}
	// The largest was drawn first.
	EXPECT_EQ(m_ModelRender.m_Drawn.front(), casters.back());

	// Listed once per engine frame: the same frame draws nothing again.
	Mgr()->ComputeShadowTextures(nullptr, 1, leaves);
	EXPECT_EQ(m_ModelRender.m_Drawn.size(), 32u);
}

TEST_F(ClientShadowMgrTest, ConsoleCommands)
{
	CFakeEngineClient console;
	engine = &console;
	// Run takes no arguments. The words reach the command through the engine global, which is why
	// it points at console here. The first word must name a command, as the cast is unchecked.
	auto run = [&](std::vector<std::string> words) {
		console.m_Args = words;
		static_cast<ConCommand *>(ConVar_FindCommandBase(words[0].c_str()))->Run();
	};
	CSpewCapture spew;
	// Without render to texture the direction asked for is straight down.
	run({"r_shadowdir", "1", "0", "0"});
	run({"r_shadowdir"});
	// 300 does not fit in a byte and wraps to 300 - 256 = 44, the value printed and, divided by
	// 255, the simple material's red.
	run({"r_shadowcolor", "300", "20", "20"});
	run({"r_shadowcolor"});
	run({"r_shadowdist", "80"});
	run({"r_shadowdist"});
	run({"r_shadowcolor", "1", "2"}); // a wrong count changes nothing
	run({"r_shadowcolor"});
	EXPECT_EQ(spew.Text(), "0.00 0.00 -1.00\nShadow color 44 20 20\nShadow distance 80.00\nShadow color 44 20 20\n");
	EXPECT_FLOAT_EQ(m_Materials.m_Simple.m_Colour[0], 44.0f / 255.0f);

	SetRenderToTexture(1);
	// A pitch of 90 degrees points straight down. The comparison needs a tolerance because the
	// cosine of 90 degrees does not come out as exactly 0 in floating point.
	run({"r_shadowangles", "90", "0", "0"});
	const Vector &d = Mgr()->GetShadowDirection();
	EXPECT_NEAR(d.x, 0.0f, 1e-6);
	EXPECT_NEAR(d.z, -1.0f, 1e-6);

	// Switched off and asked in the same frame, before the switch-over at the
	// next PreRender: the setting already counts.
	const size_t before = spew.Text().size();
	run({"r_shadowdir", "1", "0", "0"});
	run({"r_shadowdir"});
	// Set directly, since SetRenderToTexture would also run PreRender and the moment between the
	// two could not be tested.
	Var("r_shadowrendertotexture")->SetIntValue(0);
	run({"r_shadowdir"});
	EXPECT_EQ(spew.Text().substr(before), "1.00 0.00 0.00\n0.00 0.00 -1.00\n");

	Mgr()->SetShadowsDisabled(true);
	EXPECT_EQ(Var("r_shadows_gamecontrol")->GetInt(), 0);
	Mgr()->SetShadowsDisabled(false);
	EXPECT_EQ(Var("r_shadows_gamecontrol")->GetInt(), 1);
	// Unloading the level takes the variable to -1, neither on nor off, so one level's choice does
	// not carry over to the next.
	Mgr()->OnLevelUnloadAfterEntities();
	EXPECT_EQ(Var("r_shadows_gamecontrol")->GetInt(), -1);
}

TEST_F(ClientShadowMgrTest, ShadowModelProxyNeedsEveryVariable)
{
	// A material that has every variable but "$falloffamount".
	class CPartialMaterial final : public IMaterial
	{
	public:
		// The material lives on the stack, so reference counts must not control its lifetime.
		void IncrementReferenceCount() override {}
		void DecrementReferenceCount() override {}
		// The pointer is null even for variables reported as found, so Init has to judge by the
		// flag alone.
		IMaterialVar *FindVar(const char *name, bool *found, bool) override
		{
			m_Asked.push_back(name);
			*found = std::string(name) != "$falloffamount";
			return nullptr;
		}
		std::vector<std::string> m_Asked;
	} material;
	IMaterialProxy *proxy =
		static_cast<IMaterialProxy *>(CreateInterface("ShadowModel" IMATERIALPROXY_INTERFACE_SUFFIX, nullptr));
	ASSERT_NE(proxy, nullptr);
	EXPECT_FALSE(proxy->Init(&material, nullptr));
	EXPECT_EQ(material.m_Asked.size(), 7u);
	// The proxy came from the factory and is handed back through Release even though Init failed.
	proxy->Release();
}
} // namespace
