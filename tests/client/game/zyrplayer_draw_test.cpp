// The game player's looks: camouflage through the refraction material, the
// thermal and motion looks of the local player's vision, the cloaked muzzle
// flash's light, the shadow rule and the "PlayerTO" proxy.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../animation/animationfixture.h"
#include "client/game/thermopticmaterial.h"
#include "client/game/zyrplayer.h"
#include "client/game/zyrplayerproxy.h"
#include "client/view/clientleafsystem.h"
#include "engine/iefx.h"
#include "engine/imaterial.h"
#include "engine/imaterialvar.h"
#include "postprocesshost.h"
#include "recordingmodelrender.h"
#include "spewcapture.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"

namespace
{
// Dynamic lights by key.
class CLightRecorder final : public IVEfx
{
public:
	// The slot is cleared on each call, so a second light under the same key replaces the first.
	// The caller fills in the fields after this returns; std::map never moves its nodes, so the
	// pointer stays good while other keys are added.
	DynamicLight *AllocateDynamicLight(int key) override
	{
		DynamicLight &light = m_Lights[key];
		light = DynamicLight{};
		light.m_nKey = key;
		return &light;
	}
	void ShootBrushDecal(int, int, const EngineModel *, const Vector &, const QAngle &, const Vector &,
		const Vector &, int) override
	{
	}
	std::map<int, DynamicLight> m_Lights;
};

// Key and value pairs, ended by a null pointer. Under 90 the tests expect refraction and the
// vision looks, under 81 a hidden cloaked player and plain draws.
const char *const kShaders20[] = {"host_mat_dxlevel", "90", nullptr};
const char *const kShaders14[] = {"host_mat_dxlevel", "81", nullptr};

class ZYRPlayerDrawTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pLocal = Make<C_ZYRPlayer>("models/player.mdl");
		m_pOther = Make<C_ZYRPlayer>("models/player.mdl");
		// Different teams keep m_bDrawnAsTeammate false by default; the test of the missing look
		// moves the other player to team 2 to see it turn true.
		m_pLocal->m_iTeamNum = 2;
		m_pOther->m_iTeamNum = 3;
		// Yaw 90 looks along +y, which is the (0, 1, 0) the tests expect in the first three parts
		// of $eyevec.
		m_pLocal->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
		m_pOther->SetAbsoluteOrigin(Vector(100.0f, 0.0f, 0.0f));
		C_BaseEntity::SetLocalPlayerEntity(m_pLocal);
		m_pSavedEffects = effects;
		effects = &m_Lights;
		m_Render.emplace();
	}
	void TearDown() override
	{
		// Undone in the reverse order of SetUp: the recorder goes while the base fixture still
		// stands, and both globals are put back before the players and m_Lights they pointed to
		// are gone.
		m_Render.reset();
		effects = m_pSavedEffects;
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		ClientAnimationTest::TearDown();
	}
	// The vision looks' materials, with an eye vector.
	void AddLooks(CPostProcessHost &host)
	{
		for (const char *name : {"dev/thermal", "dev/motion"})
			host.Materials().MaterialFromText(
				name, "Other textures", "\"zyrkaven_thermalvision_modelshader\" { \"$eyevec\" \"[0 0 0 0]\" }", "test");
	}
	// Gives $eyevec as the latest draw left it: the view direction in the first three parts, the
	// look's strength in the fourth. The material is shared, so read it before another draw writes
	// it again. It needs a living host with AddLooks done.
	static std::vector<float> EyeOf(const char *name)
	{
		IMaterial *material = g_pActiveMaterialSystem->FindMaterial(name, "Other textures", false, nullptr);
		bool found = false;
		std::vector<float> eye(4);
		material->FindVar("$eyevec", &found)->GetVecValue(eye.data(), 4);
		return eye;
	}

	C_ZYRPlayer *m_pLocal = nullptr;
	C_ZYRPlayer *m_pOther = nullptr;
	CLightRecorder m_Lights;
	IVEfx *m_pSavedEffects = nullptr;
	// Made after the fixture's renderer is installed.
	std::optional<CRecordingModelRender> m_Render;
};

TEST_F(ZYRPlayerDrawTest, ThermalVisionShowsACloakedEnemyPlainAndOthersWithTheHeatLook)
{
	CPostProcessHost host(nullptr, kShaders20);
	AddLooks(host);
	m_pLocal->m_iVision = 3;
	m_pOther->m_iThermoptic = 1;
	// An empty name in Materials() stands for a draw with no forced material. The cloaked player
	// is still drawn under thermal vision, neither refracted nor heated, so its entry is empty and
	// the uncloaked one's is dev/thermal.
	EXPECT_EQ(m_pOther->DrawModelNow(1), 1);
	m_pOther->m_iThermoptic = 0;
	m_pOther->DrawModelNow(1);
	EXPECT_EQ(m_Render->Materials(), (std::vector<std::string>{"", "dev/thermal"}));
	// The local player looks along +y; the heat is 3.
	const std::vector<float> eye = EyeOf("dev/thermal");
	EXPECT_NEAR(eye[0], 0.0f, 1e-6f);
	EXPECT_NEAR(eye[1], 1.0f, 1e-6f);
	EXPECT_EQ(eye[3], 3.0f);
	EXPECT_FALSE(m_pOther->m_bDrawnAsTeammate);
}

TEST_F(ZYRPlayerDrawTest, MotionVisionDrawsAMovingCloakedPlayerTwiceAtMostStrengthFour)
{
	CPostProcessHost host(nullptr, kShaders20);
	AddLooks(host);
	m_pLocal->m_iVision = 4;
	m_pOther->m_iThermoptic = 1;
	m_pOther->m_flThermopticDistortion = 0.5f;
	// The slower case below gives 0.8 at 60 units a second, or 1 for each 75. At that rate 450
	// would give 6, so the 4 read back shows the upper limit at work.
	m_pOther->SetAbsoluteVelocity(Vector(450.0f, 0.0f, 0.0f));
	m_pOther->DrawModelNow(1);
	EXPECT_EQ(m_Render->Materials(), (std::vector<std::string>{"thermoptic", "dev/motion"}));
	EXPECT_EQ(EyeOf("dev/motion")[3], 4.0f);
	IMaterial *thermoptic = ThermopticMaterial();
	ASSERT_NE(thermoptic, nullptr);
	bool found = false;
	EXPECT_FLOAT_EQ(thermoptic->FindVar("$refractamount", &found)->GetFloatValue(), 0.135f);
	// 60 units a second: strength 0.8.
	m_pOther->m_iThermoptic = 0;
	m_pOther->SetAbsoluteVelocity(Vector(0.0f, 60.0f, 0.0f));
	m_pOther->DrawModelNow(1);
	EXPECT_FLOAT_EQ(EyeOf("dev/motion")[3], 0.8f);
	// The look's material must not stay forced after the draw, or the next model would be drawn
	// with it too.
	EXPECT_EQ(m_Render->m_pForced, nullptr);
}

TEST_F(ZYRPlayerDrawTest, MotionVisionDrawsEveryAnimatedModelAgainWithItsLookUnlessTheDrawSkipsIt)
{
	CPostProcessHost host(nullptr, kShaders20);
	AddLooks(host);
	C_BaseAnimating *prop = Make<C_BaseAnimating>("models/player.mdl");
	m_pLocal->m_iVision = 4;
	EXPECT_EQ(prop->DrawModelNow(1), 1);
	EXPECT_EQ(m_Render->Materials(), (std::vector<std::string>{"", "dev/motion"}));
	EXPECT_EQ(m_Render->m_pForced, nullptr);
	// Along the local player's view (+y); a still model shows with weight 0.
	const std::vector<float> eye = EyeOf("dev/motion");
	EXPECT_NEAR(eye[1], 1.0f, 1e-6f);
	// Zero speed lowers only the strength: the second draw still takes place, as the two entries
	// above show.
	EXPECT_EQ(eye[3], 0.0f);

	m_Render->m_Draws.clear();
	// Two draws, each of which must add just one plain entry: the 0x1000 flag holds back the
	// motion pass, and thermal vision leaves a model that is no player alone. The record is
	// cleared first so that the earlier pair does not count.
	prop->DrawModelNow(1 | 0x1000);
	m_pLocal->m_iVision = 3;
	prop->DrawModelNow(1);
	EXPECT_EQ(m_Render->Materials(), (std::vector<std::string>{"", ""}));
}

TEST_F(ZYRPlayerDrawTest, WithoutTheMotionLookAModelKeepsItsPlainDraw)
{
	// AddLooks is left out on purpose, so dev/motion cannot be found when the second pass asks for
	// it.
	CPostProcessHost host(nullptr, kShaders20);
	C_BaseAnimating *prop = Make<C_BaseAnimating>("models/player.mdl");
	m_pLocal->m_iVision = 4;
	CSpewCapture spew;
	EXPECT_EQ(prop->DrawModelNow(1), 1);
	EXPECT_EQ(m_Render->Materials(), (std::vector<std::string>{""}));
	EXPECT_NE(spew.Text().find("Fuck me...\n"), std::string::npos);
	// A missing look must not count as a failed model draw: the call still returns 1 and the
	// model's own error stays out of the output.
	EXPECT_EQ(spew.Text().find("Can't draw studio model"), std::string::npos);
}

TEST_F(ZYRPlayerDrawTest, ACloakedPlayersMuzzleFlashSkipsOneDrawAndLeavesABlueLight)
{
	CPostProcessHost host(nullptr, kShaders20);
	m_pOther->m_iThermoptic = 1;
	m_pOther->m_bMuzzleFlashLightPending = true;
	// The pending flash is used up by this call, which makes the light in place of the model and
	// returns 0 for nothing drawn.
	EXPECT_EQ(m_pOther->DrawModelNow(1), 0);
	EXPECT_TRUE(m_Render->m_Draws.empty());
	EXPECT_FALSE(m_pOther->m_bMuzzleFlashLightPending);
	// The offset keeps this light apart from one keyed by the bare entity index; entity 2 would
	// use 0x10000002.
	const int key = m_pOther->EntityIndex() + 0x10000000;
	// Checked before the lookup below, because operator[] would quietly add an empty light for a
	// missing key.
	ASSERT_EQ(m_Lights.m_Lights.count(key), 1u);
	const DynamicLight &light = m_Lights.m_Lights[key];
	EXPECT_EQ(light.m_vecOrigin, m_pOther->GetAbsoluteOrigin());
	EXPECT_EQ(light.m_flRadius, 96.0f);
	// At 192 units a second the radius of 96 would take half a second to vanish, but the light
	// dies after 0.1 s, when it has shrunk by 19.2 to 76.8.
	EXPECT_EQ(light.m_flDecay, 192.0f);
	EXPECT_EQ((std::vector<int>{light.m_Red, light.m_Green, light.m_Blue, light.m_Exponent}),
		(std::vector<int>{64, 64, 255, 10}));
	EXPECT_FLOAT_EQ(light.m_flDie, Now() + 0.1f);
	// The next draw refracts.
	m_pOther->DrawModelNow(1);
	EXPECT_EQ(m_Render->Materials(), std::vector<std::string>{"thermoptic"});
}

TEST_F(ZYRPlayerDrawTest, OlderHardwareHidesTheCloakedAndDrawsTheLooksPlainly)
{
	CPostProcessHost host(nullptr, kShaders14);
	AddLooks(host);
	m_pOther->m_iThermoptic = 1;
	// Without refraction a cloaked player is left out altogether and the call returns 0. Uncloaked
	// under thermal vision it is drawn, but without dev/thermal, although AddLooks has made that
	// material available.
	EXPECT_EQ(m_pOther->DrawModelNow(1), 0);
	m_pOther->m_iThermoptic = 0;
	m_pLocal->m_iVision = 3;
	EXPECT_EQ(m_pOther->DrawModelNow(1), 1);
	EXPECT_EQ(m_Render->Materials(), std::vector<std::string>{""});
}

TEST_F(ZYRPlayerDrawTest, AMissingLookIsReportedAndThePlayerDrawnPlainly)
{
	CPostProcessHost host(nullptr, kShaders20);
	m_pLocal->m_iVision = 4;
	m_pOther->m_iTeamNum = 2;
	CSpewCapture spew;
	// The draw succeeds although the look is missing: the player falls back to one plain draw, and
	// the only trace is the two messages.
	EXPECT_EQ(m_pOther->DrawModelNow(1), 1);
	// The player's look and the plain draw's motion pass each miss it.
	EXPECT_EQ(spew.Text(SPEW_MESSAGE), "Fuck me...\nFuck me...\n");
	EXPECT_EQ(m_Render->Materials(), std::vector<std::string>{""});
	EXPECT_TRUE(m_pOther->m_bDrawnAsTeammate);
	// The player the local player watches in-eye is not drawn plainly.
	m_pLocal->m_iVision = 0;
	m_pLocal->m_iObserverMode = 3;
	m_pLocal->m_hObserverTarget = m_pOther->GetRefEHandle();
	EXPECT_EQ(m_pOther->DrawModelNow(1), 0);
	m_pLocal->m_iObserverMode = 0;
}

TEST_F(ZYRPlayerDrawTest, ACloakedPlayerOrOneOutOfTheLeafSystemCastsNoShadow)
{
	// A player that never had a render handle would report 0 from the start, and the last check
	// would then prove nothing.
	ASSERT_NE(m_pOther->m_hRender, INVALID_CLIENT_RENDER_HANDLE);
	EXPECT_EQ(m_pOther->GetShadowKind(), 3);
	m_pOther->m_iThermoptic = 1;
	EXPECT_EQ(m_pOther->GetShadowKind(), 0);
	// The cloak is taken off again so that the 0 below can come only from leaving the leaf system.
	m_pOther->m_iThermoptic = 0;
	m_pOther->LeaveLeafSystem();
	EXPECT_EQ(m_pOther->GetShadowKind(), 0);
}

TEST_F(ZYRPlayerDrawTest, PlayerTOFollowsTheDrawnPlayerOrTheLocalPlayer)
{
	CHostMaterial material("fixture/to", "Other textures", "Unlit", false);
	// The proxy writes 0.2 times the distortion, which is not negative in this test, so finding -1
	// afterwards means that it left the variable alone.
	material.AddVar("$refractamount")->SetFloatValue(-1.0f);
	KeyValues *keys = new KeyValues("PlayerTO");
	keys->WriteString("resultVar", "$refractamount");
	auto *proxy = static_cast<IMaterialProxy *>(CreateInterface("PlayerTO_IMaterialProxy003", nullptr));
	ASSERT_NE(proxy, nullptr);
	ASSERT_TRUE(proxy->Init(&material, keys));
	m_pLocal->m_flThermopticDistortion = 0.5f;
	m_pOther->m_flThermopticDistortion = 1.0f;
	IMaterialVar *result = material.FindDefinedVar("$refractamount");

	proxy->OnBind(nullptr);
	EXPECT_EQ(result->GetFloatValue(), -1.0f);
	proxy->OnBind(static_cast<IClientRenderable *>(m_pOther));
	EXPECT_FLOAT_EQ(result->GetFloatValue(), 0.2f);
	C_BaseAnimating *box = Make("models/box.mdl");
	// The box is no player, so the local player's distortion is used: 0.5 * 0.2 = 0.1, against 1.0
	// * 0.2 = 0.2 for the player bound before.
	proxy->OnBind(static_cast<IClientRenderable *>(box));
	EXPECT_FLOAT_EQ(result->GetFloatValue(), 0.1f);
	// Neither the entity nor a local player is a game player: unchanged.
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	// The last bind left 0.1 here. Without the reset, a value kept and a value written again would
	// look the same.
	result->SetFloatValue(-1.0f);
	proxy->OnBind(static_cast<IClientRenderable *>(box));
	EXPECT_EQ(result->GetFloatValue(), -1.0f);
	// The proxy goes first: it was set up with the material, which lives on the stack until the
	// end of the test.
	proxy->Release();
	keys->Destroy();
}
} // namespace
