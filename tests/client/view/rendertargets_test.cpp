// The render-target accessors: each target is looked up by name once and
// held; the release routine drops all but the small HDR and teeny targets,
// which the next use looks up again; the routine is handed over once.
#include "client/view/rendertargets.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/imaterialsystem.h"
#include "engine/itexture.h"
#include "tier1/appsystems.h"

namespace
{
// Counts references without deleting itself at zero; the fake material system's map owns it, so a
// test can still read the count after a release.
class CCountedTexture final : public ITexture
{
public:
	explicit CCountedTexture(std::string name) : m_Name(std::move(name)) {}
	void IncrementReferenceCount() override { ++m_nReferences; }
	void DecrementReferenceCount() override { --m_nReferences; }
	const char *GetName() const override { return m_Name.c_str(); }
	std::string m_Name;
	int m_nReferences = 0;
};

// Answers every name it was given a texture for and counts the lookups.
class CLookupMaterials final : public IMaterialSystem
{
public:
	IMaterial *FindMaterial(const char *, const char *, bool, const char *) override { return nullptr; }
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	// Each call is logged as name@group, with "!" added when complain is set, for example
	// "_rt_Camera@RenderTargets!". Logging comes before the search, so failed lookups are counted
	// as well.
	ITexture *FindTexture(const char *name, const char *group, bool complain) override
	{
		m_Lookups.push_back(std::string(name) + "@" + group + (complain ? "!" : ""));
		auto found = m_Textures.find(name);
		return found == m_Textures.end() ? nullptr : found->second.get();
	}
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }
	// Stored so that a test can count the handovers and call the routine by hand.
	void AddReleaseFunc(MaterialBufferReleaseFunc_t func) override { m_ReleaseFuncs.push_back(func); }

	// The map owns the texture and the returned pointer stays good while other names are added.
	// Adding the same name again destroys the earlier texture.
	CCountedTexture *Add(const char *name)
	{
		m_Textures[name] = std::make_unique<CCountedTexture>(name);
		return m_Textures[name].get();
	}
	std::map<std::string, std::unique_ptr<CCountedTexture>> m_Textures;
	std::vector<std::string> m_Lookups;
	std::vector<MaterialBufferReleaseFunc_t> m_ReleaseFuncs;
};

class RenderTargetsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_pSaved = g_pActiveMaterialSystem;
		g_pActiveMaterialSystem = &m_Materials;
	}
	// The accessors hold their targets beyond a single test, so the references go back while
	// m_Materials and its textures still exist. Without this the next test could be answered with
	// a pointer to a destroyed texture.
	void TearDown() override
	{
		ReleaseAllRenderTargets();
		g_pActiveMaterialSystem = m_pSaved;
	}
	CLookupMaterials m_Materials;
	IMaterialSystem *m_pSaved = nullptr;
};
} // namespace

TEST_F(RenderTargetsTest, EachTargetIsLookedUpOnceByItsNameAndHeld)
{
	struct Case
	{
		// A plain function pointer: the accessors without arguments fit directly, and those taking
		// an index are wrapped in lambdas that capture nothing.
		ITexture *(*accessor)();
		const char *name;
	};
	const Case cases[] = {
		{GetPowerOfTwoFrameBufferTexture, "_rt_PowerOfTwoFB"},
		{GetCameraRenderTarget, "_rt_Camera"},
		{[] { return GetFullFrameTexture(0); }, "_rt_FullFrameFB"},
		{[] { return GetFullFrameTexture(2); }, "_rt_FullFrameFB2"},
		{GetWaterReflectionTarget, "_rt_WaterReflection"},
		{GetWaterRefractionTarget, "_rt_WaterRefraction"},
		{GetSmallHdrTarget0, "_rt_SmallHDR0"},
		{GetSmallHdrTarget1, "_rt_SmallHDR1"},
		{GetSmallFrameTarget0, "_rt_SmallFB0"},
		{GetSmallFrameTarget1, "_rt_SmallFB1"},
		{[] { return GetTeenyTarget(1); }, "_rt_TeenyFB1"},
	};
	for (const Case &c : cases)
	{
		CCountedTexture *texture = m_Materials.Add(c.name);
		// Emptied for each case, so after two accessor calls the log must hold exactly one entry,
		// and the reference count must be 1 rather than 2.
		m_Materials.m_Lookups.clear();
		EXPECT_EQ(c.accessor(), texture) << c.name;
		EXPECT_EQ(c.accessor(), texture) << c.name;
		EXPECT_EQ(m_Materials.m_Lookups, std::vector<std::string>{std::string(c.name) + "@RenderTargets!"});
		EXPECT_EQ(texture->m_nReferences, 1) << c.name;
	}
}

TEST_F(RenderTargetsTest, IndicesOutsideTheFamiliesAnswerNullWithoutALookup)
{
	// Textures exist under the names that indices 4 and 3 would form, so a null answer must come
	// from the range check and not from a failed lookup.
	m_Materials.Add("_rt_FullFrameFB4");
	m_Materials.Add("_rt_TeenyFB3");
	EXPECT_EQ(GetFullFrameTexture(4), nullptr);
	EXPECT_EQ(GetFullFrameTexture(-1), nullptr);
	EXPECT_EQ(GetTeenyTarget(3), nullptr);
	EXPECT_EQ(GetTeenyTarget(-1), nullptr);
	EXPECT_TRUE(m_Materials.m_Lookups.empty());
}

TEST_F(RenderTargetsTest, ReleaseDropsTheFrameCopiesButKeepsTheSmallHdrTargets)
{
	CCountedTexture *frame = m_Materials.Add("_rt_FullFrameFB");
	CCountedTexture *hdr = m_Materials.Add("_rt_SmallHDR0");
	CCountedTexture *teeny = m_Materials.Add("_rt_TeenyFB0");
	GetFullFrameTexture(0);
	GetSmallHdrTarget0();
	GetTeenyTarget(0);
	// Three targets were taken but one routine was handed over. This is an ASSERT because element
	// 0 is called below.
	ASSERT_EQ(m_Materials.m_ReleaseFuncs.size(), 1u);

	m_Materials.m_Lookups.clear();
	m_Materials.m_ReleaseFuncs[0]();
	EXPECT_EQ(frame->m_nReferences, 0);
	EXPECT_EQ(hdr->m_nReferences, 1);
	EXPECT_EQ(teeny->m_nReferences, 1);

	EXPECT_EQ(GetFullFrameTexture(0), frame);
	EXPECT_EQ(GetSmallHdrTarget0(), hdr);
	EXPECT_EQ(GetTeenyTarget(0), teeny);
	// Three accessors ran after the release but only the frame copy was looked up; the other two
	// answered from the pointers they still held.
	EXPECT_EQ(m_Materials.m_Lookups, std::vector<std::string>{"_rt_FullFrameFB@RenderTargets!"});
	EXPECT_EQ(m_Materials.m_ReleaseFuncs.size(), 1u);
}

TEST_F(RenderTargetsTest, AMissingTargetIsLookedUpAgainAndTheReleaseIsHandedOverOnce)
{
	EXPECT_EQ(GetCameraRenderTarget(), nullptr);
	EXPECT_TRUE(m_Materials.m_ReleaseFuncs.empty()) << "nothing found, nothing to release";
	CCountedTexture *camera = m_Materials.Add("_rt_Camera");
	EXPECT_EQ(GetCameraRenderTarget(), camera);
	GetWaterReflectionTarget();
	GetSmallFrameTarget1();
	// The camera counts twice, since its first null answer was not remembered, and the reflection
	// and small frame targets once each: 2 + 1 + 1 = 4. Those last two find nothing and hand over
	// no second routine.
	EXPECT_EQ(m_Materials.m_Lookups.size(), 4u);
	EXPECT_EQ(m_Materials.m_ReleaseFuncs.size(), 1u);
}

TEST_F(RenderTargetsTest, TheLibrarysUnloadDropsEveryReference)
{
	CCountedTexture *hdr = m_Materials.Add("_rt_SmallHDR1");
	CCountedTexture *frame = m_Materials.Add("_rt_FullFrameFB3");
	GetSmallHdrTarget1();
	GetFullFrameTexture(3);
	// Unlike the routine given to the material system, this also drops the small HDR target.
	ReleaseAllRenderTargets();
	EXPECT_EQ(hdr->m_nReferences, 0);
	EXPECT_EQ(frame->m_nReferences, 0);
	// A material system connected afterwards gets the release routine again.
	GetSmallHdrTarget1();
	// The same fake plays the later material system, so its list grows from one routine to two.
	EXPECT_EQ(m_Materials.m_ReleaseFuncs.size(), 2u);
}
