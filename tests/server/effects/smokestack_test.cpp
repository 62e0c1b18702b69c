// env_smokestack: the wind from its angle and speed, the lights it takes
// from the particle lights of its name, the numbered material series (and
// an empty material), the default material, and the emission switch.
#include <gtest/gtest.h>

#include "effectentitytest.h"
#include "memoryfilesystem.h"
#include "server/effects/smokestack.h"
#include "server/mapents/particlelight.h"
#include "tier1/appsystems.h"

namespace
{
// Spawns smoke stacks from key lists and checks what they derive from them: a wind vector, light
// records copied from matching light entities, and a list of precached materials. Material files
// are looked up through the global file system pointer, which the fixture swaps for one in memory,
// so each case decides which numbered files exist. Some results appear at spawn and others only
// after ActivateOnLevelStart, so the cases call that step themselves.
class SmokeStackTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
	}
	void TearDown() override
	{
		// The pointer must be put back before the fixture dies, since m_Files dies with it.
		g_pFullFileSystem = m_pSavedFiles;
		EffectEntityTest::TearDown();
	}
	CSmokeStack *Stack(const std::vector<std::pair<std::string, std::string>> &keys, const char *name = "stack")
	{
		return Spawn<CSmokeStack>("env_smokestack", name, keys);
	}
	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
};
} // namespace

TEST_F(SmokeStackTest, TheWindComesFromItsAngleAndSpeedOrItsVector)
{
	// Ten units at 90 degrees is (10 cos 90, 10 sin 90) = (0, 10); only the computed components
	// need a tolerance.
	CSmokeStack *stack = Stack({{"WindAngle", "90"}, {"WindSpeed", "10"}});
	EXPECT_NEAR(stack->m_vWind.x, 0.0f, 1e-5f);
	EXPECT_NEAR(stack->m_vWind.y, 10.0f, 1e-5f);
	EXPECT_EQ(stack->m_vWind.z, 0.0f);
	stack->ApplyKeyValue("Wind", "1 2");
	EXPECT_EQ(stack->m_vWind, Vector(1, 2, 0)) << "a component the text lacks keeps its value";
	// The angle of 90 given earlier is remembered, so the new speed rebuilds the whole vector and
	// discards the one set by the Wind key.
	stack->ApplyKeyValue("WindSpeed", "20");
	EXPECT_NEAR(stack->m_vWind.y, 20.0f, 1e-5f) << "the later key wins";
}

TEST_F(SmokeStackTest, LightsOfItsNameColourItsRecords)
{
	CParticleLight *sun = Make<CParticleLight>("env_particlelight");
	// The stack is called "stack": the names have to match without regard to case.
	sun->ApplyKeyValue("PSName", "STACK");
	sun->ApplyKeyValue("Color", "255 128 0");
	sun->ApplyKeyValue("Intensity", "300");
	sun->ApplyKeyValue("Directional", "1");
	sun->SetAbsoluteOrigin(Vector(10, 20, 30));
	CParticleLight *other = Make<CParticleLight>("env_particlelight");
	other->ApplyKeyValue("PSName", "another");
	CParticleLight *unnamed = Make<CParticleLight>("env_particlelight");

	CSmokeStack *stack = Stack({});
	stack->ActivateOnLevelStart();
	EXPECT_NEAR(stack->m_DirLight.m_vColor.x, 1.0f, 1e-5f);
	// Colours are bytes scaled to one: 128 / 255 is about 0.50196.
	EXPECT_NEAR(stack->m_DirLight.m_vColor.y, 0.50196f, 1e-5f);
	EXPECT_EQ(stack->m_DirLight.m_vColor.z, 0.0f);
	EXPECT_EQ(stack->m_DirLight.m_flIntensity, 300.0f);
	EXPECT_EQ(stack->m_DirLight.m_vPos, Vector(10, 20, 30));
	EXPECT_EQ(stack->m_AmbientLight.m_flIntensity, 0.0f) << "no ambient light of its name";

	CSmokeStack *anonymous = Stack({}, nullptr);
	anonymous->ActivateOnLevelStart();
	EXPECT_EQ(anonymous->m_AmbientLight.m_flIntensity, unnamed->m_flIntensity) << "no name matches no name";
	// The light was given no colour, and its default of 1 in each channel is scaled like any other
	// byte.
	EXPECT_NEAR(anonymous->m_AmbientLight.m_vColor.x, 1.0f / 255.0f, 1e-6f);
}

TEST_F(SmokeStackTest, ANumberedMaterialBringsItsSeries)
{
	// The series name drops the last character of the base name and appends a number, so
	// SmokeStack leads to SmokeStac1. Number 3 is absent, which ends the series before the
	// existing 4. The base material is precached although no file of that name was added.
	m_Files.AddFile("materials/particle/SmokeStac1.vmt", "x");
	m_Files.AddFile("materials/particle/SmokeStac2.vmt", "x");
	m_Files.AddFile("materials/particle/SmokeStac4.vmt", "x");
	CSmokeStack *stack = Stack({{"SmokeMaterial", "particle/SmokeStack"}});
	EXPECT_STREQ(stack->m_strMaterialModel, "particle/SmokeStack.vmt");
	const std::vector<std::string> expected = {
		"particle/SmokeStack.vmt", "particle/SmokeStac1.vmt", "particle/SmokeStac2.vmt"};
	EXPECT_EQ(m_Engine.ModelPrecaches(), expected) << "up to the first number missing";
}

TEST_F(SmokeStackTest, AnEmptyMaterialHasNoSeries)
{
	// The name is a bare number, which a series built on no base name would find; the precache
	// list below shows that it is not picked up.
	m_Files.AddFile("materials/1.vmt", "x");
	CSmokeStack *stack = Stack({{"SmokeMaterial", ""}});
	EXPECT_STREQ(stack->m_strMaterialModel, ".vmt");
	EXPECT_EQ(m_Engine.ModelPrecaches(), std::vector<std::string>{".vmt"});
}

TEST_F(SmokeStackTest, WithoutAMaterialTheDefaultComesAtLevelStart)
{
	CSmokeStack *stack = Stack({{"InitialState", "1"}});
	// Spawning leaves the model index unset; activation fills in the default material.
	EXPECT_EQ(stack->m_iMaterialModel, -1) << "sent as 0";
	EXPECT_EQ(stack->m_bEmit, 1);
	stack->ActivateOnLevelStart();
	EXPECT_EQ(stack->m_iMaterialModel, m_Engine.GetModelIndex("particle/SmokeStack.vmt"));
	// Emission is on at spawn, so two toggles switch it off and then on again.
	Input(stack, "Toggle");
	Input(stack, "Toggle");
	EXPECT_EQ(stack->m_bEmit, 1);
	Input(stack, "JetLength", Float(180.0f));
	EXPECT_EQ(stack->m_JetLength, 180.0f);
}
