// The decal emitter in the server's compilation: the script's groups and
// weights, picks in proportion to the weights, and the game materials'
// groups.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "memoryfilesystem.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/util/decalemitter.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "vstdlib/random.h"

namespace
{
// Loads a small decal script from an in-memory file system and checks the emitter's picks against
// the engine's decal indices. The emitter reads its script and draws its random numbers through
// global pointers, which the fixture redirects to its own members for the length of a test. A test
// loads the script first, then runs the level-load hook, and only then picks.
class DecalEmitterTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Files.AddFile("scripts/decals_subrect.txt",
			"\"Impact.Concrete\" { \"decals/shot1\" \"1\" \"decals/shot2\" \"3\" }\n"
			"\"Impact.Metal\" { \"decals/metal1\" \"1\" }\n"
			"\"TranslationData\" { \"M\" \"Impact.Metal\" \"W\" \"Impact.Wood\" }\n",
			"GAME");
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_pSavedRandom = random_stream;
		// A fixed seed makes the 10000 picks the same on each run, so the tolerance cannot fail by
		// chance.
		m_Random.SetSeed(1234);
		random_stream = &m_Random;
	}
	void TearDown() override
	{
		// The globals point at members of this fixture and must be put back before those are
		// destroyed.
		g_pFullFileSystem = m_pSavedFiles;
		random_stream = m_pSavedRandom;
		EntityTest::TearDown();
	}
	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	CUniformRandomStream m_Random;
	IUniformRandomStream *m_pSavedRandom = nullptr;
};
} // namespace

TEST_F(DecalEmitterTest, PicksFollowTheWeights)
{
	CDecalEmitterSystem emitter;
	CSpewCapture spew;
	emitter.LoadDecalsFromScript("scripts/decals_subrect.txt");
	// The bad 'W' entry is reported once, at loading; the rest of the script stays usable.
	EXPECT_EQ(spew.Text(), "CDecalEmitterSystem::LoadDecalsFromScript:  Translation for game material type 'W' "
						   "references unknown decal 'Impact.Wood'\n");
	emitter.OnLevelLoadBeforeEntities();
	const int shot1 = m_Engine.PrecacheDecal("decals/shot1", false);
	const int shot2 = m_Engine.PrecacheDecal("decals/shot2", false);
	int counts[2] = {};
	for (int i = 0; i < 10000; i++)
	{
		const int picked = emitter.PickDecalIndex("Impact.Concrete");
		ASSERT_TRUE(picked == shot1 || picked == shot2) << picked;
		++counts[picked == shot2 ? 1 : 0];
	}
	// Weight 3 against weight 1: three quarters, within 5 %.
	EXPECT_NEAR(counts[1] / 10000.0, 0.75, 0.05);
	EXPECT_EQ(emitter.PickDecalIndex("Impact.None"), -1);

	// 'M' has a translation and switches the group. 'C' has none and 'W' names an unknown group,
	// so both keep the group asked for, while '-' gives an empty name.
	EXPECT_STREQ(emitter.GroupForMaterial("Impact.Concrete", 'M'), "Impact.Metal");
	EXPECT_STREQ(emitter.GroupForMaterial("Impact.Concrete", 'C'), "Impact.Concrete");
	EXPECT_STREQ(emitter.GroupForMaterial("Impact.Concrete", '-'), "");
	EXPECT_STREQ(emitter.GroupForMaterial("Impact.Concrete", 'W'), "Impact.Concrete");
}
