// The entity developer commands: the debug-bit toggles, removal, renaming,
// searching, firing, class listings, I/O pause and step, the picker, response
// criteria, creation, the line-of-sight variable, and an entity's overlay
// text and message log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "iotest.h"
#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/io/entitycommands.h"
#include "server/core/level/entityfactory.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testworld.h"
#include "tier1/convar.h"

namespace
{
// Drives developer commands through the console's own command lookup and checks their effect on
// live entities, captured spew, messages sent to the player and recorded overlay text. The fixture
// swaps global state (the aim lookup, the overlay, the game rules and the issuing client) before a
// test and puts it back afterwards. A test usually makes an issuer, makes named entities, sets the
// aimed entity if it needs one, runs a command and reads the result. The last tests skip the
// commands and call the entities' overlay and message log methods directly.
REGISTER_ENTITY_FACTORY(test_io_info, CIoTestEntity);

// A solid box that lands where it is created.
class CCreatedBox : public CBaseEntity
{
public:
	void SpawnEntity() override
	{
		CollisionProp()->SetSolidKind(SOLID_BBOX);
		// The box starts at z 0, so its origin lies on its bottom face. Once it rests on a floor
		// at z 0, its origin reads 0 as well.
		SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 16));
		++s_nSpawns;
	}
	void PrecacheAssets() override { ++s_nPrecaches; }
	// Static because the command creates the instance through the factory, so a test has no
	// pointer to ask. The counts outlive a test and must be zeroed before use.
	static int s_nSpawns;
	static int s_nPrecaches;
};
int CCreatedBox::s_nSpawns = 0;
int CCreatedBox::s_nPrecaches = 0;
REGISTER_ENTITY_FACTORY(test_created_box, CCreatedBox);

// What the replaced aim lookup returns; null means nothing is aimed at. It sits at file level
// because the lookup is a plain function pointer, which a lambda can fill only if it captures
// nothing.
CBaseEntity *g_pAimed = nullptr;

class EntityCommandsTest : public IoTest
{
protected:
	void SetUp() override
	{
		IoTest::SetUp();
		m_Engine.Globals().m_nMaxClients = 1;
		// Chosen so that a printed tick can be checked: firetarget is expected to show [234], the
		// last three digits of 1234.
		m_Engine.Globals().m_nTickCount = 1234;
		m_pRules = std::make_unique<CTestGameRules>();
		g_pAimed = nullptr;
		// The whole table is copied, so TearDown can restore it without knowing which entries were
		// replaced.
		m_SavedServices = g_EntityListServices;
		g_EntityListServices.m_pfnFindEntityUnderAim = [](CBaseEntity *) { return g_pAimed; };
		m_pSavedOverlay = debugoverlay;
		debugoverlay = &m_Overlay;
	}
	void TearDown() override
	{
		// The global points into this fixture, so it must be put back before the fixture is
		// destroyed or it would dangle.
		debugoverlay = m_pSavedOverlay;
		g_EntityListServices = m_SavedServices;
		g_ServerGameClients.SetCommandSourceClient(-1);
		ResetPickerState();
		// Changing this variable updates the entities' debug bits at once, so it is reset before
		// the base class tears down.
		ai_debug_los.SetIntValue(0);
		m_pRules.reset();
		IoTest::TearDown();
	}
	// The player of client 1 (made first: it takes edict 1), issuing the commands.
	CBasePlayer *MakeIssuer()
	{
		m_Context.ReserveEdict(1);
		CBasePlayer *player = m_Context.Make<CBasePlayer>("player", "issuer");
		// Client slots count from 0 and player edicts from 1, so slot 0 is the player on edict 1.
		// A slot of -1 stands for no player, as when the server console issues a command.
		g_ServerGameClients.SetCommandSourceClient(0);
		return player;
	}
	// Run() takes no arguments, so the words are placed in the engine first and emptied
	// afterwards. The first word must name a command and not a variable, because the cast below is
	// unchecked. A failed lookup ends this helper but not the calling test.
	void Run(const std::vector<std::string> &words)
	{
		m_Engine.SetCommand(words);
		ConCommandBase *command = ConVar_FindCommandBase(words[0].c_str());
		ASSERT_NE(command, nullptr) << words[0];
		static_cast<ConCommand *>(command)->Run();
		m_Engine.SetCommand({});
	}
	// Returns only what is spewed while the command runs. Text sent to the player does not show up
	// here; tests read that with m_Engine.PrintedText.
	std::string RunAndPrint(const std::vector<std::string> &words)
	{
		CSpewCapture spew;
		Run(words);
		return spew.Text();
	}

	// Held by pointer so the rules are built after IoTest::SetUp and destroyed before
	// IoTest::TearDown. A plain member would outlive both.
	std::unique_ptr<CTestGameRules> m_pRules;
	EntityListServices m_SavedServices;
	CRecordingOverlay m_Overlay;
	IDebugOverlay *m_pSavedOverlay = nullptr;
};
} // namespace

TEST_F(EntityCommandsTest, TogglesSetOrClearTheirBitsOnWhatTheArgumentSelects)
{
	MakeIssuer();
	CIoTestEntity *door = Make("io_test", "door1");
	CIoTestEntity *other = Make("io_test", "door2");
	g_ServerGameClients.SetCommandSourceClient(-1);
	Run({"ent_text", "door1"});
	EXPECT_EQ(door->m_debugOverlays, 0) << "no issuer: nothing";

	g_ServerGameClients.SetCommandSourceClient(0);
	Run({"ent_text", "door1"});
	EXPECT_EQ(door->m_debugOverlays, OVERLAY_TEXT_BIT);
	EXPECT_EQ(other->m_debugOverlays, 0);
	Run({"ent_text", "door1"});
	EXPECT_EQ(door->m_debugOverlays, 0) << "twice clears it again";

	// The two doors start out different, which shows that the bit is flipped per entity: door1
	// loses it while door2 gains it.
	door->m_debugOverlays = OVERLAY_BBOX_BIT;
	Run({"ent_bbox", "door*"});  // wildcards: both
	EXPECT_EQ(door->m_debugOverlays, 0);
	EXPECT_EQ(other->m_debugOverlays, OVERLAY_BBOX_BIT);

	// A number selects by entity index, and the new bit joins the one already set.
	Run({"ent_messages", std::to_string(other->EntityIndex())});
	EXPECT_EQ(other->m_debugOverlays, OVERLAY_BBOX_BIT | OVERLAY_MESSAGE_BIT);
	// Without an argument the command falls back to the aimed entity.
	g_pAimed = door;
	Run({"ent_pivot"});
	Run({"ent_absbox", "io_test"});  // by classname
	EXPECT_EQ(door->m_debugOverlays, OVERLAY_PIVOT_BIT | OVERLAY_ABSBOX_BIT);
	Run({"ent_name"});
	Run({"ent_rbox"});
	Run({"ent_attachments"});
	Run({"ent_autoaim"});
	EXPECT_EQ(door->m_debugOverlays, OVERLAY_PIVOT_BIT | OVERLAY_ABSBOX_BIT | OVERLAY_NAME_BIT | OVERLAY_RBOX_BIT |
										 OVERLAY_ATTACHMENTS_BIT | OVERLAY_AUTOAIM_BIT);
}

TEST_F(EntityCommandsTest, RemovingByNameNumberOrAim)
{
	CIoTestEntity *crate = Make("io_test", "Crate");
	Make("io_test", "crate2");
	EXPECT_EQ(RunAndPrint({"ent_remove", "1999"}), "") << "no entity at that index";
	EXPECT_EQ(RunAndPrint({"ent_remove", "crate"}), "Removed io_test(Crate)\n") << "name ignoring case";
	EXPECT_TRUE(crate->IsMarkedForDeletion());
	// Removal only marks the entity. Flushing the list here leaves crate2, and the box made below,
	// as the two entities that ent_remove_all counts.
	gEntList.CleanupDeleteList();

	EXPECT_EQ(RunAndPrint({"ent_remove_all", "nosuch"}), "No nosuch found.\n");
	Make("io_test", "box");
	// The class matches regardless of case, but the message repeats the argument as it was typed.
	EXPECT_EQ(RunAndPrint({"ent_remove_all", "IO_TEST"}), "Removed 2 IO_TEST's\n");
	EXPECT_EQ(RunAndPrint({"ent_remove_all"}),
		"Removes all entities of the specified type\n\tArguments:   \t{entity_name} / {class_name}\n");
}

TEST_F(EntityCommandsTest, RenamingAndFinding)
{
	MakeIssuer();
	CIoTestEntity *lamp = Make("io_test", "lamp");
	// The new name comes first, then the entity to rename, which is matched ignoring case.
	EXPECT_EQ(RunAndPrint({"ent_setname", "light", "LAMP"}), "Set the name of io_test to light\n");
	EXPECT_STREQ(lamp->GetEntityName(), "light");

	Run({"ent_setname"});
	EXPECT_EQ(m_Engine.PrintedText(2), "Usage:\n   ent_setname <new name> <entity name>\n");
	g_pAimed = lamp;
	Run({"ent_setname", "aimed"});
	EXPECT_STREQ(lamp->GetEntityName(), "aimed");

	const std::string found = RunAndPrint({"find_ent", "aim"});
	EXPECT_EQ(found, "Searching for entities with class/target name containing substring: 'aim'\n"
					 "   'io_test' : 'aimed' (entindex " +
						 std::to_string(lamp->EntityIndex()) + ") \nFound 1 matches.\n");
	// Unlike the name lookup of ent_setname, this substring search is case sensitive, so AIM does
	// not match aimed.
	EXPECT_NE(RunAndPrint({"find_ent", "AIM"}).find("Found 0 matches.\n"), std::string::npos) << "case counts";
	EXPECT_EQ(RunAndPrint({"find_ent"}), "Format: find_ent <substring>\n");
}

TEST_F(EntityCommandsTest, FiretargetUsesTheNamedOrTheAimedEntity)
{
	CBasePlayer *issuer = MakeIssuer();
	CIoTestEntity *first = Make("io_test", "button");
	CIoTestEntity *second = Make("io_test", "button");
	CIoTestEntity *going = Make("io_test", "button");
	// Marked but not yet flushed, so it is still listed under the same name when firetarget
	// searches.
	UTIL_RemoveEntity(going);
	Run({"firetarget", "button"});
	EXPECT_EQ(first->m_Uses, std::vector<int>{USE_TOGGLE});
	EXPECT_EQ(second->m_Uses, std::vector<int>{USE_TOGGLE});
	EXPECT_TRUE(going->m_Uses.empty()) << "marked for removal";

	CIoTestEntity *aimed = Make("io_test", "aimed");
	g_pAimed = aimed;
	EXPECT_EQ(RunAndPrint({"firetarget"}), "[234] Found: aimed, firing\n");
	EXPECT_EQ(aimed->m_Uses, std::vector<int>{USE_TOGGLE});
	(void)issuer;
}

TEST_F(EntityCommandsTest, EntInfoListsOutputsThenInputs)
{
	MakeIssuer();
	g_ServerGameClients.SetCommandSourceClient(-1);
	Run({"ent_info", "test_io_info"});
	EXPECT_EQ(m_Engine.PrintedText(2), "") << "players only";
	g_ServerGameClients.SetCommandSourceClient(0);
	// No entity of this class has been made: the command works from a class name and builds a
	// temporary one, which must not remain in the list.
	const int before = gEntList.NumberOfEntities();
	Run({"ent_info", "test_io_info"});
	const std::string text = m_Engine.PrintedText(2);
	const size_t output = text.find("  output: OnFired\n");
	const size_t input = text.find("  input: TakeString\n");
	ASSERT_NE(output, std::string::npos);
	ASSERT_NE(input, std::string::npos);
	EXPECT_LT(output, input);
	EXPECT_NE(text.find("  input: KeyInput\n"), std::string::npos);
	EXPECT_EQ(gEntList.NumberOfEntities(), before) << "the temporary entity is gone";

	// Sent text accumulates, so the earlier listing has to go before an exact comparison.
	m_Engine.ClearSentMessages();
	Run({"ent_info", "no_such_class"});
	EXPECT_EQ(m_Engine.PrintedText(2), "no such entity no_such_class\n");
	m_Engine.ClearSentMessages();
	Run({"ent_info"});
	EXPECT_EQ(m_Engine.PrintedText(2), "Usage:\n   ent_info <class name>\n");
}

TEST_F(EntityCommandsTest, PauseStepAndPicker)
{
	Run({"ent_pause"});
	EXPECT_TRUE(g_bEntityIOPaused);
	Run({"ent_step"});
	EXPECT_EQ(g_nEntityIOStepBudget, 1);
	// A count of 0 leaves the budget at 1. The 3 below replaces that value and does not add to it,
	// which would give 4.
	Run({"ent_step", "0"});
	EXPECT_EQ(g_nEntityIOStepBudget, 1);
	Run({"ent_step", "3"});
	EXPECT_EQ(g_nEntityIOStepBudget, 3);
	Run({"ent_pause"});
	EXPECT_FALSE(g_bEntityIOPaused);

	EXPECT_FALSE(IsPickerMode());
	EXPECT_EQ(DebugPlayerIndex(), -1);
	CBasePlayer *issuer = MakeIssuer();
	Run({"picker"});
	EXPECT_TRUE(IsPickerMode());
	EXPECT_EQ(DebugPlayerIndex(), 1);
	EXPECT_EQ(UTIL_DebugPlayer(), issuer);
	g_ServerGameClients.SetCommandSourceClient(-1);
	// The second use switches the mode off, even with an extra word and a different issuer. It
	// also records that issuer: index 0, for which there is no player.
	Run({"picker", "full"});
	EXPECT_FALSE(IsPickerMode());
	EXPECT_EQ(DebugPlayerIndex(), 0) << "the server console";
	EXPECT_EQ(UTIL_DebugPlayer(), nullptr);
}

TEST_F(EntityCommandsTest, ResponseCriteriaArePrintedPerEntity)
{
	MakeIssuer();
	Make("io_test", "talker");
	const std::string text = RunAndPrint({"ent_show_response_criteria", "talker"});
	// Position 0 means the heading must open the output, not merely occur in it.
	EXPECT_EQ(text.find("----------------------------------------------\nRESPONSE CRITERIA FOR: io_test (talker)\n"), 0u);
	EXPECT_NE(text.find("classname"), std::string::npos);
}

TEST_F(EntityCommandsTest, EntCreatePlacesTheEntityWhereThePlayerLooks)
{
	CTestWorld world("box -512 -512 -64 512 512 0\n");
	ASSERT_EQ(world.Problems(), 0);
	CCreatedBox::s_nSpawns = CCreatedBox::s_nPrecaches = 0;
	CBasePlayer *issuer = MakeIssuer();
	g_ServerGameClients.SetCommandSourceClient(-1);
	Run({"ent_create", "test_created_box"});
	EXPECT_EQ(CCreatedBox::s_nSpawns, 0) << "needs a player";

	g_ServerGameClients.SetCommandSourceClient(0);
	// From a height of 64, a 45 degree downward look drops 64 units over 64 units forward, so it
	// meets the floor at x = 64.
	issuer->SetAbsoluteOrigin(Vector(0, 0, 64));
	issuer->pl.v_angle = QAngle(45, 0, 0);  // down and ahead: the floor at x = 64
	Run({"ent_create", "test_created_box"});
	EXPECT_EQ(CCreatedBox::s_nSpawns, 1);
	EXPECT_EQ(CCreatedBox::s_nPrecaches, 1);
	CBaseEntity *made = gEntList.FindEntityOfClass(nullptr, "test_created_box");
	ASSERT_NE(made, nullptr);
	// The command made this entity, not m_Context.Make, so the context has to be told about it.
	m_Context.Track(made);
	// At the floor point, raised by 12, then settled on the floor.
	EXPECT_NEAR(made->CurrentAbsOrigin().x, 64.0f, 0.1f);
	EXPECT_NEAR(made->CurrentAbsOrigin().z, 0.0f, 0.1f);
	EXPECT_FALSE(PrecacheAllowedNow()) << "the precache permission comes back";

	Run({"ent_create", "no_such_class"});
	EXPECT_EQ(CCreatedBox::s_nSpawns, 1);
}

TEST_F(EntityCommandsTest, LineOfSightDebugMarksSolidEntitiesOnly)
{
	CIoTestEntity *solid = Make("io_test", "solid");
	solid->CollisionProp()->SetSolidKind(SOLID_BBOX);
	CIoTestEntity *ghost = Make("io_test", "ghost");
	CIoTestEntity *flagged = Make("io_test", "flagged");
	flagged->CollisionProp()->SetSolidKind(SOLID_BBOX);
	flagged->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	// The ghost starts with the bit set, so the check below proves that value 1 clears non-solid
	// entities and does not just skip them.
	ghost->m_debugOverlays = OVERLAY_SHOW_BLOCKSLOS;

	// Setting the variable is enough to update the entities; no command or frame has to run. Value
	// 1 marks solid ones, and value 2 marks the non-solid ones too.
	ai_debug_los.SetIntValue(1);
	EXPECT_TRUE(solid->m_debugOverlays & OVERLAY_SHOW_BLOCKSLOS);
	EXPECT_FALSE(ghost->m_debugOverlays & OVERLAY_SHOW_BLOCKSLOS) << "cleared on the others";
	EXPECT_FALSE(flagged->m_debugOverlays & OVERLAY_SHOW_BLOCKSLOS);
	ai_debug_los.SetIntValue(2);
	EXPECT_TRUE(ghost->m_debugOverlays & OVERLAY_SHOW_BLOCKSLOS);
	EXPECT_TRUE(flagged->m_debugOverlays & OVERLAY_SHOW_BLOCKSLOS);
	ai_debug_los.SetIntValue(0);
	// The combined value is 0 only if none of the three has a bit left.
	EXPECT_EQ(solid->m_debugOverlays | ghost->m_debugOverlays | flagged->m_debugOverlays, 0);
}

TEST_F(EntityCommandsTest, OverlayTextNamesTheEntityAndItsModel)
{
	CIoTestEntity *lamp = Make("io_test", "lamp");
	EXPECT_EQ(lamp->DrawDebugText(), 1);
	EXPECT_TRUE(m_Overlay.m_Texts.empty());
	lamp->m_debugOverlays = OVERLAY_TEXT_BIT;
	lamp->SetAbsoluteOrigin(Vector(10, 20, 30));
	EXPECT_EQ(lamp->DrawDebugText(), 3);
	ASSERT_EQ(m_Overlay.m_Texts.size(), 2u);
	EXPECT_EQ(m_Overlay.m_Texts[0].text, "(" + std::to_string(lamp->EntityIndex()) + ") Name: lamp (io_test)");
	EXPECT_EQ(m_Overlay.m_Texts[0].lineOffset, 1);
	EXPECT_EQ(m_Overlay.m_Texts[0].position, Vector(10, 20, 30));
	EXPECT_EQ(m_Overlay.m_Texts[1].text, "Model:");
}

TEST_F(EntityCommandsTest, TheMessageLogKeepsTheTenNewestAndFadesUnlessPaused)
{
	CIoTestEntity *target = Make("io_test", "target");
	CIoTestEntity *caller = Make("io_test", "caller");
	target->m_debugOverlays = OVERLAY_MESSAGE_BIT;
	variant_t number;
	number.AssignInt(5);
	target->ReceiveInput("TakeInteger", caller, caller, number, 0);
	ASSERT_EQ(target->MessageLogCount(), 1);
	for (int i = 0; i < 10; ++i)
		target->ReceiveInput("TakeVoid", caller, caller, variant_t(), 0);
	// Receiving an input does not trim the log, so it holds 1 + 10 lines until the next draw cuts
	// it down.
	EXPECT_EQ(target->MessageLogCount(), 11);

	SetTime(15.0f);  // half way through the lines' ten seconds
	target->DrawMessageLog();
	EXPECT_EQ(target->MessageLogCount(), 10) << "the eleventh (oldest) line goes";
	// One heading plus ten lines, newest first. The TakeInteger line was the oldest and is the one
	// dropped.
	ASSERT_EQ(m_Overlay.m_Texts.size(), 11u);
	EXPECT_EQ(m_Overlay.m_Texts[0].text, "[target]");
	EXPECT_EQ(m_Overlay.m_Texts[1].text, "10.0  (TakeVoid) <-- (caller)\n");
	// The lines date from time 10 and last until 20, so at 15 half of 255 has faded, 127 after
	// rounding down.
	EXPECT_EQ(m_Overlay.m_Texts[1].a, 255 - 127);
	EXPECT_EQ(m_Overlay.m_Texts[1].r, 185) << "faded past 49";

	m_Overlay.Reset();
	g_bEntityIOPaused = true;
	// Well past the lines' end at 20. While paused they are kept and drawn at full strength; the
	// first draw after unpausing removes them.
	SetTime(30.0f);
	target->DrawMessageLog();
	EXPECT_EQ(target->MessageLogCount(), 10) << "paused lines stay";
	ASSERT_EQ(m_Overlay.m_Texts.size(), 11u);
	EXPECT_EQ(m_Overlay.m_Texts[1].a, 255);
	EXPECT_EQ(m_Overlay.m_Texts[1].r, 255);

	g_bEntityIOPaused = false;
	target->DrawMessageLog();
	EXPECT_EQ(target->MessageLogCount(), 0) << "expired";
}

TEST_F(EntityCommandsTest, LoggedInputsAndOutputs)
{
	CIoTestEntity *target = Make("io_test", "target");
	target->m_debugOverlays = OVERLAY_MESSAGE_BIT;
	CSpewCapture spew;
	developer.SetIntValue(2);
	variant_t text;
	text.AssignString(MakePooledString("hi"));
	// With no activator or caller, the log shows empty parentheses for the sender.
	target->ReceiveInput("TakeString", nullptr, nullptr, text, 0);
	// The fields are target, input, parameter (empty here), delay and times to fire, where -1 sets
	// no limit. No entity called door exists, so the output is logged when it fires, not when it
	// is delivered.
	target->m_OnFired.AddConnectionText("door,Open,,1.5,-1");
	target->m_OnFired.FireWithoutValue(target, target, 0.0f);
	// Reset by hand, as this fixture's TearDown does not touch the variable.
	developer.SetIntValue(0);
	EXPECT_TRUE(spew.Contains("input: (TakeString,hi) -> (io_test,target), from ()\n"));
	EXPECT_TRUE(spew.Contains("output: (io_test,target) -> (door,Open,1.5)\n"));
	ASSERT_EQ(target->MessageLogCount(), 2);
	target->DrawMessageLog();
	ASSERT_EQ(m_Overlay.m_Texts.size(), 3u);
	// Inputs and outputs share one log and differ by arrow direction. The output fired last, so it
	// is drawn first.
	EXPECT_EQ(m_Overlay.m_Texts[1].text, "10.0  (Open) --> (door),1.5) \n");
	EXPECT_EQ(m_Overlay.m_Texts[2].text, "10.0  (TakeString,hi) <-- ()\n");
}
