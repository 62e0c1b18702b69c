// env_wind: the keys fill the shared model, its gusts fire the outputs in
// step with the model (a gust ends first), it is sent everywhere; and the
// other environment entities: precipitation types, embers' emission and
// one-use switch, the quadratic beam's set-up.
#include <gtest/gtest.h>

#include "engine/edict.h"
#include "movertest.h"
#include "server/effects/envwind.h"
#include "server/effects/weatherentities.h"

namespace
{
// Spawns wind, precipitation, embers and beam entities from map keys and reads their networked
// fields directly. The wind test also runs frames, because its gusts come from a model stepped
// over time and reach the probe as outputs. Precipitation and embers are given brush models, and
// the beams need their sprite known to the engine before they are made.
class EnvWindTest : public MoverTest
{
protected:
	// Builds an output connection to the probe with no delay. The final -1 lets it fire without
	// limit, which the gust outputs need because they repeat.
	static std::string To(const char *text) { return std::string("probe,TakeString,") + text + ",0,-1"; }
};
} // namespace

TEST_F(EnvWindTest, KeysFillTheModelAndGustsEndBeforeTheyStart)
{
	// Equal minimum and maximum delays and a direction change of 0 take chance out of the gusts'
	// timing and direction. The yaw of 90 in the angles becomes the initial wind direction.
	CEnvWind *wind = Spawn<CEnvWind>("env_wind", "wind",
		{{"angles", "0 90 0"}, {"minwind", "5"}, {"maxwind", "10"}, {"mingust", "30"}, {"maxgust", "40"},
			{"mingustdelay", "2"}, {"maxgustdelay", "2"}, {"gustduration", "1"}, {"gustdirchange", "0"},
			{"OnGustStart", To("start")}, {"OnGustEnd", To("end")}});
	// A reference, not a copy, so the checks after the run see the model as it then stands.
	const CEnvWindShared &model = wind->m_EnvWindShared;
	EXPECT_EQ(model.m_iMinWind, 5);
	EXPECT_EQ(model.m_iMaxGust, 40);
	EXPECT_EQ(model.m_flGustDuration, 1.0f);
	EXPECT_EQ(model.m_iInitialWindDir, 90);
	EXPECT_EQ(model.m_iWindSeed, 0);
	EXPECT_EQ(model.m_flStartTime, m_Engine.Globals().m_flFrameTime) << "started at the frame time";

	// A delay of 2 seconds and a gust of 1 make a cycle of 3, so ten seconds leave ample room for
	// the four outputs required below.
	RunFor(10.0f);
	const std::vector<std::string> received = Received();
	ASSERT_GE(received.size(), 4u);
	// Outputs alternate beginning with an end: even places hold "end", odd ones "start".
	for (size_t i = 0; i < received.size(); ++i)
		EXPECT_EQ(received[i], i % 2 == 0 ? "end" : "start") << i;
	EXPECT_EQ(model.m_iWindDir, 90) << "a change of 0 keeps a diagonal direction";
	EXPECT_EQ(model.m_flSimulatedTime, Now()) << "stepped every frame";
}

TEST_F(EnvWindTest, WindIsSentToEveryClient)
{
	CEnvWind *wind = Spawn<CEnvWind>("env_wind", nullptr, {});
	// Masked first, since other transmit bits may be set too. The entity is not drawn, yet clients
	// still need its data to simulate the wind.
	EXPECT_EQ(wind->RefreshTransmitState() & FL_EDICT_ALWAYS, FL_EDICT_ALWAYS);
	EXPECT_TRUE(wind->m_fEffects & EF_NODRAW);
}

TEST_F(EnvWindTest, PrecipitationOutsideTheFiveTypesIsSentAsNone)
{
	// Types 0 to 4 are kept. 7 lies above the range and -1 below it, and both become 0, while 4 is
	// the highest that passes.
	const struct
	{
		const char *key;
		int type;
	} cases[] = {{"7", 0}, {"-1", 0}, {"4", 4}, {"2", 2}};
	for (const auto &c : cases)
	{
		const std::string model = BrushModel(Vector(-64, -64, 0), Vector(64, 64, 128));
		CPrecipitation *rain = Spawn<CPrecipitation>("func_precipitation", nullptr, {{"preciptype", c.key}}, model);
		EXPECT_EQ(rain->m_nPrecipType, c.type) << c.key;
		// The render mode is the same whichever type was asked for.
		EXPECT_EQ(rain->m_nRenderMode, 6);
	}
}

TEST_F(EnvWindTest, EmbersEmitUnlessNamedAndAOneUseSwitchIgnoresLaterUses)
{
	const std::string model = BrushModel(Vector(-64, -64, 0), Vector(64, 64, 128));
	CEmbers *unnamed = Spawn<CEmbers>("env_embers", nullptr, {}, model);
	EXPECT_TRUE(unnamed->m_bEmit);
	// A name means that something may switch the embers on later, so they start dark unless spawn
	// flag 1 is set.
	CEmbers *named = Spawn<CEmbers>("env_embers", "embers", {}, model);
	EXPECT_FALSE(named->m_bEmit);
	CEmbers *startOn = Spawn<CEmbers>("env_embers", "lit", {{"spawnflags", "1"}}, model);
	EXPECT_TRUE(startOn->m_bEmit);

	// Without spawn flag 2 the first use spends the switch, so the USE_OFF after it changes
	// nothing.
	named->ReceiveUse(nullptr, nullptr, USE_TOGGLE, 0.0f);
	EXPECT_TRUE(named->m_bEmit);
	named->ReceiveUse(nullptr, nullptr, USE_OFF, 0.0f);
	EXPECT_TRUE(named->m_bEmit) << "used once only";

	// Spawn flag 2 keeps the switch working after its first use, so all three uses here are
	// obeyed. A set value is cut to a whole number: 0.7 becomes 0, off, and 2.0 becomes 2, on.
	CEmbers *toggled = Spawn<CEmbers>("env_embers", "toggled", {{"spawnflags", "2"}}, model);
	toggled->ReceiveUse(nullptr, nullptr, USE_SET, 0.7f);
	EXPECT_FALSE(toggled->m_bEmit) << "a set value truncated to 0 is off";
	toggled->ReceiveUse(nullptr, nullptr, USE_SET, 2.0f);
	EXPECT_TRUE(toggled->m_bEmit);
	toggled->ReceiveUse(nullptr, nullptr, USE_OFF, 0.0f);
	EXPECT_FALSE(toggled->m_bEmit);
}

TEST_F(EnvWindTest, AQuadraticBeamIsMadeAlongItsCurve)
{
	m_Engine.AddModel("sprites/laserbeam.vmt", MODEL_TYPE_SPRITE);
	// The three vectors are start, control point and end, in that order; the control point bends
	// the curve and is not its end.
	CEnvQuadraticBeam *beam = CEnvQuadraticBeam::Create("sprites/laserbeam.vmt", Vector(0, 0, 0),
		Vector(32, 0, 64), Vector(64, 0, 0), 3.0f, m_pProbe);
	ASSERT_NE(beam, nullptr);
	m_Context.Track(beam);
	EXPECT_EQ(beam->m_targetPosition, Vector(64, 0, 0));
	EXPECT_EQ(beam->m_controlPosition, Vector(32, 0, 64));
	EXPECT_EQ(beam->m_flWidth, 3.0f);
	EXPECT_EQ(beam->m_nRenderMode, 5);
	EXPECT_EQ(beam->OwnerEntity(), m_pProbe);
}

TEST_F(EnvWindTest, AQuadraticBeamPlacedInAMapTakesItsEndsWidthAndSpriteFromItsKeys)
{
	m_Engine.AddModel("sprites/laserbeam.vmt", MODEL_TYPE_SPRITE);
	// The beam starts at its own origin; the other two points come from keys. Spawning from a map
	// has to reach the same render mode, 5, as Create does.
	CEnvQuadraticBeam *beam = Spawn<CEnvQuadraticBeam>("env_quadraticbeam", nullptr,
		{{"origin", "0 0 32"}, {"model", "sprites/laserbeam.vmt"}, {"targetpoint", "300 100 32"},
			{"controlpoint", "150 0 200"}, {"width", "8"}, {"scrollrate", "1.5"}});
	ASSERT_NE(beam, nullptr);
	EXPECT_EQ(beam->m_targetPosition, Vector(300, 100, 32));
	EXPECT_EQ(beam->m_controlPosition, Vector(150, 0, 200));
	EXPECT_EQ(beam->m_flWidth, 8.0f);
	EXPECT_EQ(beam->m_scrollRate, 1.5f);
	EXPECT_NE(beam->m_nModelIndex, 0) << "the sprite is its model";
	EXPECT_EQ(beam->m_nRenderMode, 5);
}
