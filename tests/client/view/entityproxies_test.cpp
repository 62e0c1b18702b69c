// The entity and player material proxies: what they write for the entity
// drawn and the local player, and that a bind without an entity or a local
// player, or a texture without frames, changes nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/player/baseplayer.h"
#include "client/view/entityproxies.h"
#include "client/view/viewrender.h"
#include "fakeengineclient.h"
#include "fakeleafengine.h"
#include "materialproxytest.h"
#include "spewcapture.h"
#include "testglobals.h"

namespace
{
// A marker value that none of the expected results below equals, so finding it after a bind proves
// that the proxy wrote nothing.
constexpr float kUnset = -7.0f;

// Points the process-wide engine, globals and local player at members of the fixture for the
// length of one test. The tests start a proxy by name with its key values, bind it to a renderable
// and read the material variable back.
class EntityProxyTest : public MaterialProxyTest
{
protected:
	EntityProxyTest() : m_Globals(gpGlobals)
	{
		// Proxies with a rate per second advance by a tenth of it at each bind: a rate of 0.1
		// moves a value by 0.01.
		m_Globals->m_flFrameTime = 0.1f;
		// Must be read before the next line replaces it, since the destructor puts this pointer
		// back.
		m_pSavedEngine = engine;
		engine = &m_Engine;
		C_BaseEntity::SetLocalPlayerEntity(&m_Local);
		Var("$alpha")->SetFloatValue(kUnset);
		Var("$color")->SetVecValue(kUnset, kUnset, kUnset);
	}
	// The body runs before the members are destroyed, so the global pointers let go of m_Local and
	// m_Engine while both still exist.
	~EntityProxyTest() override
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		// The lamp test sets an active view, which is global too and would otherwise carry over
		// into later tests.
		SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), -1);
		engine = m_pSavedEngine;
	}
	// OnBind gets an untyped pointer, so the conversion to IClientRenderable has to happen first.
	// With several base classes that base may lie at another address than the entity itself, and a
	// plain &entity would then be read wrongly.
	void *Bound(C_BaseEntity &entity) { return static_cast<IClientRenderable *>(&entity); }

	CScopedTestGlobals m_Globals;
	CFakeEngineClient m_Engine;
	IEngineClient *m_pSavedEngine = nullptr;
	C_BasePlayer m_Local;
	C_BaseEntity m_Entity;
	// A renderable that is no entity.
	CFakeLeafRenderable m_NotAnEntity;
};

TEST_F(EntityProxyTest, PlayerProximityAndViewMeasureFromTheLocalPlayer)
{
	m_Local.SetAbsoluteOrigin(Vector(100, 0, 0));
	m_Entity.SetAbsoluteOrigin(Vector(600, 0, 0));
	IMaterialProxy *proximity = Start("PlayerProximity", {{"resultVar", "$alpha"}});
	ASSERT_NE(proximity, nullptr);
	proximity->OnBind(Bound(m_Entity));
	EXPECT_FLOAT_EQ(FloatOf("$alpha"), 1.0f) << "500 units at the default scale 0.002";

	IMaterialProxy *view = Start("PlayerView", {{"resultVar", "$alpha"}});
	ASSERT_NE(view, nullptr);
	view->OnBind(Bound(m_Entity));
	EXPECT_NEAR(FloatOf("$alpha"), 2.0f, 1e-5f) << "straight ahead: the default scale";
	// The entity lies along +x from the player, so a yaw of 180 takes the cosine between view and
	// entity from 1 to -1, and the default scale of 2 gives -2. The same proxy is bound again,
	// which shows that the angles are read at each bind.
	m_Local.SetAbsoluteAngles(QAngle(0, 180, 0));
	view->OnBind(Bound(m_Entity));
	EXPECT_NEAR(FloatOf("$alpha"), -2.0f, 1e-5f) << "behind";

	IMaterialProxy *scaled = Start("PlayerProximity", {{"resultVar", "$alpha"}, {"scale", "0.01"}});
	scaled->OnBind(Bound(m_Entity));
	EXPECT_FLOAT_EQ(FloatOf("$alpha"), 5.0f);
}

TEST_F(EntityProxyTest, EntityProxiesReadTheEntityDrawn)
{
	m_Entity.m_iHealth = 40;
	// The speed is the length of the vector: sqrt(9 + 16) = 5.
	m_Entity.m_vecVelocity = Vector(3, 4, 0);
	m_Entity.m_flProxyRandomValue = 0.25f;
	const struct
	{
		const char *name;
		const char *scale;
		float expected;
	} cases[] = {
		{"Health", "1", 1.0f},       // the maximum health answer is 1: any health above it is full
		{"Health", "0.5", 0.5f},     //
		{"EntitySpeed", "", 5.0f},   //
		{"EntityRandom", "", 0.25f}, //
		{"EntityRandom", "4", 1.0f},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(std::string(c.name) + " scale " + c.scale);
		// Without this reset a proxy that wrote nothing could pass on the result of the case
		// before it.
		Var("$alpha")->SetFloatValue(kUnset);
		// An empty scale leaves the key out altogether, so those cases run with the proxy's
		// default, which acts as 1.
		IMaterialProxy *proxy = c.scale[0] ? Start(c.name, {{"resultVar", "$alpha"}, {"scale", c.scale}})
											: Start(c.name, {{"resultVar", "$alpha"}});
		ASSERT_NE(proxy, nullptr);
		proxy->OnBind(Bound(m_Entity));
		EXPECT_FLOAT_EQ(FloatOf("$alpha"), c.expected);
	}
	m_Entity.m_iHealth = -5;
	Start("Health", {{"resultVar", "$alpha"}})->OnBind(Bound(m_Entity));
	EXPECT_EQ(FloatOf("$alpha"), 0.0f) << "a negative health is limited to 0";
}

// Two separate conditions: first a local player exists but the bound object gives no entity, then
// the entity is valid but the local player is gone. $alpha is set only once, in the fixture,
// because no bind here may change it.
TEST_F(EntityProxyTest, NoEntityOrNoLocalPlayerChangesNothing)
{
	m_Entity.SetAbsoluteOrigin(Vector(600, 0, 0));
	for (const char *name : {"Health", "PlayerProximity", "PlayerView", "EntitySpeed", "EntityRandom"})
	{
		SCOPED_TRACE(name);
		IMaterialProxy *proxy = Start(name, {{"resultVar", "$alpha"}});
		ASSERT_NE(proxy, nullptr);
		proxy->OnBind(nullptr);
		proxy->OnBind(static_cast<IClientRenderable *>(&m_NotAnEntity));
		EXPECT_EQ(FloatOf("$alpha"), kUnset);
	}
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	for (const char *name : {"PlayerProximity", "PlayerView", "PlayerSpeed", "PlayerPosition"})
	{
		SCOPED_TRACE(name);
		IMaterialProxy *proxy = Start(name, {{"resultVar", "$alpha"}});
		ASSERT_NE(proxy, nullptr);
		proxy->OnBind(Bound(m_Entity));
		EXPECT_EQ(FloatOf("$alpha"), kUnset);
	}
}

TEST_F(EntityProxyTest, PlayerSpeedAndPositionIgnoreTheBoundObject)
{
	// The speed is sqrt(300² + 400²) = 500, and the expected 2.5 means a default scale of 0.005.
	// The position uses the same factor: 200, 400, 600 become 1, 2, 3.
	m_Local.m_vecVelocity = Vector(0, 300, 400);
	m_Local.SetAbsoluteOrigin(Vector(200, 400, 600));
	Start("PlayerSpeed", {{"resultVar", "$alpha"}})->OnBind(nullptr);
	EXPECT_FLOAT_EQ(FloatOf("$alpha"), 2.5f);
	// A component named in "resultVar" is not used: all three are written.
	Start("PlayerPosition", {{"resultVar", "$color[1]"}})->OnBind(nullptr);
	const std::vector<float> position = VecOf("$color");
	ASSERT_EQ(position.size(), 3u);
	for (int i = 0; i < 3; ++i)
		EXPECT_NEAR(position[i], static_cast<float>(i + 1), 1e-5f) << i;
}

TEST_F(EntityProxyTest, LampBeamAndHaloFadeWithTheViewDirection)
{
	IMaterialProxy *beam = Start("lampbeam");
	ASSERT_NE(beam, nullptr);
	IMaterialProxy *halo = Start("lamphalo");
	ASSERT_NE(halo, nullptr);
	const float z20 = 0.2f, z50 = 0.5f;
	const struct
	{
		// Unit vectors: x is sqrt(1 - z²) for a chosen z. The beam is 1 - |z|, so 0.2 gives 0.8
		// and -0.5 gives 0.5. The halo is still 0 at 0.2, then rises to 0.3375 at 0.5 and 1
		// straight down.
		Vector direction; // from the view to the lamp
		float beam, halo;
	} cases[] = {
		{Vector(1, 0, 0), 1.0f, 0.0f},
		{Vector(0, 0, -1), 0.0f, 1.0f},
		{Vector(std::sqrt(1 - z20 * z20), 0, z20), 0.8f, 0.0f},
		{Vector(std::sqrt(1 - z50 * z50), 0, -z50), 0.5f, 0.3375f},
	};
	// A view away from the world origin makes the result depend on the lamp's position relative to
	// the view, not on its absolute position.
	SetActiveView(Vector(10, 20, 30), QAngle(0, 0, 0), 0);
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.direction.z);
		m_Entity.SetAbsoluteOrigin(Vector(10, 20, 30) + c.direction * 100.0f);
		beam->OnBind(Bound(m_Entity));
		EXPECT_NEAR(FloatOf("$alpha"), c.beam, 1e-5f);
		halo->OnBind(Bound(m_Entity));
		EXPECT_NEAR(FloatOf("$alpha"), c.halo, 1e-5f);
	}

	// The loop left the last halo value here, so the marker has to be set again before checking
	// that nothing is written.
	m_Material.FindDefinedVar("$alpha")->SetFloatValue(kUnset);
	halo->OnBind(static_cast<IClientRenderable *>(&m_NotAnEntity));
	EXPECT_EQ(FloatOf("$alpha"), kUnset);
}

// Adds the three variables the pupil proxy works with. $lighting is both input and output: each
// bind moves it towards the light at the eyes and derives the frame from it, so it carries the
// state from one bind to the next.
class PupilProxyTest : public EntityProxyTest
{
protected:
	PupilProxyTest()
	{
		Var("$iris")->SetTextureValue(Texture(10));
		// No valid frame is negative, so -3 shows that the frame was not written.
		Var("$frame")->SetIntValue(-3);
		Var("$lighting")->SetFloatValue(0.5f);
	}
	IMaterialProxy *StartPupil() { return Start("Pupil", {{"TextureVar", "$iris"}, {"TextureFrameNumVar", "$frame"}}); }
};

TEST_F(PupilProxyTest, TheLightAtTheEyesMovesTheFrameAtTheCloseAndOpenRates)
{
	IMaterialProxy *pupil = StartPupil();
	ASSERT_NE(pupil, nullptr);
	m_Engine.m_Light = Vector(4, 4, 4); // full light: intensity 1
	pupil->OnBind(Bound(m_Entity));
	// 0.5 + 0.1 x 0.1 = 0.51, and 10 frames x 0.51 = 5.1 gives frame 5.
	EXPECT_NEAR(FloatOf("$lighting"), 0.51f, 1e-6f) << "at most 0.1 a second over 0.1 s";
	EXPECT_EQ(m_Material.FindDefinedVar("$frame")->GetIntValue(), 5);

	Var("$lighting")->SetFloatValue(1.0f);
	pupil->OnBind(Bound(m_Entity));
	EXPECT_EQ(m_Material.FindDefinedVar("$frame")->GetIntValue(), 9) << "10 x 1 is limited to the last frame";

	m_Engine.m_Light = Vector(0, 0, 0);
	pupil->OnBind(Bound(m_Entity));
	// 1 - 0.03 x 0.1 = 0.997, and 10 x 0.997 = 9.97 is cut to frame 9, not rounded up.
	EXPECT_NEAR(FloatOf("$lighting"), 0.997f, 1e-6f) << "opens at 0.03 a second";
	EXPECT_EQ(m_Material.FindDefinedVar("$frame")->GetIntValue(), 9);
}

TEST_F(PupilProxyTest, ATextureWithoutFramesIsLeftAlone)
{
	// Replaces the fixture's ten-frame texture before the proxy starts. $lighting must stay put as
	// well, not only the frame.
	Var("$iris")->SetTextureValue(Texture(0));
	IMaterialProxy *pupil = StartPupil();
	ASSERT_NE(pupil, nullptr);
	pupil->OnBind(Bound(m_Entity));
	EXPECT_EQ(m_Material.FindDefinedVar("$frame")->GetIntValue(), -3);
	EXPECT_EQ(FloatOf("$lighting"), 0.5f);
}

// Built on EntityProxyTest because the constructor of PupilProxyTest would define $lighting.
TEST_F(EntityProxyTest, PupilWithoutLightingFailsWithItsWarning)
{
	Var("$iris")->SetTextureValue(Texture(10));
	Var("$frame")->SetIntValue(0);
	CSpewCapture spew;
	EXPECT_EQ(Start("Pupil", {{"TextureVar", "$iris"}, {"TextureFrameNumVar", "$frame"}}), nullptr);
	EXPECT_TRUE(spew.Contains("Materials using the pupil proxy must have a field called $lighting which has a value "
							  "of 0.5!\n"));
	EXPECT_EQ(Start("Pupil", {{"TextureVar", "$missing"}, {"TextureFrameNumVar", "$frame"}}), nullptr);
}

// Wrapping takes the remainder: 6 of 4 gives 2. Without wrapping, an index above the frame count
// gives the last frame, while one equal to it still gives remainder 0. Negative indices end at 0
// in both modes.
TEST(ToggleTextureFrame, WrapsOrHoldsTheLastFrame)
{
	const struct
	{
		int index, frames;
		bool wrap;
		int expected;
	} cases[] = {
		{6, 4, true, 2},
		{6, 4, false, 3}, // past the frames without wrapping: the last one, not one past it
		{5, 4, false, 3},
		{4, 4, false, 0}, // the remainder, as before
		{3, 4, false, 3},
		{-1, 4, true, 0}, // never a negative frame
		{-9, 4, false, 0},
		{7, 1, false, 0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(ToggleTextureFrame(c.index, c.frames, c.wrap), c.expected)
			<< c.index << " of " << c.frames << (c.wrap ? " wrapping" : "");
}

TEST_F(EntityProxyTest, ToggleTextureSetsTheEntitysFrame)
{
	CFramesTexture *texture = Texture(4);
	Var("$toggle")->SetTextureValue(texture);
	Var("$toggleframe")->SetIntValue(-3);
	IMaterialProxy *wrapping =
		Start("ToggleTexture", {{"toggleTextureVar", "$toggle"}, {"toggleTextureFrameNumVar", "$toggleframe"}});
	// Both proxies write the same frame variable, so each check must follow directly after its own
	// bind. Leaving out toggleShouldWrap means wrapping.
	IMaterialProxy *holding = Start("ToggleTexture", {{"toggleTextureVar", "$toggle"},
		{"toggleTextureFrameNumVar", "$toggleframe"}, {"toggleShouldWrap", "0"}});
	ASSERT_NE(wrapping, nullptr);
	ASSERT_NE(holding, nullptr);
	m_Entity.m_iTextureFrameIndex = 6;
	wrapping->OnBind(Bound(m_Entity));
	EXPECT_EQ(m_Material.FindDefinedVar("$toggleframe")->GetIntValue(), 2);
	holding->OnBind(Bound(m_Entity));
	EXPECT_EQ(m_Material.FindDefinedVar("$toggleframe")->GetIntValue(), 3);

	// No frames, no entity, nothing bound: the frame stays.
	texture->m_nFrames = 0;
	// The holding proxy left 3, whereas a working bind of this one would write 2, so a 3 at the
	// end proves that all three binds were ignored.
	wrapping->OnBind(Bound(m_Entity));
	// With the frames back, only the lack of an entity can stop the next two binds.
	texture->m_nFrames = 4;
	wrapping->OnBind(static_cast<IClientRenderable *>(&m_NotAnEntity));
	wrapping->OnBind(nullptr);
	EXPECT_EQ(m_Material.FindDefinedVar("$toggleframe")->GetIntValue(), 3);

	EXPECT_EQ(Start("ToggleTexture", {{"toggleTextureVar", "$toggle"}}), nullptr) << "the frame variable is required";
}

TEST_F(EntityProxyTest, CamoNeverStarts)
{
	EXPECT_EQ(Start("Camo"), nullptr);
}
} // namespace
