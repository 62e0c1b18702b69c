// The small environment entities: the shadow control's hand-over, the sun's
// colours and glow, the detail controller's pointer, the tesla's queued
// discharges and the proxy-toggle check.
#include <gtest/gtest.h>

#include <string>

#include "client/core/engineinterfaces.h"
#include "client/view/clientshadowmgr.h"
#include "client/world/environmententities.h"
#include "fakeengineclient.h"
#include "recordingenginesound.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

// Feeds hand-filled entities, messages and console arguments to the client code, then checks the
// state that comes out. The sun tests go from the two colour functions through one overlay's look
// to the whole entity, whose updates fill both overlays. Several tests work through program-wide
// state: the shadow variable declared here, the current detail controller, the sound and engine
// interfaces and the proxy-toggle entity pointer. Tests that replace or set such state put it
// back, so that later tests in the same process don't see it.
extern ConVar r_shadows_gamecontrol;

namespace
{
TEST(ShadowControl, EveryUpdateHandsItsValuesToTheShadowManager)
{
	C_ShadowControl control;
	control.m_shadowDirection = Vector(0.0f, 0.6f, -0.8f);
	control.m_shadowColor = {10, 20, 30, 40};
	control.m_flShadowMaxDist = 150.0f;
	control.m_bDisableShadows = true;
	// The update pushes the inverse of the disable flag into the console variable: disabled gives
	// 0, enabled gives 1.
	control.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(r_shadows_gamecontrol.GetInt(), 0);
	control.m_bDisableShadows = false;
	control.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(r_shadows_gamecontrol.GetInt(), 1);
	EXPECT_FALSE(control.WantsToBeDrawn());
	// The variable outlives the test, so it is not left at the 1 set by the last update.
	r_shadows_gamecontrol.SetIntValue(-1);
}

TEST(Sun, TheCoreIsScaledToItsBrightestChannelAndTheGlowFallsBackToIt)
{
	// Each channel is divided by the largest one: 10, 20, 40 over 40 gives 0.25, 0.5, 1. Black has
	// no largest channel to divide by and comes out white.
	const struct
	{
		uint8 r, g, b;
		Vector core;
	} cores[] = {{128, 64, 0, Vector(1.0f, 0.5f, 0.0f)}, {0, 0, 0, Vector(1.0f, 1.0f, 1.0f)},
		{10, 20, 40, Vector(0.25f, 0.5f, 1.0f)}};
	for (const auto &c : cores)
		EXPECT_EQ(SunCoreColour(c.r, c.g, c.b), c.core) << int(c.r) << " " << int(c.g) << " " << int(c.b);
	const Vector core(1.0f, 0.5f, 0.0f);
	EXPECT_EQ(SunGlowColour(0, 0, 0, core), core);
	// One nonzero channel is enough to stop the fallback. The glow is divided by 255, not by its
	// brightest channel, so a blue of 1 stays at 1/255.
	EXPECT_EQ(SunGlowColour(0, 0, 1, core), Vector(0.0f, 0.0f, 1.0f / 255.0f));
}

TEST(Sun, TheOuterGlowGrowsSixfoldAndFadesAsTheViewTurnsAway)
{
	C_SunGlowOverlay glow;
	glow.m_bFadeByViewAngle = true;
	glow.m_nSprites = 1;
	glow.m_Sprites[0].m_vColor = Vector(1.0f, 1.0f, 1.0f);
	glow.m_Sprites[0].m_flHorzSize = 10.0f;
	glow.m_Sprites[0].m_flVertSize = 20.0f;
	glow.m_flGlowObstructionScale = 1.0f;
	// The factor falls linearly from 0.75 at a dot of 1 to zero at 0.9, and stays zero below: 0.95
	// is half way, so 0.375. The sixfold size (10 to 60, 20 to 120) does not depend on the angle.
	const struct
	{
		float dot, factor;
	} cases[] = {{1.0f, 0.75f}, {0.95f, 0.375f}, {0.9f, 0.0f}, {0.5f, 0.0f}};
	for (const auto &c : cases)
	{
		float horz, vert;
		Vector colour;
		glow.ComputeSpriteLook(c.dot, 0, horz, vert, colour);
		EXPECT_FLOAT_EQ(horz, 60.0f);
		EXPECT_FLOAT_EQ(vert, 120.0f);
		EXPECT_NEAR(colour.x, c.factor, 1e-5f) << c.dot;
	}
	// The core keeps its size and is only scaled by its visibility.
	glow.m_bFadeByViewAngle = false;
	// The dot of 0.5 used below would black out a fading overlay, so a colour of 0.5 shows that
	// only the obstruction scale was applied.
	glow.m_flGlowObstructionScale = 0.5f;
	float horz, vert;
	Vector colour;
	glow.ComputeSpriteLook(0.5f, 0, horz, vert, colour);
	EXPECT_FLOAT_EQ(horz, 10.0f);
	EXPECT_FLOAT_EQ(colour.y, 0.5f);
}

TEST(Sun, TurningItOffKeepsTheOverlaysSetUpButInactive)
{
	C_Sun sun;
	// Red is in the low byte and green in the next; blue stays 0. Scaled to the brightest channel
	// this gives the core colour 1, 0.5, 0 expected below.
	sun.m_clrRender = 128 | (64 << 8);
	sun.m_nSize = 16;
	sun.m_nOverlaySize = 32;
	sun.m_vDirection = Vector(0.0f, 0.0f, 1.0f);
	sun.m_bOn = true;
	sun.OnDataChanged(DATA_UPDATE_CREATED);
	EXPECT_TRUE(sun.m_CoreOverlay->IsActivated());
	EXPECT_TRUE(sun.m_OuterGlowOverlay->m_bFadeByViewAngle);
	EXPECT_FALSE(sun.m_CoreOverlay->m_bFadeByViewAngle);
	sun.m_bOn = false;
	// The size changes in the same update that turns the sun off, which shows that the sprites are
	// still refreshed while inactive.
	sun.m_nSize = 24;
	sun.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_FALSE(sun.m_CoreOverlay->IsActivated());
	EXPECT_FALSE(sun.m_OuterGlowOverlay->IsActivated());
	EXPECT_FLOAT_EQ(sun.m_CoreOverlay->m_Sprites[0].m_flHorzSize, 24.0f);
	EXPECT_EQ(sun.m_CoreOverlay->m_Sprites[0].m_vColor, Vector(1.0f, 0.5f, 0.0f));
	EXPECT_TRUE(sun.m_CoreOverlay->m_bDirectional && sun.m_CoreOverlay->m_bInSky);
}

TEST(DetailController, TheNewestControllerIsCurrentUntilItGoes)
{
	EXPECT_EQ(CurrentDetailController(), nullptr);
	auto *first = new C_EnvDetailController;
	auto *second = new C_EnvDetailController;
	EXPECT_EQ(CurrentDetailController(), second);
	// The older controller goes first: its destructor may clear the pointer only if it still
	// points to itself, or the second would be lost.
	delete first;
	EXPECT_EQ(CurrentDetailController(), second) << "the first's end leaves the pointer on the second";
	delete second;
	EXPECT_EQ(CurrentDetailController(), nullptr);
}

TEST(Tesla, EachMessagePlaysItsSoundAndQueuesADischargeForTheNextThink)
{
	CRecordingEngineSound sound;
	IEngineSound *savedSound = enginesound;
	enginesound = &sound;
	C_Tesla tesla;
	V_CopyString(tesla.m_SoundName, "tesla.wav", sizeof(tesla.m_SoundName));
	V_CopyString(tesla.m_iszSpriteName, "sprites/tesla", sizeof(tesla.m_iszSpriteName));
	// Two messages that differ only in radius, so that the queue's order can be told from it.
	for (int radius : {100, 200})
	{
		unsigned char bytes[64];
		CBitWriter writer(bytes, sizeof(bytes));
		// The writes must keep the order and widths in which ReceiveEntityMessage reads, since the
		// bit stream carries no field names; a changed field would shift all those after it.
		writer.WriteCoordVector(Vector(8.0f, 16.0f, 32.0f));
		writer.WriteShort(7);
		writer.WriteFloat(static_cast<float>(radius));
		writer.WriteByte(255);
		writer.WriteByte(128);
		writer.WriteByte(0);
		writer.WriteChar(99); // not used
		writer.WriteChar(6);
		writer.WriteFloat(2.5f);
		writer.WriteFloat(0.2f);
		CBitReader reader(bytes, sizeof(bytes));
		tesla.ReceiveEntityMessage(0, reader);
	}
	ASSERT_EQ(tesla.m_PendingArcs.Count(), 2);
	const TeslaZapParams &first = tesla.m_PendingArcs[tesla.m_PendingArcs.Head()];
	EXPECT_EQ(first.m_flRadius, 100.0f) << "arrival order";
	EXPECT_EQ(first.m_nEntIndex, 7);
	EXPECT_EQ(first.m_nBeams, 6);
	EXPECT_FLOAT_EQ(first.m_vColor.y, 128.0f / 255.0f);
	EXPECT_STREQ(first.m_pModelName, "sprites/tesla");
	EXPECT_FLOAT_EQ(first.m_flTimeVisible, 0.2f);
	EXPECT_EQ(tesla.m_PendingArcs[tesla.m_PendingArcs.Next(tesla.m_PendingArcs.Head())].m_flRadius, 200.0f);
	// One think empties the whole queue, not just its head.
	tesla.RunClientThink();
	EXPECT_EQ(tesla.m_PendingArcs.Count(), 0);
	enginesound = savedSound;
}

// Runs the command through its registered name, as the console would. It returns void because
// ASSERT_NE needs that; a failed lookup leaves before the cast.
void RunEnsureValue()
{
	ConCommandBase *command = ConVar_FindCommandBase("Test_ProxyToggle_EnsureValue");
	ASSERT_NE(command, nullptr);
	static_cast<ConCommand *>(command)->Run();
}

// Puts a fake engine in place so that each test can choose the command's arguments through m_Args.
class ProxyToggleDeathTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// In this style the death test's child process starts the test program afresh and runs the
		// test again up to the exit statement, instead of going on from a bare fork.
		testing::FLAGS_gtest_death_test_style = "threadsafe";
		m_pSaved = engine;
		engine = &m_Engine;
	}
	void TearDown() override { engine = m_pSaved; }
	CFakeEngineClient m_Engine;
	IEngineClient *m_pSaved = nullptr;
};
} // namespace

// The cases follow the order of the command's checks: the parameter, then the entity, then its
// value. Each expected exit happens in a child process, so the test itself carries on to the next
// case.
TEST_F(ProxyToggleDeathTest, AFailedCheckStopsTheProgramAndAMatchPrintsNothing)
{
	m_Engine.m_Args = {"Test_ProxyToggle_EnsureValue"};
	EXPECT_EXIT(RunEnsureValue(), testing::ExitedWithCode(1), "requires value parameter");
	m_Engine.m_Args = {"Test_ProxyToggle_EnsureValue", "3"};
	EXPECT_EXIT(RunEnsureValue(), testing::ExitedWithCode(1), "object doesn't exist on the client");
	// Constructing the entity is what registers it in the global pointer, so the "doesn't exist"
	// case has to come before this line.
	C_Test_ProxyToggle_Networkable entity;
	EXPECT_EQ(g_pProxyToggleTestEntity, &entity);
	entity.m_WithProxy = 5;
	// The expected text is a regular expression, hence the escaped brackets and full stop.
	EXPECT_EXIT(RunEnsureValue(), testing::ExitedWithCode(1),
		"Test_ProxyToggle_EnsureValue: value \\(5\\) doesn't match wanted value \\(3\\)\\.");
	entity.m_WithProxy = 3;
	// Called directly, without a child process: an exit here would end the whole test run.
	RunEnsureValue();
	EXPECT_EQ(g_pProxyToggleTestEntity, &entity);
}
