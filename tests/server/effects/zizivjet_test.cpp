// The gas jet: its facing by classname, its emission switch and its inputs.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "server/effects/zizivjet.h"

namespace
{
// Builds a jet by key value and spawn, then drives it by named inputs as the map's entity system
// would, reading the results from its public fields.
class ZizivJetTest : public EntityTest<>
{
protected:
	// The key value has to be applied before the spawn, which turns "InitialState" into the
	// emission state that the tests read.
	CZizivJet *Spawned(const char *classname, const char *initialState)
	{
		CZizivJet *jet = Make<CZizivJet>(classname);
		jet->ApplyKeyValue("InitialState", initialState);
		jet->SpawnEntity();
		return jet;
	}

	// Each input carries a float. The switch inputs are sent with 0, and TurnOn still ends at 1,
	// so the value does not decide them.
	static void Input(CZizivJet *jet, const char *name, float value = 0.0f)
	{
		variant_t argument;
		argument.AssignFloat(value);
		jet->ReceiveInput(name, nullptr, nullptr, argument, 0);
	}
};
} // namespace

TEST_F(ZizivJetTest, TheSteamJetFacesLeftAndEmissionWaitsForItsInputs)
{
	CZizivJet *ziziv = Spawned("env_ziziv", "0");
	EXPECT_FALSE(ziziv->m_bFaceLeft);
	EXPECT_EQ(ziziv->m_bEmit, 0);
	EXPECT_EQ(ziziv->m_flRollSpeed, 8.0f);
	Input(ziziv, "Toggle");
	EXPECT_EQ(ziziv->m_bEmit, 1);
	Input(ziziv, "Toggle");
	EXPECT_EQ(ziziv->m_bEmit, 0);
	Input(ziziv, "TurnOn");
	EXPECT_EQ(ziziv->m_bEmit, 1);
	Input(ziziv, "TurnOff");
	EXPECT_EQ(ziziv->m_bEmit, 0);

	CZizivJet *steam = Spawned("env_steamjet", "1");
	EXPECT_TRUE(steam->m_bFaceLeft);
	EXPECT_EQ(steam->m_bEmit, 1);
}

TEST_F(ZizivJetTest, FloatInputsSetTheirFields)
{
	// The four values differ, so an input that wrote to another's field would show.
	CZizivJet *jet = Spawned("env_ziziv", "0");
	Input(jet, "JetLength", 64.0f);
	Input(jet, "SpreadSpeed", 15.0f);
	Input(jet, "Speed", 228.0f);
	Input(jet, "Rate", 72.0f);
	EXPECT_EQ(jet->m_JetLength, 64.0f);
	EXPECT_EQ(jet->m_SpreadSpeed, 15.0f);
	EXPECT_EQ(jet->m_Speed, 228.0f);
	EXPECT_EQ(jet->m_Rate, 72.0f);
}
