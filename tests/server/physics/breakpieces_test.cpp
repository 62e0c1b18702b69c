// Break pieces: model names and block keys of break lists, the per-break,
// per-frame and entity limits, generic chunks, and the gib manager.
#include "propfixture.h"

#include "spewcapture.h"

using proptest::PropTest;

namespace
{
// Key text with one solid block and count break blocks. Block i is offset by i * 4 along x, so a
// piece's position tells which block made it: Blocks(3) gives 0, 4 and 8. The extra text goes into
// each break block as further keys.
std::string Blocks(int count, const char *extra = "")
{
	std::string text = "solid { \"index\" \"0\" }\n";
	for (int i = 0; i < count; ++i)
		text += "break { \"model\" \"wood/board\" \"offset\" \"" + std::to_string(i * 4) + " 0 0\" " + extra + " }\n";
	return text;
}
} // namespace

TEST(BreakModelNameTest, PathsGetTheirFolderAndExtension)
{
	struct Case
	{
		const char *value;
		const char *expected;
	};
	// The folder and the extension are each added only if missing, and both are recognised in any
	// letter case: "Models/a.MDL" stays as it is, while an empty name gets both and becomes
	// "models/.mdl".
	for (const Case &c : {Case{"wood/board", "models/wood/board.mdl"}, Case{"Models/a.MDL", "Models/a.MDL"},
			 Case{"models/x", "models/x.mdl"}, Case{"", "models/.mdl"}, Case{"a.mdl", "models/a.mdl"}})
	{
		char out[512];
		FixBreakModelName(out, sizeof(out), c.value);
		EXPECT_STREQ(out, c.expected) << c.value;
	}
	// Long values are cut to 511 characters.
	char out[512];
	// The buffer has 512 bytes, so 511 characters leave room for the terminating zero.
	FixBreakModelName(out, sizeof(out), std::string(2000, 'a').c_str());
	EXPECT_EQ(strlen(out), 511u);
}

TEST_F(PropTest, BreakBlocksTakeTheirKeysInOrder)
{
	struct Case
	{
		const char *keys;
		int group;
	};
	// Fade time makes debris unless a "debris" key came first; "debris" 0 is the interactive group.
	for (const Case &c : {Case{"\"fadetime\" \"5\"", 1}, Case{"\"fadetime\" \"5\" \"debris\" \"0\"", 4},
			 Case{"\"debris\" \"0\" \"fadetime\" \"5\"", 4}, Case{"\"debris\" \"1\"", 1}, Case{"", 7}})
	{
		CUtlVector<BreakModelEntry> list;
		// The last two arguments are the default burst and the default collision group; the case
		// without keys therefore keeps group 7.
		BuildBreakModelListFromText(list, (std::string("break { ") + c.keys + " }").c_str(), 50.0f, 7);
		ASSERT_EQ(list.Count(), 1) << c.keys;
		EXPECT_EQ(list[0].collisionGroup, c.group) << c.keys;
	}

	CUtlVector<BreakModelEntry> list;
	// Only break blocks make entries, so the solid and fluid blocks leave a count of 2. "BREAK"
	// and "Ragdoll" show that block and key names match in any letter case, and the unknown key is
	// passed over without harm to the others.
	BuildBreakModelListFromText(list,
		"solid { \"index\" \"0\" }\n"
		"BREAK { \"Ragdoll\" \"gibs/arm\" \"health\" \"12.9\" \"burst\" \"3\" \"placementbone\" \"hand\" "
		"\"multiplayer_break\" \"CLIENT\" \"motiondisabled\" \"0\" \"offset\" \"1 2\" \"unknown\" \"x\" }\n"
		"fluid { \"index\" \"1\" }\n"
		"break { \"model\" \"a\" \"placementattachment\" \"tip\" \"multiplayer_break\" \"both\" }\n",
		20.0f, 0);
	ASSERT_EQ(list.Count(), 2);
	EXPECT_STREQ(list[0].modelName, "models/gibs/arm.mdl");
	EXPECT_TRUE(list[0].isRagdoll);
	EXPECT_FLOAT_EQ(list[0].health, 12.9f);
	EXPECT_FLOAT_EQ(list[0].burst, 3.0f);
	EXPECT_STREQ(list[0].placementName, "hand");
	EXPECT_TRUE(list[0].placementIsBone);
	EXPECT_EQ(list[0].mpBreakMode, MULTIPLAYER_BREAK_CLIENTSIDE);
	EXPECT_TRUE(list[0].motionDisabled) << "the value is not read";
	// The text holds two numbers only; the missing z reads as 0.
	EXPECT_EQ(list[0].offset, Vector(1, 2, 0));
	// Neither block has a "fadetime" key, so this is the default fade time; it is unrelated to the
	// default burst, which happens to be 20 as well.
	EXPECT_FLOAT_EQ(list[0].fadeTime, 20.0f);
	EXPECT_FLOAT_EQ(list[1].burst, 20.0f) << "the default burst";
	EXPECT_FALSE(list[1].placementIsBone);
	EXPECT_EQ(list[1].mpBreakMode, 0) << "other values leave the mode";
}

TEST_F(PropTest, TheConsoleLimitTakesTheFirstEntriesUnlessIgnored)
{
	const int model = AddModel("models/crate5.mdl", "prop_data { base Wooden.Small }", Vector(-16, -16, -16),
		Vector(16, 16, 16), Blocks(5));
	BreakPieceParams params;
	EXPECT_EQ(CountBreakModels(model), 5) << "every block, whatever the limits";
	// A caller's limit of -1 means none, and the final false lets the console limit apply.
	PropBreakableCreateAll(model, nullptr, params, nullptr, -1, false);
	ASSERT_EQ(CountClass("prop_physics"), 3) << "props_break_max_pieces 3";
	// The positions identify the blocks: 0, 4 and 8 are blocks 0 to 2, so the limit cuts the end
	// of the list and does not pick at random.
	std::vector<float> xs;
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		xs.push_back(entity->CurrentAbsOrigin().x);
	EXPECT_EQ(xs, (std::vector<float>{0.0f, 4.0f, 8.0f})) << "the first three entries";

	// The counts add up because earlier pieces stay in the world: 3 + 5 = 8 here, then 8 + 1 = 9
	// with the caller's limit of 1.
	PropBreakableCreateAll(model, nullptr, params, nullptr, -1, true);
	EXPECT_EQ(CountClass("prop_physics"), 8) << "all five with the ignore flag";
	PropBreakableCreateAll(model, nullptr, params, nullptr, 1, false);
	EXPECT_EQ(CountClass("prop_physics"), 9) << "the caller's smaller limit";
}

TEST_F(PropTest, ThePerFrameLimitSpansBreaksOfOneFrame)
{
	const int model = AddModel("models/crate5.mdl", "prop_data { base Wooden.Small }", Vector(-16, -16, -16),
		Vector(16, 16, 16), Blocks(5));
	// The ignore flag passed below lifts the console limit per break, not this one: the first
	// break uses up both pieces and the second makes none.
	props_break_max_pieces_perframe.SetIntValue(2);
	BreakPieceParams params;
	PropBreakableCreateAll(model, nullptr, params, nullptr, -1, true);
	PropBreakableCreateAll(model, nullptr, params, nullptr, -1, true);
	EXPECT_EQ(CountClass("prop_physics"), 2);
	// The frame number alone tells the limit that a new frame has begun, so two more pieces fit: 2
	// + 2 = 4.
	m_Engine.Globals().m_nFrameCount++;
	PropBreakableCreateAll(model, nullptr, params, nullptr, -1, true);
	EXPECT_EQ(CountClass("prop_physics"), 4) << "the next frame counts from 0";
	// The console variable is global, so the changed value must not stay behind.
	props_break_max_pieces_perframe.SetIntValue(-1);
}

TEST_F(PropTest, PiecesThatWouldFillTheEntityListAreRefused)
{
	const int model = AddModel("models/crate5.mdl", "prop_data { base Wooden.Small }", Vector(-16, -16, -16),
		Vector(16, 16, 16), Blocks(5));
	// 2047 - 64 - 3 = 1980 entities leave room for exactly three pieces.
	std::vector<ServerEdict *> held;
	// Filled to 1981, one entity more than three pieces allow. The break is then refused as a
	// whole: no piece is made, although two would still fit.
	while (m_Engine.GetEntityCount() < 1981)
		held.push_back(m_Engine.CreateEdict(-1));
	BreakPieceParams params;
	{
		CSpewCapture spew;
		PropBreakableCreateAll(model, nullptr, params, nullptr, -1, false);
		EXPECT_EQ(spew.Text(), "Failed to create PropBreakable: would exceed MAX_EDICTS\n");
		EXPECT_EQ(CountClass("prop_physics"), 0);
	}
	// One edict less gives 1980, the exact boundary: three pieces fit and four do not.
	m_Engine.RemoveEdict(held.back());
	held.pop_back();
	EXPECT_TRUE(BreakPiecesFitEdictLimit(model, nullptr, params, nullptr, 3));
	EXPECT_FALSE(BreakPiecesFitEdictLimit(model, nullptr, params, nullptr, 4));
	// These edicts came straight from the engine, so the test has to return them itself.
	for (ServerEdict *edict : held)
		m_Engine.RemoveEdict(edict);
}

TEST_F(PropTest, FadingPiecesCountAsGibsAndMultiplayerSkipsClientPieces)
{
	// The four blocks are a fading board, a board marked for clients that never fades, an unmarked
	// board that never fades, and a model that was never added.
	const int model = AddModel("models/crate.mdl", "prop_data { base Wooden.Small }", Vector(-16, -16, -16),
		Vector(16, 16, 16),
		"break { \"model\" \"wood/board\" \"fadetime\" \"4\" }\n"
		"break { \"model\" \"wood/board\" \"fadetime\" \"0\" \"multiplayer_break\" \"client\" }\n"
		"break { \"model\" \"wood/board\" \"fadetime\" \"0\" }\n"
		"break { \"model\" \"wood/missing\" }\n");
	BreakPieceParams params;
	// The "client" mark has no effect before the client limit is raised to 4 below, so all three
	// boards appear.
	PropBreakableCreateAll(model, nullptr, params, nullptr, -1, true);
	EXPECT_EQ(CountClass("prop_physics"), 3) << "a model the engine does not know makes no piece";
	EXPECT_EQ(ActiveGibCount(), 1) << "only the piece with a fade time (20 s by default; 0 never fades)";

	// Removing the entities also takes them off the gib count, and the class counts below start
	// from 0.
	m_Context.RemoveListedEntities();
	EXPECT_EQ(ActiveGibCount(), 0);
	m_Engine.Globals().m_nMaxClients = 4;
	// The last argument says whether blocks without a "multiplayer_break" key may make pieces. No
	// block here says "server", so false leaves nothing; true lets the two unmarked boards
	// through.
	PropBreakableCreateAll(model, nullptr, params, nullptr, -1, true, false);
	EXPECT_EQ(CountClass("prop_physics"), 0) << "without default pieces only \"server\" ones";
	PropBreakableCreateAll(model, nullptr, params, nullptr, -1, true, true);
	EXPECT_EQ(CountClass("prop_physics"), 2) << "never the \"client\" one";
}

TEST_F(PropTest, WithoutABreakListTheSourceBreaksIntoChunks)
{
	// No key text for the collision model is given here, so there are no break blocks and the
	// pieces must come from the source entity.
	const int model = AddModel("models/plank.mdl", "prop_data { base Wooden.Small }", Vector(-32, -8, -2),
		Vector(32, 8, 2));
	CPhysicsProp *plank = SpawnProp("models/plank.mdl");
	ASSERT_NE(plank, nullptr);
	ASSERT_EQ(plank->GetBreakableCount(), 2);
	EXPECT_EQ(CountBreakModels(model), 0);
	BreakPieceParams params;
	params.defaultBurstScale = 10.0f;
	// The plank is passed as the source, and its breakable count of 2 sets the number of chunks.
	// The break does not remove it, hence 1 + 2 = 3 props.
	PropBreakableCreateAll(model, nullptr, params, plank, -1, true);
	EXPECT_EQ(CountClass("prop_physics"), 3) << "the plank and its two chunks";
	EXPECT_EQ(ActiveGibCount(), 2) << "chunks fade";
}

TEST_F(PropTest, TheGibManagerKeepsItsNewestPieces)
{
	CGameGibManager *manager = Make<CGameGibManager>("game_gib_manager");
	std::vector<CBaseEntity *> gibs;
	for (int i = 0; i < 4; ++i)
		gibs.push_back(Make<CBaseEntity>("info_target"));

	// The default limit (-1) and 0 keep everything.
	for (CBaseEntity *gib : gibs)
		manager->AddGibToRecentList(gib);
	EXPECT_EQ(manager->m_RecentGibs.Count(), 4);
	EXPECT_TRUE(manager->MayAddGibThisFrame() == false) << "added this frame with the list at its (negative) limit";

	variant_t value;
	value.AssignInt(2);
	// With the limit at 2, adding a fifth gib to the four listed pushes out the three oldest;
	// gibs[3] and the new one remain, in order of age.
	manager->ReceiveInput("SetMaxPieces", nullptr, nullptr, value, 0);
	CBaseEntity *newest = Make<CBaseEntity>("info_target");
	manager->AddGibToRecentList(newest);
	ASSERT_EQ(manager->m_RecentGibs.Count(), 2);
	EXPECT_EQ(manager->m_RecentGibs[1].Get(), newest);
	EXPECT_TRUE(gibs[0]->IsMarkedForDeletion() && gibs[2]->IsMarkedForDeletion());
	EXPECT_FALSE(gibs[3]->IsMarkedForDeletion());
	// Same list, still full at 2 of 2: the new frame is what allows another gib.
	m_Engine.Globals().m_nFrameCount++;
	EXPECT_TRUE(manager->MayAddGibThisFrame());
	// A null gib is ignored: it neither takes a place nor pushes an older piece out.
	manager->AddGibToRecentList(nullptr);
	EXPECT_EQ(manager->m_RecentGibs.Count(), 2);
}
