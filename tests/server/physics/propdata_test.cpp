// Prop data applied to an entity: bases in order, the kept base name, the
// keys' defaults and exceptions, the largest chunk size, interactions, chunk
// picks, and the file's faults (missing bases, bases that name themselves).
#include <gtest/gtest.h>

#include <string>

#include "entitytest.h"
#include "game_shared/core/gamestringpool.h"
#include "memoryfilesystem.h"
#include "propdataentity.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/physics/propdata.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"
#include "vstdlib/random.h"

namespace
{
// B1 builds on B2, so a prop based on B1 gets both. Self names itself, to test the nesting limit.
// WoodChunks comes before WoodChunksLarge on purpose for lookups by the beginning of a name, and
// Empty is a type with nothing to pick.
const char kPropDataText[] = R"(
"PropData"
{
	"B2" { "dmg.bullets" "2" "health" "20" "allowstatic" "1" }
	"B1" { "base" "B2" "dmg.bullets" "3" "breakable_model" "WoodChunks" "breakable_count" "4" }
	"Self" { "base" "Self" }
	"BreakableModels"
	{
		"WoodChunks" { "models/wood/a.mdl" "1" "models/wood/b.mdl" "1" "models/wood/c.mdl" "1" }
		"WoodChunksLarge" { "models/wood/large.mdl" "1" }
		"Empty" { }
		"GlassChunks" { "models/glass/a.mdl" "1" }
	}
}
)";

// Loads the text above through the real prop data system, with an in-memory file system and a
// seeded random stream in place of the globals.
class PropDataTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Files.AddFile("scripts/propdata.txt", kPropDataText, "GAME");
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_pSavedRandom = random_stream;
		m_Random.SetSeed(99);
		random_stream = &m_Random;
		// Reads the file, so the in-memory file system has to be in place by now.
		g_PropDataSystem.OnLevelLoadBeforeEntities();
	}
	void TearDown() override
	{
		// The system outlives the fixture, so its tree is dropped here and the next test starts
		// from a fresh load.
		g_PropDataSystem.OnLevelUnloadAfterEntities();
		g_pFullFileSystem = m_pSavedFiles;
		random_stream = m_pSavedRandom;
		if (m_pSection)
			m_pSection->Destroy();
		EntityTest::TearDown();
	}

	// A model's key text: a "prop_data" block and the interaction blocks.
	KeyValues *ModelKeys(const char *text)
	{
		// Call it once in a test: the fixture keeps a single pointer, and TearDown destroys the
		// section it points to.
		m_pSection = new KeyValues("ModelKeys");
		EXPECT_TRUE(m_pSection->LoadFromText("model", ("\"model\" { " + std::string(text) + " }").c_str()));
		return m_pSection;
	}

	CPropDataEntity *MakeProp(const char *classname = "prop_physics")
	{
		CPropDataEntity *prop = Make<CPropDataEntity>(classname);
		// The box measures 64 x 32 x 8, which the largest chunk size is worked out from.
		prop->SetCollisionBounds(Vector(-32, -16, -4), Vector(32, 16, 4));
		return prop;
	}

	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	CUniformRandomStream m_Random;
	IUniformRandomStream *m_pSavedRandom = nullptr;
	KeyValues *m_pSection = nullptr;
};
} // namespace

TEST_F(PropDataTest, BasesApplyDeepestFirstAndTheFirstBaseIsKept)
{
	KeyValues *keys = ModelKeys(R"("prop_data" { "base" "B1" "dmg.bullets" "5" "blockLOS" "0.5" "multiplayer_break" "BOTH" }
		"physgun_interactions" { "onfirstimpact" "Impale" "onlaunch" "spin_zaxis" }
		"fire_interactions" { "flammable" "no" })");
	CPropDataEntity *prop = MakeProp();
	prop->m_spawnflags = 2 | 4;
	// The section is passed next to its "prop_data" block because the interaction blocks are
	// siblings of that block, not part of it.
	EXPECT_EQ(g_PropDataSystem.ParsePropSection(prop, keys->LookupKey("prop_data"), keys), PARSE_SUCCEEDED_ALLOWED_STATIC)
		<< "allowstatic of the deepest base carries through";
	// The bullet multiplier is set three times: 2 from B2, 3 from B1 and 5 from the model's own
	// keys, so the nearest setting wins.
	EXPECT_EQ(prop->m_BulletHistory, "235");
	EXPECT_STREQ(prop->m_iszBasePropData, "B1");
	// Only B2 sets health, so its value reaches the prop through two levels.
	EXPECT_EQ(prop->m_iHealth, 20);
	EXPECT_EQ(prop->m_spawnflags, 4) << "health clears spawn flag 2";
	EXPECT_STREQ(prop->m_iszBreakableModel, "WoodChunks");
	EXPECT_EQ(prop->m_iBreakableCount, 4);
	EXPECT_EQ(prop->m_iBlocksLOS, 0) << "0.5 reads as 0";
	EXPECT_EQ(prop->m_iWalkable, -1) << "an absent key leaves the setting alone";
	// The value is written in capitals in the text, so the case of the word does not matter.
	EXPECT_EQ(prop->m_mpBreakMode, MULTIPLAYER_BREAK_BOTH);
	EXPECT_EQ(prop->m_iMaxBreakableSize, 2) << "64 x 32 x (8 taken as 1) / 1024";
	// Exactly these two bits: "flammable" set to "no" adds none.
	EXPECT_EQ(prop->m_iInteractions, (1 << PROPINTER_PHYSGUN_FIRST_IMPALE) | (1 << PROPINTER_PHYSGUN_LAUNCH_SPIN_Z));
}

// The test entity notes each multiplier's whole part: one past the int range
// is noted at the range's end (the prop-data fuzz target feeds such numbers).
TEST_F(PropDataTest, AMultiplierPastTheIntRangeIsNotedAtTheRangesEnd)
{
	KeyValues *keys = ModelKeys(R"("prop_data" { "dmg.bullets" "99999999999" })");
	CPropDataEntity *prop = MakeProp();
	g_PropDataSystem.ParsePropSection(prop, keys->LookupKey("prop_data"), keys);
	// Compared with 2 to the power of 31, because a float cannot hold 2147483647 exactly.
	EXPECT_GE(prop->GetDmgModBullet(), 2147483648.0f) << "the multiplier itself is past the int range";
	EXPECT_EQ(prop->m_BulletHistory, "2147483647");
}

TEST_F(PropDataTest, OverrideClassesKeepTheMapsHealthAndExplosion)
{
	KeyValues *keys = ModelKeys(R"("prop_data" { "health" "50" "explosive_damage" "100" "explosive_radius" "200" "multiplayer_break" "sometimes" })");
	// The class name alone makes the difference: it keeps health and explosion values from being
	// taken from the model.
	CPropDataEntity *prop = MakeProp("prop_physics_override");
	// Values set beforehand tell kept from replaced. Health stays 7, while the break mode leaves 1
	// for the default, because "sometimes" is not a known mode.
	prop->m_iHealth = 7;
	prop->m_mpBreakMode = 1;
	EXPECT_EQ(g_PropDataSystem.ParsePropSection(prop, keys->LookupKey("prop_data"), keys), PARSE_SUCCEEDED);
	EXPECT_EQ(prop->m_iHealth, 7);
	EXPECT_EQ(prop->m_explodeDamage, 0.0f);
	EXPECT_EQ(prop->m_explodeRadius, 0.0f);
	EXPECT_EQ(prop->m_mpBreakMode, MULTIPLAYER_BREAK_DEFAULT);
}

TEST_F(PropDataTest, BadBasesAndEntitiesWithoutPropData)
{
	CPropDataEntity *prop = MakeProp();
	// The warning names the model, so the prop needs one.
	prop->m_ModelName = MakePooledString("models/crate.mdl");
	{
		CSpewCapture spew;
		EXPECT_EQ(g_PropDataSystem.ParsePropBase(prop, "Nowhere"), PARSE_FAILED_BAD_DATA);
		EXPECT_EQ(spew.Text(SPEW_WARNING),
			"prop_physics 'models/crate.mdl' has a base specified as 'Nowhere', but there is no matching entry in "
			"propdata.txt.\n");
	}
	{
		CSpewCapture spew;
		// Every level finds the same base again, so only the depth limit of 16 ends the descent;
		// it fails with a warning.
		EXPECT_EQ(g_PropDataSystem.ParsePropBase(prop, "Self"), PARSE_FAILED_BAD_DATA) << "a base naming itself ends";
		EXPECT_NE(spew.Text(SPEW_WARNING).find("nested deeper than 16"), std::string::npos);
	}

	CBaseEntity *plain = Make<CBaseEntity>("info_target");
	// B2 itself is valid. The parse fails because a plain entity cannot take prop data.
	EXPECT_EQ(g_PropDataSystem.ParsePropBase(plain, "B2"), PARSE_FAILED_BAD_DATA);

	// After the level ends the tree is gone; the file was loaded once.
	g_PropDataSystem.OnLevelUnloadAfterEntities();
	// The same base exists while a level is loaded. TearDown unloads once more after this, so
	// unloading twice has to work.
	EXPECT_EQ(g_PropDataSystem.ParsePropBase(prop, "B2"), PARSE_FAILED_BAD_DATA);
}

TEST_F(PropDataTest, ChunkPicks)
{
	EXPECT_EQ(g_PropDataSystem.ChunkTypes().Count(), 4);
	// Picks are random, so they are repeated to make a wrong one likely to show.
	for (int i = 0; i < 20; ++i)
	{
		EXPECT_STREQ(g_PropDataSystem.PickChunkModel("WoodChunks", 0), "models/wood/a.mdl")
			<< "size 0 picks the first model; the first type whose name begins so";
		// The beginning of a name is enough, and WoodChunks is the first match. Size 1 allows the
		// first two models, so c.mdl must never come up.
		const std::string any = g_PropDataSystem.PickChunkModel("Wood", 1);
		EXPECT_TRUE(any == "models/wood/a.mdl" || any == "models/wood/b.mdl") << any;
	}
	EXPECT_EQ(g_PropDataSystem.PickChunkModel("Empty", -1), nullptr) << "a type without models gives none";
	EXPECT_EQ(g_PropDataSystem.PickChunkModel("Metal", -1), nullptr);
}

TEST(PropDataModeTest, AutoMultiplayerPhysicsMode)
{
	// With the first three numbers at 10 the result is 3 even when the fourth is 100. With them at
	// 20 the fourth decides: 5 gives 2 and 8 gives 1.
	EXPECT_EQ(AutoMultiplayerPhysicsMode(10, 10, 10, 100), 3);
	EXPECT_EQ(AutoMultiplayerPhysicsMode(20, 20, 20, 5), 2);
	EXPECT_EQ(AutoMultiplayerPhysicsMode(20, 20, 20, 8), 1);
}
