// The test-map loader: the game's maps load cleanly, the entity text reaches
// the server byte for byte or with only the sound entities, and every kind
// of bad statement is reported with its file and line and skipped while the
// rest is kept.
#include <gtest/gtest.h>

#include <string>

#include "engine/contents.h"
#include "hosttest.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "worldtest.h"

namespace
{
// Reads the map from the source tree named by ZYR_SOURCE_DIR, so the test sees the maps as they
// stand there, whatever directory it runs from. The caller checks for an empty text before it goes
// on.
std::string GameMap(const char *name)
{
	return ReadTextFile(std::string(ZYR_SOURCE_DIR) + "/game/maps/" + name + ".tmap");
}
} // namespace

TEST(TmapLoader, GameMapsLoadWithoutProblems)
{
	for (const char *name : {"test_room", "test_features"})
	{
		const std::string text = GameMap(name);
		ASSERT_FALSE(text.empty()) << name;
		CHostWorld world;
		CSpewCapture spew;
		// Load returns the number of problems it met, so 0 means that no statement was refused.
		// The captured spew is printed on failure to show which one was.
		EXPECT_EQ(CTmapLoader::Load(text.data(), text.size(), name, name, world), 0) << spew.Text();
		EXPECT_TRUE(world.IsFinished());
		EXPECT_GT(world.GetBrushCount(), 8) << name;
		// Model 0 is the world itself, so the brush models that entities name as "*1" and "*2"
		// start at index 1.
		EXPECT_NE(world.GetBrushModel(1), nullptr) << name;
		EXPECT_NE(world.GetBrushModel(2), nullptr) << name;
		// The entity block is handed over as written.
		const size_t begin = text.find("entities\n") + 9;
		// The 9 above is the length of "entities\n", so the slice begins with the block's first
		// byte. The search relies on the opening line coming first, since "end_entities\n" holds
		// the same nine characters.
		const size_t end = text.find("end_entities");
		EXPECT_EQ(world.GetEntityText(), text.substr(begin, end - begin)) << name;
	}
}

TEST(TmapLoader, BoxesBrushesSurfacesAndContents)
{
	CHostWorld world;
	// LoadMapText puts the "tmap 1" header in front, so the text here starts directly with
	// statements.
	ASSERT_EQ(LoadMapText(world, "box 0 0 0 10 20 30 contents water|ladder surface liquid/water props water flags nodraw\n"
								 "brush contents 0x10 props slime\n"
								 "  plane -1 0 0 0\n"
								 "  plane 0 -1 0 0\n"
								 "  plane 0 0 -1 0\n"
								 "  plane 1 1 1 30 surface rock/tip flags sky\n"
								 "end\n"),
		0);
	ASSERT_EQ(world.GetBrushCount(), 2);
	const WorldBrush &box = world.GetBrush(0);
	EXPECT_EQ(box.m_nContents, CONTENTS_WATER | CONTENTS_LADDER);
	EXPECT_EQ(box.m_nSideCount, 6);
	// The six faces of an axis-aligned box already lie along the axes, so no bevels are expected,
	// unlike for the slanted brush below.
	EXPECT_EQ(box.m_nBevelCount, 0);
	EXPECT_EQ(box.m_vecMaxs, Vector(10.0f, 20.0f, 30.0f));
	// A brush holds only the index of its first side, and a side only the index of its surface, so
	// reaching a surface takes two lookups through the world.
	const WorldSurface &water = world.GetSurface(world.GetSide(box.m_nFirstSide).m_nSurface);
	EXPECT_EQ(water.m_Name, "liquid/water");
	EXPECT_EQ(water.m_nFlags, TRACE_SURF_NODRAW);
	EXPECT_EQ(water.m_nSurfaceProps, 1);  // "water" is the first property named

	// The corner of a cube cut off: bounds from its corners, bevels added.
	const WorldBrush &tip = world.GetBrush(1);
	EXPECT_EQ(tip.m_nContents, CONTENTS_SLIME);
	EXPECT_EQ(tip.m_nSideCount, 4);
	EXPECT_GT(tip.m_nBevelCount, 0);
	// The first three planes keep x, y and z at 0 or above, and the last keeps x + y + z at or
	// below 30. With y and z at 0, the farthest corner is at x 30.
	EXPECT_NEAR(tip.m_vecMaxs.x, 30.0f, 1e-3f);
	// Sides keep the order in which their planes were written, so the fourth plane is at offset 3.
	const WorldBrushSide &slanted = world.GetSide(tip.m_nFirstSide + 3);
	EXPECT_NEAR(slanted.m_vecNormal.x, 0.57735f, 1e-5f);
	// The normal 1 1 1 has length sqrt 3, about 1.732. The loader scales it to unit length and
	// must divide the distance by the same length, giving 30 / 1.732 = 17.32; scaling only one of
	// them would move the plane.
	EXPECT_NEAR(slanted.m_flDist, 30.0f / 1.7320508f, 1e-3f);
	const WorldSurface &tipSurface = world.GetSurface(slanted.m_nSurface);
	EXPECT_EQ(tipSurface.m_Name, "rock/tip");
	// This plane names its own surface and flags but no props, so it takes the "slime" given on
	// the brush line.
	EXPECT_EQ(tipSurface.m_PropName, "slime");
	EXPECT_EQ(tipSurface.m_nFlags, TRACE_SURF_SKY);
	// Property indices follow the order of first naming: "water" in the box took 1, so "slime"
	// gets 2. The check below shows that the brush's other sides share that index.
	EXPECT_EQ(tipSurface.m_nSurfaceProps, 2);
	EXPECT_EQ(world.GetSurface(world.GetSide(tip.m_nFirstSide).m_nSurface).m_nSurfaceProps, 2);
}

TEST(TmapLoader, BadStatementsAreReportedWithTheirLineAndSkipped)
{
	struct Case
	{
		std::string body;      // after "tmap 1" (line 1)
		// Searched for as a substring, so an entry may give just the beginning of a longer
		// message.
		const char *message;   // expected in the spew
		bool keepsWhatFollows = true;
	};
	// Syntax errors inside a brush carry their own line, while faults of the finished shape carry
	// the line of "brush". For the shapes, a plane keeps the points whose dot product with its
	// normal is at most its distance: "0 0 1 0" with "0 0 -1 -5" asks for z <= 0 and z >= 5, which
	// encloses nothing, while "0 0 -1 0" instead leaves only z = 0, a sheet without volume. The
	// overlong line is refused although its excess is all comment.
	const Case cases[] = {
		{"frobnicate 1 2\n", "test.tmap:2: unknown statement \"frobnicate\""},
		{"box 0 0 0 10 10\n", "test.tmap:2: box needs six coordinates"},
		{"box 0 0 0 nan 10 10\n", "test.tmap:2: box needs six coordinates"},
		{"box 0 0 0 70000 10 10\n", "test.tmap:2: box needs six coordinates"},
		{"\nbox 10 0 0 0 10 10\n", "test.tmap:3: box minimum must lie below its maximum"},
		{"box 0 0 0 1 1 1 contents lava\n", "test.tmap:2: bad contents \"lava\""},
		{"box 0 0 0 1 1 1 contents 0\n", "test.tmap:2: box skipped: a brush needs contents"},
		{"box 0 0 0 1 1 1 flags shiny\n", "test.tmap:2: bad surface flags \"shiny\""},
		{"box 0 0 0 1 1 1 surface\n", "test.tmap:2: \"surface\" without a value"},
		{"box 0 0 0 1 1 1 colour red\n", "test.tmap:2: unknown option \"colour\""},
		{"box 0 0 0 1 1\x01 1\n", "test.tmap:2: unexpected byte 0x01"},
		{"brush\nplane 0 0 1 0\n", "test.tmap:2: brush without \"end\" skipped", false},
		{"brush\nplane 0 0 1\nend\n", "test.tmap:3: plane needs a normal"},
		{"brush\nbox 0 0 0 1 1 1\nend\n", "test.tmap:3: expected \"plane\" or \"end\" in the brush of line 2"},
		{"brush\nplane 0 0 1 0\nplane 1 0 0 0\nplane 0 1 0 0\nplane 1 1 1 5\nend\n",
			"test.tmap:2: brush skipped: its sides enclose no bounded region"},
		{"brush\nplane 0 0 1 0\nplane 0 0 -1 -5\nplane 1 0 0 1\nplane -1 0 0 1\nplane 0 1 0 1\nplane 0 -1 0 1\nend\n",
			"test.tmap:2: brush skipped: its sides enclose nothing"},
		{"brush\nplane 0 0 1 0\nplane 0 0 -1 0\nplane 1 0 0 1\nplane -1 0 0 1\nplane 0 1 0 1\nplane 0 -1 0 1\nend\n",
			"test.tmap:2: brush skipped: its sides enclose no volume"},
		{"brush\nplane 0 0 0 0\nplane 0 0 -1 0\nplane 1 0 0 1\nplane -1 0 0 1\nend\n",
			"test.tmap:2: brush skipped: a side has no normal"},
		{"brush\nplane 0 0 1 1\nend\n", "test.tmap:2: brush skipped: a brush needs 4 to 32 sides"},
		{"model *0\nbox 0 0 0 1 1 1\n", "test.tmap:2: expected \"model *<number>\""},
		{"model 1\n", "test.tmap:2: expected \"model *<number>\""},
		{"cell 1 0 0 0 1 1 1 area 1\n", "test.tmap:2: cell 1 out of order"},
		{"cell 0 0 0 0 1 1 1 area 0\n", "test.tmap:2: expected \"cell <number> <mins> <maxs> area <number>\""},
		{"cell 0 0 0 0 1 1 1 area 1\nvisible 0 3\n", "test.tmap:3: visibility 0 to 3 skipped: no such cell"},
		{"portal 1 256\n", "test.tmap:2: portal skipped"},
		{"portal 1 2 0 0 0 16 32\n", "test.tmap:2: portal skipped: expected \"portal <area> <area> [<minx>"},
		{"portal 1 2 0 0 0 16 32 x\n", "test.tmap:2: portal box ignored: expected six numbers"},
		{"portal 1 2 16 0 0 0 32 96\n", "test.tmap:2: portal box ignored: box mins exceed its maxs"},
		{"entities\n{\n\"classname\" \"a\"\n}\n", "test.tmap:2: entities block without end_entities", false},
		{"box 0 0 0 1 1 1 //" + std::string(5000, 'x') + "\n", "test.tmap:2: line longer than 4096 characters skipped"},
	};
	// Each case gets its own world and capture, so neither a brush nor a message left by an
	// earlier case can satisfy a later one.
	for (const Case &c : cases)
	{
		CHostWorld world;
		CSpewCapture spew;
		// A good world box after each bad statement survives (except where the
		// bad statement runs to the end of the text).
		const std::string body = c.body + "world\nbox 100 100 100 110 110 110 contents slime\n";
		// Only a lower bound, because the table fixes the message and not how many further reports
		// one bad statement may bring.
		EXPECT_GE(LoadMapText(world, body), 1) << c.body;
		EXPECT_NE(spew.Text().find(c.message), std::string::npos) << c.body << "\n--- spew:\n" << spew.Text();
		if (!c.keepsWhatFollows)
			continue;
		// This must stop the test when it fails: with no brushes the index below would be -1.
		ASSERT_GE(world.GetBrushCount(), 1) << c.body;
		// No entry in the table asks for slime, so finding it on the last brush proves that the
		// good box was kept, even when the case left brushes of its own.
		EXPECT_EQ(world.GetBrush(world.GetBrushCount() - 1).m_nContents, CONTENTS_SLIME) << c.body;
	}
}

TEST(TmapLoader, HeaderMustComeFirst)
{
	const struct
	{
		const char *text;
		const char *message;
	} cases[] = {
		{"box 0 0 0 1 1 1\n", "x.tmap:1: not a test map: the first statement must be \"tmap 1\""},
		{"// comment\n\ntmap 2\nbox 0 0 0 1 1 1\n", "x.tmap:3: unsupported test map version \"2\""},
		{"", "x.tmap:1: not a test map"},
	};
	for (const auto &c : cases)
	{
		CHostWorld world;
		CSpewCapture spew;
		// Exactly 1, since a bad header ends the load: the box after it is neither read nor
		// reported.
		EXPECT_EQ(CTmapLoader::Load(c.text, strlen(c.text), "x.tmap", "x", world), 1);
		EXPECT_NE(spew.Text().find(c.message), std::string::npos) << spew.Text();
		EXPECT_EQ(world.GetBrushCount(), 0);
		// Even a refused map leaves the world finished, only empty.
		EXPECT_TRUE(world.IsFinished());
	}
}

TEST(TmapLoader, BrushModelsCollectTheirBrushes)
{
	CHostWorld world;
	ASSERT_EQ(LoadMapText(world, "box 0 0 0 1 1 1\n"
								 "model *2\nbox -4 -32 0 4 32 96\nbox -1 -1 96 1 1 100\n"
								 "world\nbox 5 5 5 6 6 6\n"
								 "model *2\nbox 10 10 10 11 11 11\n"),
		0);
	// Model numbers may have gaps: "*2" exists although "*1" was never declared.
	EXPECT_EQ(world.GetBrushModel(1), nullptr);
	const EngineModel *door = world.GetBrushModel(2);
	ASSERT_NE(door, nullptr);
	EXPECT_EQ(door->m_Name, "*2");
	EXPECT_EQ(door->m_vecMins, Vector(-4.0f, -32.0f, 0.0f));
	// The second "model *2" adds to the first instead of replacing it, so the bounds join three
	// boxes: x 11 comes from the last, y 32 from the first and z 100 from the second.
	EXPECT_EQ(door->m_vecMaxs, Vector(11.0f, 32.0f, 100.0f));
	// The world's bounds leave out the model's brushes; with them the maximum would be 11, 32,
	// 100.
	EXPECT_EQ(world.GetBrushModel(0)->m_vecMaxs, Vector(6.0f, 6.0f, 6.0f));
}

TEST(TmapLoader, SoundEntitiesPassByteForByte)
{
	// Comments, quoted braces and odd spacing are the server's business.
	const std::string block = "{ \"classname\" \"worldspawn\" // the world\n}\n"
							  "{\n\"classname\"   \"info_target\"\n\"message\" \"a { b // c }\"\n}\n";
	// An empty world is enough here, as neither entity refers to a brush model.
	CHostWorld world;
	std::string out;
	EXPECT_EQ(CTmapLoader::CheckEntityText(block, "e.tmap", 5, world, out), 0);
	EXPECT_EQ(out, block);
}

TEST(TmapLoader, UnsoundEntitiesAreDroppedAndTheRestKeptAsWritten)
{
	CHostWorld world;
	// Gives the "*1" in good2 a model to refer to; without it good2 would be dropped as the "*7"
	// entity is.
	ASSERT_EQ(LoadMapText(world, "model *1\nbox 0 0 0 1 1 1\n"), 0);
	const std::string good1 = "{\n\"classname\" \"worldspawn\"\n}";
	const std::string good2 = "{ \"classname\" \"func_door\" \"model\" \"*1\" }";
	const struct
	{
		std::string bad;
		const char *message;   // line numbers: the block starts at line 10
	} cases[] = {
		{"{\n\"origin\" \"0 0 0\"\n}", "e.tmap:13: entity skipped: it has no \"classname\""},
		{"{\n\"classname\" \"func_wall\"\n\"model\" \"*7\"\n}", "e.tmap:13: entity skipped: it uses brush model \"*7\""},
		{"{\n\"classname\" \"func_wall\"\n\"model\" \"*x\"\n}", "e.tmap:13: entity skipped: it uses brush model \"*x\""},
		{"{\n\"classname\" \"a\"\n\"lonely\"\n}", "e.tmap:13: entity skipped: a key without a value"},
		{"{\n\"classname\" \"a\"\n\"k\" \"}\"\n}", "e.tmap:13: entity skipped: a key without a value"},
		{"{\n\"classname\" \"a\"\n{ \"x\" \"y\" }\n}", "e.tmap:13: entity skipped: a \"{\" inside it"},
		{"junk", "e.tmap:13: expected \"{\" to begin an entity, found \"junk\""},
		{std::string("{\n\"classname\" \"a") + '\0' + "b\"\n}", "e.tmap:13: entity skipped: it holds a NUL byte"},
	};
	for (const auto &c : cases)
	{
		// good1 on lines 10-12, the bad entity from line 13, good2 after it.
		const std::string block = good1 + "\n" + c.bad + "\n" + good2 + "\n";
		std::string out;
		CSpewCapture spew;
		EXPECT_GE(CTmapLoader::CheckEntityText(block, "e.tmap", 10, world, out), 1);
		EXPECT_NE(spew.Text().find(c.message), std::string::npos) << c.bad << "\n--- spew:\n" << spew.Text();
		// The newline after the bad entity goes with it, so no blank line is left between the two
		// good ones.
		EXPECT_EQ(out, good1 + "\n" + good2 + "\n") << c.bad;
	}

	// A text that ends inside an entity keeps the entities before it.
	std::string out;
	CSpewCapture spew;
	EXPECT_EQ(CTmapLoader::CheckEntityText(good1 + "\n{ \"classname\" \"x\"", "e.tmap", 1, world, out), 1);
	EXPECT_NE(spew.Text().find("e.tmap:4: entity skipped: the text ends inside it"), std::string::npos) << spew.Text();
	EXPECT_EQ(out, good1 + "\n");
}

TEST(TmapLoader, ReportsAreCappedButCounted)
{
	std::string body;
	for (int i = 0; i < 150; ++i)
		body += "oops\n";
	CHostWorld world;
	CSpewCapture spew;
	// The return value counts all 150 problems, although the spew stops after 100 of them and one
	// closing notice.
	EXPECT_EQ(LoadMapText(world, body), 150);
	size_t lines = 0;
	// Counting goes entry by entry, each adding 0 or 1, so the closing notice is not counted.
	for (const CSpewCapture::Entry &entry : spew.Entries())
		lines += entry.text.find("unknown statement") != std::string::npos;
	EXPECT_EQ(lines, 100u);
	EXPECT_NE(spew.Text().find("test.tmap: further problems are not reported"), std::string::npos);
}

TEST(TmapLoader, GameLumpsAreKeptByIdentifierWithPlainFileNames)
{
	const char *text = "tmap 1\n"
					   "gamelump dprp 4 test_detail.dprp\n"
					   "gamelump dplt 0 lighting-1.bin\n"
					   "gamelump dprp 5 again.dprp\n"      // the identifier again
					   "gamelump dplh 0 ../secret\n"       // not a plain name
					   "gamelump dplh 0 .hidden\n"
					   "gamelump toolong 0 x.bin\n"
					   "gamelump dplh -1 x.bin\n"
					   "box 0 0 0 1 1 1\n";
	CHostWorld world;
	CSpewCapture spew;
	EXPECT_EQ(CTmapLoader::Load(text, strlen(text), "x.tmap", "x", world), 5) << spew.Text();
	EXPECT_TRUE(spew.Contains("x.tmap:4: game lump dprp skipped")) << spew.Text();
	EXPECT_TRUE(spew.Contains("x.tmap:5: game lump skipped: \"../secret\" is not a plain file name")) << spew.Text();
	// The key is the identifier's four ASCII codes with the first in the highest byte: d, p, r, p
	// give 64, 70, 72, 70.
	const CHostWorld::GameLump *props = world.FindGameLump(0x64707270);
	ASSERT_NE(props, nullptr);
	// The first lump with an identifier wins: version 4 stays and the later 5 is dropped.
	EXPECT_EQ(props->m_nVersion, 4);
	EXPECT_EQ(props->m_File, "test_detail.dprp");
	ASSERT_NE(world.FindGameLump(0x64706C74), nullptr);
	EXPECT_EQ(world.FindGameLump(0x64706C74)->m_File, "lighting-1.bin");
	// All three "dplh" lines were refused, so nothing may be filed under that identifier.
	EXPECT_EQ(world.FindGameLump(0x64706C68), nullptr);
	// Reset must drop the lumps too, or the next map would find those of the last one.
	world.Reset("y");
	EXPECT_EQ(world.FindGameLump(0x64707270), nullptr);
}
