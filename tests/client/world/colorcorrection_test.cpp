// The colour-correction entities: a lookup registered once from the
// received name, the point entity's weight by player 1's distance (full
// within the minimum, none at the maximum, 0 while disabled), the volume's
// weight as received, nothing without the system.
#include "client/core/engineinterfaces.h"
#include "client/world/colorcorrection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/player/baseplayer.h"
#include "engine/icolorcorrection.h"
#include "testglobals.h"
#include "tier1/appsystems.h"

namespace
{
// A handle is an index into m_Weights, and the calls are joined into one string so that a test can
// compare their order as well as their arguments.
class CRecordingColorCorrection final : public IColorCorrectionSystem
{
public:
	int AddLookup(const char *name) override
	{
		m_Calls += std::string("add ") + name + ";";
		// Starts below any real weight, so a lookup that was never weighted cannot be taken for
		// one set to 0.
		m_Weights.push_back(-1.0f);
		return static_cast<int>(m_Weights.size()) - 1;
	}
	void LockLookup(int handle) override { m_Calls += "lock;"; }
	bool LoadLookup(int handle, const char *fileName) override
	{
		m_Calls += std::string("load ") + fileName + ";";
		return true;
	}
	void UnlockLookup(int handle) override { m_Calls += "unlock;"; }
	// The checked access throws for a handle that was never given out; -1 turns into a huge index
	// and fails the test.
	void SetLookupWeight(int handle, float weight) override { m_Weights.at(static_cast<size_t>(handle)) = weight; }
	std::string m_Calls;
	std::vector<float> m_Weights;
};

class ColorCorrectionEntityTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedSystem = g_pColorCorrection;
		g_pColorCorrection = &m_System;
		m_pSavedList = cl_entitylist;
		cl_entitylist = &m_List;
		m_pPlayer = std::make_unique<C_BasePlayer>();
		// Entity index 1 makes this the player whose distance is measured. The test's list must
		// already be in place, since the player joins it here.
		m_pPlayer->InitNetworkedEntity(1, 1);
	}
	void TearDown() override
	{
		// The player leaves the test's list before the list goes back.
		m_pPlayer.reset();
		g_pColorCorrection = m_pSavedSystem;
		cl_entitylist = m_pSavedList;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 5.0f};
	CRecordingColorCorrection m_System;
	IColorCorrectionSystem *m_pSavedSystem = nullptr;
	CClientEntityList m_List;
	CClientEntityList *m_pSavedList = nullptr;
	std::unique_ptr<C_BasePlayer> m_pPlayer;
};
} // namespace

TEST_F(ColorCorrectionEntityTest, ThePointEntityWeighsByPlayerOnesDistance)
{
	C_ColorCorrection correction;
	std::strcpy(correction.m_netLookupFilename, "materials/correction/room.raw");
	correction.m_vecOrigin.Init(100, 0, 0);
	correction.m_minFalloff = 100.0f;
	correction.m_maxFalloff = 300.0f;
	correction.m_maxWeight = 0.8f;
	correction.m_bEnabled = true;
	correction.OnDataChanged(DATA_UPDATE_CREATED);
	// A second update with the same name must add nothing: the string below holds a single add,
	// lock, load and unlock.
	correction.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(m_System.m_Calls,
		"add materials/correction/room.raw;lock;load materials/correction/room.raw;unlock;");
	ASSERT_EQ(correction.m_hLookup, 0);

	const struct
	{
		float x;
		float weight;
	} cases[] = {{100, 0.8f}, {200, 0.8f}, {300, 0.4f}, {400, 0.0f}, {1000, 0.0f}};
	// The entity stands at x 100, so the distance is x - 100. At x 300 it is 200, halfway from 100
	// to 300, which gives 0.8 * (300 - 200) / (300 - 100) = 0.4.
	for (const auto &c : cases)
	{
		m_pPlayer->SetAbsoluteOrigin(Vector(c.x, 0, 0));
		correction.RunClientThink();
		EXPECT_FLOAT_EQ(m_System.m_Weights[0], c.weight) << c.x;
	}
	correction.m_bEnabled = false;
	correction.RunClientThink();
	EXPECT_EQ(m_System.m_Weights[0], 0.0f);

	// Equal distances: full weight up to them, none beyond.
	correction.m_bEnabled = true;
	// The falloff range now has no length, so dividing by it would be a division by zero. The
	// weight has to step from 0.8 at 100 straight to 0.
	correction.m_maxFalloff = correction.m_minFalloff;
	EXPECT_EQ(correction.WeightAtDistance(100.0f), 0.8f);
	EXPECT_EQ(correction.WeightAtDistance(100.5f), 0.0f);
}

TEST_F(ColorCorrectionEntityTest, TheVolumeTakesItsWeightAndNothingHappensWithoutTheSystem)
{
	C_ColorCorrectionVolume volume;
	std::strcpy(volume.m_lookupFilename, "volume.raw");
	volume.m_Weight = 0.25f;
	volume.OnDataChanged(DATA_UPDATE_CREATED);
	volume.RunClientThink();
	// Stops the test here if no lookup was added, before the next line reads the first weight.
	ASSERT_EQ(m_System.m_Weights.size(), 1u);
	EXPECT_EQ(m_System.m_Weights[0], 0.25f);

	// TearDown restores the saved pointer, so the test need not. The recorder itself lives on and
	// can show that nothing more reached it.
	g_pColorCorrection = nullptr;
	C_ColorCorrection correction;
	correction.OnDataChanged(DATA_UPDATE_CREATED);
	correction.RunClientThink();
	EXPECT_EQ(correction.m_hLookup, -1);
	// The one entry is the volume's, added earlier.
	EXPECT_EQ(m_System.m_Weights.size(), 1u);
	EXPECT_FALSE(correction.WantsToBeDrawn());
}
