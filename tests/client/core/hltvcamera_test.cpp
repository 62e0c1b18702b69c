// The broadcast relay's spectator camera: the director's events while the
// client watches a relay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/hltvcamera.h"
#include "client/menus/overlaytext.h"
#include "client/player/baseplayer.h"
#include "engine/iengineclient.h"
#include "fakeengineclient.h"
#include "host/core/gameeventmanager.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "engine/icvar.h"
#include "engine/textmessage.h"
#include "engine/ienginetrace.h"
#include "testglobals.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

#include <cstring>

namespace
{
class BroadcastCamera : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_Engine.m_bHLTV = true;
		m_Camera.ResetState();
		m_Camera.m_flLastAngleTime = 0.0f;
	}
	void TearDown() override { engine = m_pEngineBefore; }

	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	CScopedTestGlobals m_Globals{gpGlobals, 5.0f, 333};
	C_HLTVCamera m_Camera{};
};
} // namespace

// The chase event's inertia is a tenth of its "inertia" (30 when absent),
// 3.0 when that is 0 or less; the director's chase parameters are taken.
TEST_F(BroadcastCamera, ChaseInertiaIsATenthOfTheEventsOrThree)
{
	const struct
	{
		bool given;
		float inertia;
		float expected;
	} cases[] = {{true, 0.0f, 3.0f}, {true, 50.0f, 5.0f}, {true, -4.0f, 3.0f}, {false, 0.0f, 3.0f}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.inertia);
		m_Camera.m_flAngleInertia = 7.0f;
		CGameEventManager::CGameEvent chase("hltv_chase");
		if (c.given)
			chase.SetFloat("inertia", c.inertia);
		chase.SetFloat("distance", 112.0f);
		chase.SetInt("ineye", 0);
		m_Camera.FireGameEvent(&chase);
		EXPECT_FLOAT_EQ(m_Camera.m_flAngleInertia, c.expected);
		EXPECT_EQ(m_Camera.m_iMode, 4);
		EXPECT_FLOAT_EQ(m_Camera.m_flChaseDistance, 112.0f);
		EXPECT_FLOAT_EQ(m_Camera.m_flViewFOV, 90.0f);
	}
	// Not watching a relay: nothing.
	m_Engine.m_bHLTV = false;
	CGameEventManager::CGameEvent fixed("hltv_fixed");
	m_Camera.FireGameEvent(&fixed);
	EXPECT_EQ(m_Camera.m_iMode, 4);
}

// A second fixed shot keeps the first shot's field of view; its position and
// angles (without a target, set at once) are the event's.
TEST_F(BroadcastCamera, ASecondFixedShotKeepsTheFirstFieldOfView)
{
	m_Camera.m_iMode = 4;
	for (float fov : {70.0f, 100.0f})
	{
		CGameEventManager::CGameEvent fixed("hltv_fixed");
		fixed.SetFloat("fov", fov);
		fixed.SetInt("posx", 10);
		fixed.SetInt("posy", -20);
		fixed.SetInt("posz", 30);
		fixed.SetInt("theta", 15);
		fixed.SetInt("phi", 270);
		m_Camera.FireGameEvent(&fixed);
	}
	EXPECT_EQ(m_Camera.m_iMode, 2);
	EXPECT_FLOAT_EQ(m_Camera.m_flViewFOV, 70.0f);
	EXPECT_EQ(m_Camera.m_vecViewOrigin, Vector(10, -20, 30));
	EXPECT_EQ(m_Camera.m_angViewAngles, QAngle(15, -90, 0)) << "wrapped into -180 .. 180";
	EXPECT_FLOAT_EQ(m_Camera.m_flLastAngleTime, m_Globals->m_flRealTime);
}

// The relay's message text stays within its buffer however long it is;
// carriage returns become line feeds.
TEST_F(BroadcastCamera, MessageTextStaysWithinItsBuffer)
{
	CGameEventManager::CGameEvent message("hltv_message");
	message.SetString("text", (std::string("wait\r") + std::string(3000, 'x')).c_str());
	m_Camera.FireGameEvent(&message);
	const std::u16string shown(m_Camera.m_szCenterText);
	EXPECT_EQ(shown.size(), 1023u);
	EXPECT_EQ(shown.substr(0, 6), u"wait\nx");
}

// A relay message naming a title ("#name") shows the title's text; one
// without a title shows as it came.
TEST_F(BroadcastCamera, AMessageNamingATitleShowsTheTitlesText)
{
	TextMessageRecord title{};
	title.pMessage = "Round over";
	m_Engine.m_Titles = {{"RoundEnd", title}};
	const struct
	{
		const char *text;
		std::u16string shown;
	} cases[] = {{"#RoundEnd", u"Round over"}, {"#Unknown", u"#Unknown"}, {"plain", u"plain"}};
	for (const auto &c : cases)
	{
		CGameEventManager::CGameEvent message("hltv_message");
		message.SetString("text", c.text);
		m_Camera.FireGameEvent(&message);
		EXPECT_EQ(std::u16string(m_Camera.m_szCenterText), c.shown) << c.text;
	}
}

// A chase camera backs away from its target by at most 32 units a second:
// at 0.1 s a frame its distance grows by 3.2 a frame, up to where its box
// meets a wall 60 units behind the target.
TEST_F(BroadcastCamera, TheChaseCameraBacksAwayThirtyTwoUnitsASecondUpToTheWall)
{
	const char *const world = "tmap 1\n"
							  "box -2048 -2048 -64 2048 2048 0\n"
							  "box -400 -2048 0 -300 2048 400\n";
	CHostWorld hostWorld;
	ASSERT_EQ(CTmapLoader::Load(world, strlen(world), "test.tmap", "test", hostWorld), 0);
	CSpatialPartition partition;
	CTracer tracer;
	tracer.SetWorld(&hostWorld);
	tracer.SetPartition(&partition);
	tracer.SetClientSide(true);
	tracer.SetClientEntities(cl_entitylist);
	IEngineTrace *traceBefore = enginetrace;
	enginetrace = &tracer;
	C_BaseEntity::SetAbsoluteRecomputeAllowed(true);
	m_Globals->m_flFrameTime = 0.1f;
	C_BaseEntity *worldEntity = new C_BaseEntity;
	worldEntity->InitNetworkedEntity(0, 1);
	C_BaseEntity *target = new C_BaseEntity;
	target->InitNetworkedEntity(3, 1);
	target->m_bDormant = false; // an entity the client is sent
	target->SetAbsoluteOrigin(Vector(-240, 0, 100)); // looking along +x: the camera backs towards -x
	ConVar *director = g_pCVar ? g_pCVar->FindVar("spec_autodirector") : nullptr;
	if (director)
		director->SetIntValue(0);

	m_Camera.m_iMode = 4;
	m_Camera.ChangeTarget(3);
	m_Camera.m_flCurrentDistance = 0.0f;
	std::vector<float> distances;
	for (int frame = 0; frame < 25; ++frame)
	{
		Vector origin(0, 0, 0);
		QAngle angles;
		float fov = 75.0f;
		m_Camera.ComputeView(origin, angles, fov);
		EXPECT_EQ(fov, 75.0f) << "the chase view leaves the field of view";
		distances.push_back(m_Camera.m_flCurrentDistance);
	}
	EXPECT_NEAR(distances[0], 3.2f, 1e-4f);
	EXPECT_NEAR(distances[1], 6.4f, 1e-4f);
	// The wall's face is at x = -300, the aim point at x = -240: the box of 6
	// stops 54 units back.
	EXPECT_NEAR(distances.back(), 54.0f, 0.05f);
	EXPECT_NEAR(m_Camera.m_vecViewOrigin.x, -294.0f, 0.05f);

	if (director)
		director->Revert();
	target->ReleaseObject();
	worldEntity->ReleaseObject();
	enginetrace = traceBefore;
}

// While the client watches a relay, the local player's observer mode and
// target are the camera's; a camera man who is the local player answers its
// own mode (the two do not ask each other for ever).
TEST_F(BroadcastCamera, TheLocalPlayerObservesThroughTheCameraOnARelay)
{
	C_HLTVCamera &camera = *GetBroadcastCamera();
	const C_HLTVCamera saved = camera;
	C_BasePlayer *player = new C_BasePlayer;
	player->InitNetworkedEntity(1, 1);
	player->m_iObserverMode = 5;
	C_BaseEntity::SetLocalPlayerEntity(player);
	C_BaseEntity *target = new C_BaseEntity;
	target->InitNetworkedEntity(3, 1);

	camera.ResetState();
	camera.m_iMode = 4;
	camera.m_iPrimaryTarget = 3;
	EXPECT_EQ(player->GetObserverModeValue(), 4);
	EXPECT_EQ(player->GetSpectatedTarget(), target);
	camera.m_iCameraManIndex = 1;
	EXPECT_EQ(player->GetObserverModeValue(), 5);
	EXPECT_EQ(player->GetSpectatedTarget(), nullptr);
	m_Engine.m_bHLTV = false;
	EXPECT_EQ(player->GetObserverModeValue(), 5);

	camera = saved;
	target->ReleaseObject();
	player->ReleaseObject();
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
}

namespace
{
// Keeps what the centre print was asked to show.
class CRecordingCenterPrint : public ICenterPrint
{
public:
	vgui::Panel *OverlayPanel() override { return nullptr; }
	void SetTextColour(int, int, int, int) override {}
	void PrintWide(const wchar *text) override { m_Shown.push_back(text); }
	void Print(const char *) override {}
	void ColourPrintWide(int, int, int, int, const wchar *) override {}
	void ColourPrint(int, int, int, int, const char *) override {}
	void Clear() override {}
	void CreateLabel(vgui::EnginePanel) override {}
	void DestroyLabel() override {}
	std::vector<std::u16string> m_Shown;
};
} // namespace

// The relay's message reaches the screen through the centre print, once,
// with its carriage returns made line feeds.
TEST_F(BroadcastCamera, TheRelaysMessageIsCentrePrinted)
{
	CRecordingCenterPrint centre;
	ICenterPrint *before = g_pCenterPrint;
	g_pCenterPrint = &centre;
	CGameEventManager::CGameEvent message("hltv_message");
	message.SetString("text", "Round\rtwo");
	m_Camera.FireGameEvent(&message);
	g_pCenterPrint = before;
	ASSERT_EQ(centre.m_Shown.size(), 1u);
	EXPECT_EQ(centre.m_Shown[0], u"Round\ntwo");
}

// With a camera man the camera shows that player's own view: his eyes, his
// field of view, whatever the camera's mode.
TEST_F(BroadcastCamera, ACameraMansViewIsHisOwn)
{
	C_BasePlayer *cameraMan = new C_BasePlayer;
	cameraMan->InitNetworkedEntity(2, 1);
	cameraMan->m_bDormant = false;
	cameraMan->SetAbsoluteOrigin(Vector(100, -40, 0));
	cameraMan->SetAbsoluteAngles(QAngle(0, 90, 0));
	cameraMan->m_vecViewOffset = Vector(0, 0, 64);
	m_Camera.m_iMode = 2;
	m_Camera.m_vecViewOrigin = Vector(-500, -500, -500);
	m_Camera.m_iCameraManIndex = 2;
	Vector origin(0, 0, 0);
	QAngle angles(0, 0, 0);
	float fov = 75.0f;
	m_Camera.ComputeView(origin, angles, fov);
	EXPECT_EQ(origin, Vector(100, -40, 64));
	EXPECT_FLOAT_EQ(fov, cameraMan->CurrentFOV());
	cameraMan->ReleaseObject();
}
