// The texture, water, world and logo material proxies: scroll offsets and
// texture matrices, the cheap-water range, the world's bounds and the
// player logo's lookup, cache and references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/iviewrender.h"
#include "client/view/textureproxies.h"
#include "client/world/clientworld.h"
#include "client/world/worldentities.h"
#include "engine/imaterialsystem.h"
#include "fakeengineclient.h"
#include "materialproxytest.h"
#include "testglobals.h"
#include "tier1/appsystems.h"

namespace
{
// Row by row, with the translation in elements 3 and 7, the layout that Apply and the expected
// matrices below rely on.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Where a texture matrix takes the point (x, y).
std::pair<float, float> Apply(const std::vector<float> &m, float x, float y)
{
	// Multiplies the first two rows by (x, y, 0, 1); the third column is left out because z is
	// taken as 0.
	return {m[0] * x + m[1] * y + m[3], m[4] * x + m[5] * y + m[7]};
}

TEST(TextureScrollOffsets, WrapIntoZeroToOne)
{
	const struct
	{
		// The distance is time times rate, split along the angle, and only its fraction is kept:
		// 2.25 at 0 degrees gives s = 0.25, while at 180 degrees -2.25 gives 1 - 0.25 = 0.75.
		float time, rate, angle;
		float s, t;
	} cases[] = {
		{2.25f, 1.0f, 0.0f, 0.25f, 0.0f},
		{2.25f, 1.0f, 180.0f, 0.75f, 0.0f}, // -2.25 counts back from 1
		{2.25f, 1.0f, 90.0f, 0.0f, 0.25f},
		{2.25f, 1.0f, 270.0f, 0.0f, 0.75f},
		{2.0f, 1.0f, 180.0f, 0.0f, 0.0f}, // exactly a negative integer: 0
		{1.0f, 0.5f, 0.0f, 0.5f, 0.0f},
		{0.0f, 1.0f, 45.0f, 0.0f, 0.0f},
	};
	for (const auto &c : cases)
	{
		// Both start outside the valid range, so an output that is never written fails the checks.
		float s = -1.0f, t = -1.0f;
		TextureScrollOffsets(c.time, c.rate, c.angle, s, t);
		EXPECT_NEAR(s, c.s, 1e-5f) << c.time << " s at " << c.angle;
		EXPECT_NEAR(t, c.t, 1e-5f) << c.time << " s at " << c.angle;
		// The upper end is excluded: an offset of exactly 1 must come out as 0. The tolerance
		// above would not notice a value just below 0 or at 1, so the range is checked separately.
		EXPECT_TRUE(s >= 0.0f && s < 1.0f && t >= 0.0f && t < 1.0f);
	}
}

class TextureProxyTest : public MaterialProxyTest
{
protected:
	// The clock stands at 2.25, the time used in the offset table, so a scroll at rate 1 must give
	// 0.25 or, turned by 180 degrees, 0.75.
	TextureProxyTest() : m_Globals(gpGlobals, 2.25f, 0, 4) {}
	CScopedTestGlobals m_Globals;
};

TEST_F(TextureProxyTest, TextureScrollWritesAVectorOrAMatrix)
{
	// The nines are no possible result, so the check on the third component shows that the proxy
	// writes it as 0 as well.
	Var("$offset")->SetVecValue(9, 9, 9);
	Var("$transform")->SetMatrixValue(kIdentity);
	IMaterialProxy *vector = Start("TextureScroll", {{"textureScrollVar", "$offset"}, {"textureScrollAngle", "180"}});
	// Neither rate nor angle is given here; the expected shift of 0.25 along s means that they
	// default to 1 and 0.
	IMaterialProxy *matrix = Start("TextureScroll", {{"textureScrollVar", "$transform"}, {"textureScale", "2"}});
	ASSERT_NE(vector, nullptr);
	ASSERT_NE(matrix, nullptr);
	vector->OnBind(nullptr);
	const std::vector<float> offset = VecOf("$offset");
	ASSERT_EQ(offset.size(), 3u);
	EXPECT_NEAR(offset[0], 0.75f, 1e-5f);
	EXPECT_NEAR(offset[1], 0.0f, 1e-5f);
	EXPECT_EQ(offset[2], 0.0f);
	matrix->OnBind(nullptr);
	// The scale of 2 stands on the diagonal while the shift stays 0.25: the offset is added after
	// scaling and is not multiplied by it.
	EXPECT_EQ(MatrixOf("$transform"), (std::vector<float>{2, 0, 0, 0.25f, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

	EXPECT_EQ(Start("TextureScroll", {{"textureScrollVar", "$missing"}}), nullptr);
}

TEST_F(TextureProxyTest, TextureTransformActsAboutTheCentreThenTranslates)
{
	Var("$rot")->SetFloatValue(90.0f);
	Var("$scale")->SetVecValue(2, 4, 0);
	Var("$shift")->SetVecValue(0.25f, 0.5f, 0);
	Var("$centre")->SetVecValue(0, 0, 0);
	// $m1 has not been created yet, so this start must fail; the same keys succeed once the
	// variable exists.
	IMaterialProxy *rotate = Start("TextureTransform", {{"resultVar", "$m1"}, {"rotateVar", "$rot"}});
	ASSERT_EQ(rotate, nullptr) << "the result variable must exist";
	Var("$m1")->SetMatrixValue(kIdentity);
	Var("$m2")->SetMatrixValue(kIdentity);
	rotate = Start("TextureTransform", {{"resultVar", "$m1"}, {"rotateVar", "$rot"}});
	// This one names a centre at the origin, which replaces the (0.5, 0.5) that the rotation above
	// falls back on.
	IMaterialProxy *all = Start("TextureTransform",
		{{"resultVar", "$m2"}, {"centerVar", "$centre"}, {"scaleVar", "$scale"}, {"translateVar", "$shift"}});
	ASSERT_NE(rotate, nullptr);
	ASSERT_NE(all, nullptr);
	rotate->OnBind(nullptr);
	// Relative to the centre (1, 0.5) is (0.5, 0); turned by 90 degrees it is (0, 0.5), and adding
	// the centre again gives (0.5, 1).
	const auto [x, y] = Apply(MatrixOf("$m1"), 1.0f, 0.5f);
	EXPECT_NEAR(x, 0.5f, 1e-6f) << "90 degrees about (0.5, 0.5)";
	EXPECT_NEAR(y, 1.0f, 1e-6f);
	all->OnBind(nullptr);
	// Scaling comes first: 1 * 2 + 0.25 = 2.25 and 1 * 4 + 0.5 = 4.5. Moving first would give 1.25
	// * 2 = 2.5 instead.
	const auto [u, v] = Apply(MatrixOf("$m2"), 1.0f, 1.0f);
	EXPECT_FLOAT_EQ(u, 2.25f) << "scaled about the origin, then moved";
	EXPECT_FLOAT_EQ(v, 4.5f);
}

TEST_F(TextureProxyTest, MatrixRotateTurnsAboutItsAxisOrZ)
{
	Var("$r")->SetMatrixValue(kIdentity);
	Var("$zero")->SetVecValue(0, 0, 0);
	// The axis has length 3 on purpose: if it were used without being normalised, the turned point
	// would not come out with length 1.
	Var("$x")->SetVecValue(3, 0, 0);
	const struct
	{
		const char *axis;
		float in[3], out[3];
	} cases[] = {
		{"", {1, 0, 0}, {0, 1, 0}},
		{"$zero", {1, 0, 0}, {0, 1, 0}}, // a zero axis: z
		{"$x", {0, 1, 0}, {0, 0, 1}},    // normalised
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.axis);
		IMaterialProxy *proxy = Start("MatrixRotate", {{"resultVar", "$r"}, {"angle", "90"}, {"axisVar", c.axis}});
		ASSERT_NE(proxy, nullptr);
		proxy->OnBind(nullptr);
		const std::vector<float> m = MatrixOf("$r");
		for (int row = 0; row < 3; ++row)
		{
			// Each result component is one row of the upper 3 by 3 part times the input; the
			// translation column plays no part in a pure rotation.
			const float value = m[row * 4] * c.in[0] + m[row * 4 + 1] * c.in[1] + m[row * 4 + 2] * c.in[2];
			EXPECT_NEAR(value, c.out[row], 1e-6f) << row;
		}
		EXPECT_EQ(m[15], 1.0f);
	}
}

TEST_F(TextureProxyTest, WaterLODTakesTheViewsCheapWaterRange)
{
	// Both distances start at -1, so the 300 and 900 read at the end must have come from the bind.
	Var("$cheapwaterstartdistance")->SetFloatValue(-1);
	EXPECT_EQ(Start("WaterLOD"), nullptr) << "both distances are required";
	Var("$cheapwaterenddistance")->SetFloatValue(-1);
	IMaterialProxy *proxy = Start("WaterLOD");
	ASSERT_NE(proxy, nullptr);
	float start = 0, end = 0;
	// The view renderer is shared with other tests, so its present range is read here and put back
	// at the end.
	TheViewRender->GetCheapWaterDistances(start, end);
	TheViewRender->SetCheapWaterStartDistance(300.0f);
	TheViewRender->SetCheapWaterEndDistance(900.0f);
	proxy->OnBind(nullptr);
	// The variables were created with lower-case names and are read here in capitals, so the
	// lookup has to ignore case.
	EXPECT_EQ(FloatOf("$CHEAPWATERSTARTDISTANCE"), 300.0f);
	EXPECT_EQ(FloatOf("$CHEAPWATERENDDISTANCE"), 900.0f);
	TheViewRender->SetCheapWaterStartDistance(start);
	TheViewRender->SetCheapWaterEndDistance(end);
}

TEST_F(TextureProxyTest, WorldDimsFollowsTheClientWorldOnceThereIsOne)
{
	IMaterialProxy *proxy = Start("WorldDims");
	ASSERT_NE(proxy, nullptr);
	proxy->OnBind(nullptr);
	// The proxy starts without either variable being present, and the bind without a world must
	// not create them. After the second bind both exist with the world's bounds.
	EXPECT_EQ(m_Material.FindDefinedVar("$world_mins"), nullptr) << "no world yet: nothing written";
	CreateClientWorldEntity();
	GetClientWorldEntity()->m_WorldMins = Vector(-100, -200, -300);
	GetClientWorldEntity()->m_WorldMaxs = Vector(100, 200, 300);
	proxy->OnBind(nullptr);
	EXPECT_EQ(VecOf("$world_mins"), (std::vector<float>{-100, -200, -300}));
	EXPECT_EQ(VecOf("$world_maxs"), (std::vector<float>{100, 200, 300}));
	// The world entity is global; left in place, it would give later tests a world where they
	// expect none.
	DestroyClientWorldEntity();
}

// Textures by name, each lookup recorded.
class CLogoTextures final : public IMaterialSystem
{
public:
	// Only FindTexture does any work; the other members are pure overrides that return null so
	// that the class can be created.
	IMaterial *FindMaterial(const char *, const char *, bool, const char *) override { return nullptr; }
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *name, const char *group, bool) override
	{
		// Recorded before the search, so names that are not found are counted too. The cache test
		// depends on that.
		m_Lookups.push_back(std::string(group) + ":" + name);
		auto found = m_Textures.find(name);
		return found == m_Textures.end() ? nullptr : found->second;
	}
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }

	std::map<std::string, ITexture *> m_Textures;
	std::vector<std::string> m_Lookups;
};

class PlayerLogoTest : public TextureProxyTest
{
protected:
	// The material system and the engine are replaced before a test starts its proxy, since the
	// default decal is looked up during the start.
	PlayerLogoTest()
	{
		m_pSavedMaterials = g_pActiveMaterialSystem;
		g_pActiveMaterialSystem = &m_Textures;
		m_pSavedEngine = engine;
		engine = &m_Engine;
		m_pBlood = Texture(1, "decals/YBlood1");
		m_Textures.m_Textures["decals/YBlood1"] = m_pBlood;
		m_pLogo = Texture(1, "temp/0d0c0b0a");
		m_Textures.m_Textures["temp/0d0c0b0a"] = m_pLogo;
		// This texture is not in the lookup table, so seeing it on the material proves that a bind
		// changed nothing.
		m_pBefore = Texture(1, "before");
		Var("$basetexture")->SetTextureValue(m_pBefore);
	}
	~PlayerLogoTest() override
	{
		g_pActiveMaterialSystem = m_pSavedMaterials;
		engine = m_pSavedEngine;
	}
	void AddPlayer(int index, const unsigned char (&bytes)[4])
	{
		EnginePlayerInfo info{};
		// The bytes are copied as they stand into the first checksum. Assigning an integer instead
		// would make their order depend on the machine.
		memcpy(&info.m_CustomFiles[0], bytes, 4);
		m_Engine.m_Players.emplace_back(index, info);
	}
	ITexture *Shown() { return m_Material.FindDefinedVar("$basetexture")->GetTextureValue(); }
	// The proxy takes the player's index itself as the bind argument. The pointer only carries the
	// number and must never be followed.
	static void *Player(intptr_t index) { return reinterpret_cast<void *>(index); }

	CLogoTextures m_Textures;
	IMaterialSystem *m_pSavedMaterials = nullptr;
	CFakeEngineClient m_Engine;
	IEngineClient *m_pSavedEngine = nullptr;
	CFramesTexture *m_pBlood = nullptr;
	CFramesTexture *m_pLogo = nullptr;
	CFramesTexture *m_pBefore = nullptr;
};

TEST_F(PlayerLogoTest, TheLogoIsNamedByTheChecksumsBytesInMemoryOrder)
{
	AddPlayer(1, {0x0D, 0x0C, 0x0B, 0x0A});
	AddPlayer(2, {0x01, 0x02, 0x03, 0x04}); // no such texture
	AddPlayer(3, {0, 0, 0, 0});             // no logo
	IMaterialProxy *proxy = Start("PlayerLogo");
	ASSERT_NE(proxy, nullptr);

	// Five is beyond the 4 clients set up by the fixture, and player 3 has a zero checksum. The
	// last value becomes 1 when cut to 32 bits, so it catches a range check made after narrowing
	// the index.
	for (intptr_t outside : {intptr_t(0), intptr_t(-1), intptr_t(5), intptr_t(3), (intptr_t(1) << 32) | 1})
		proxy->OnBind(Player(outside));
	EXPECT_EQ(Shown(), m_pBefore) << "index 0, past the maximum clients or without a logo: no change";

	// Drops the lookups made so far, such as the one for the default decal, so that only those
	// caused by the binds below are compared.
	m_Textures.m_Lookups.clear();
	proxy->OnBind(Player(1));
	EXPECT_EQ(Shown(), m_pLogo);
	// The first byte in memory gives the first two digits: 0D, 0C, 0B, 0A become "0d0c0b0a", in
	// lower case and with leading zeros.
	EXPECT_EQ(m_Textures.m_Lookups, (std::vector<std::string>{"Decal textures:temp/0d0c0b0a"}));
	proxy->OnBind(Player(2));
	EXPECT_EQ(Shown(), m_pBlood) << "a player without the texture shows the default decal";
	proxy->OnBind(Player(1));
	proxy->OnBind(Player(2));
	// Four binds, two lookups: the failed search for player 2 is remembered as well and not
	// repeated.
	EXPECT_EQ(m_Textures.m_Lookups.size(), 2u) << "each checksum is looked up once";
}

TEST_F(PlayerLogoTest, ReleasingDropsEveryReferenceAndTheCacheStaysBounded)
{
	// Created and initialised by hand, because this test releases the proxy itself and then counts
	// what is left.
	IMaterialProxy *proxy = NewProxy("PlayerLogo");
	KeyValues *keys = new KeyValues("PlayerLogo");
	ASSERT_TRUE(proxy->Init(&m_Material, keys));
	AddPlayer(1, {0x0D, 0x0C, 0x0B, 0x0A});
	proxy->OnBind(Player(1));
	// This single reference is the proxy's own hold on the default decal; the material's variable
	// shows the player's logo at this point.
	EXPECT_EQ(m_pBlood->m_nReferences, 1);
	EXPECT_EQ(m_pLogo->m_nReferences, 2) << "the cache's and the variable's";

	// Many distinct logos, none of them found: the cache never passes its bound.
	auto *logo = static_cast<CPlayerLogoProxy *>(proxy);
	// Starts at 1 because a zero checksum means no logo and would never reach the cache. The loop
	// goes 44 past the bound, so the cache has to make room on the way.
	for (uint32 checksum = 1; checksum <= CPlayerLogoProxy::kMaxCachedLogos + 44; ++checksum)
	{
		m_Engine.m_Players[0].second.m_CustomFiles[0] = checksum;
		proxy->OnBind(Player(1));
		// Checked after every bind, since a cache that grew past its bound and was emptied later
		// would look right at the end.
		ASSERT_LE(logo->CachedLogoCount(), CPlayerLogoProxy::kMaxCachedLogos);
	}
	EXPECT_EQ(m_pLogo->m_nReferences, 0) << "emptied with the cache; the variable shows the default now";

	proxy->Release();
	keys->Destroy();
	// Releasing gives up the proxy's own hold, but the material goes on showing the default decal
	// and keeps its reference.
	EXPECT_EQ(m_pBlood->m_nReferences, 1) << "only the variable's is left";
}

TEST_F(PlayerLogoTest, WithoutAUsableDefaultDecalItDoesNotStart)
{
	// First the texture is found but marked as an error, then it is not found at all. Both must
	// stop the start, and neither may leave a reference behind.
	m_pBlood->m_bError = true;
	EXPECT_EQ(Start("PlayerLogo"), nullptr);
	m_Textures.m_Textures.erase("decals/YBlood1");
	EXPECT_EQ(Start("PlayerLogo"), nullptr);
	EXPECT_EQ(m_pBlood->m_nReferences, 0);
}
} // namespace
