/*
 * Sends inputs to test entities and runs the "ent_fire" and "ent_dump" console commands on a fake
 * engine, then checks what the entities received, what was printed and what was queued.
 * ReceiveInput delivers at once and returns whether the input was taken, while "ent_fire" only
 * puts an event into g_EntityEventQueue, which a later DeliverDueEvents hands to the target. Both
 * commands act for the client chosen with IssueAs, so a test that expects an effect has to choose
 * one first. Name completion is called directly through Complete and needs the fixture's game
 * rules.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "iotest.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/io/entitycommands.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
// Sets up one client slot, which edict 1 fills once MakePlayer has run, and a rules object that
// lives inside the base fixture's set-up and tear-down.
class InputDispatchTest : public IoTest
{
protected:
	void SetUp() override
	{
		IoTest::SetUp();
		m_Engine.Globals().m_nMaxClients = 1;
		m_pRules = std::make_unique<CTestGameRules>();
	}

	void TearDown() override
	{
		// The command source is global, so it goes back to "no client" here; otherwise a test that
		// called IssueAs would leave its client as the issuer for the next test.
		g_ServerGameClients.SetCommandSourceClient(-1);
		m_pRules.reset();
		IoTest::TearDown();
	}

	// The first word picks the command, so the list must not be empty. A failed ASSERT leaves only
	// this helper, and the calling test goes on.
	static void Run(const std::vector<std::string> &words, CFakeEngine &engine)
	{
		// Run() below takes no arguments, so the words reach the command through the engine and
		// have to be set before it.
		engine.SetCommand(words);
		ConCommandBase *command = ConVar_FindCommandBase(words[0].c_str());
		ASSERT_NE(command, nullptr);
		// The cast is unchecked: the first word must name a command, not a console variable.
		static_cast<ConCommand *>(command)->Run();
		engine.SetCommand({});
	}

	// CompleteEntFire fills fixed-size rows and returns how many it used; only those rows become
	// strings, in the order they were filled.
	static std::vector<std::string> Complete(const char *partial)
	{
		char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];
		int count = CompleteEntFire(partial, commands);
		return std::vector<std::string>(commands, commands + count);
	}

	// The player of client 1, made first so that it takes edict 1.
	CBasePlayer *MakePlayer()
	{
		m_Context.ReserveEdict(1);
		return m_Context.Make<CBasePlayer>("player", "player");
	}
	// Commands run as that player's.
	static void IssueAs(CBasePlayer *player)
	{
		// Client numbers start at 0 and edicts of players at 1, so the player on edict 1 is client
		// 0. A null player gives -1, the server console.
		g_ServerGameClients.SetCommandSourceClient(player ? player->EntityIndex() - 1 : -1);
	}

	// Held by pointer so that a test can drop the rules halfway, as the name completion test does;
	// the reset in TearDown then does nothing.
	std::unique_ptr<CTestGameRules> m_pRules;
};

variant_t Int(int value)
{
	variant_t variant;
	variant.AssignInt(value);
	return variant;
}

variant_t String(const char *text)
{
	variant_t variant;
	variant.AssignString(MakePooledString(text));
	return variant;
}
} // namespace

// Each input that is taken adds one entry to m_Received, so the count of 4 is checked again at the
// end to show that the two refused inputs never reached a handler.
TEST_F(InputDispatchTest, ValuesTakeTheDeclaredTypeExceptEmptyValuesForStrings)
{
	CIoTestEntity *entity = Make("io_test", "e");
	// A string input takes an empty value as it is: the handler sees FIELD_VOID, not an empty
	// string.
	EXPECT_TRUE(entity->ReceiveInput("TakeString", nullptr, nullptr, variant_t(), 0));
	EXPECT_TRUE(entity->ReceiveInput("takefloat", nullptr, nullptr, String("2.5"), 0));   // name case ignored
	// A void input drops the value it is sent, while TakeAnything on the next line keeps the
	// integer type.
	EXPECT_TRUE(entity->ReceiveInput("TakeVoid", nullptr, nullptr, Int(4), 0));
	EXPECT_TRUE(entity->ReceiveInput("TakeAnything", nullptr, nullptr, Int(4), 0));
	ASSERT_EQ(entity->m_Received.size(), 4u);
	EXPECT_EQ(entity->m_Received[0].value.FieldType(), FIELD_VOID);
	EXPECT_EQ(entity->m_Received[1].value.FieldType(), FIELD_FLOAT);
	EXPECT_EQ(entity->m_Received[1].value.Float(), 2.5f);
	EXPECT_EQ(entity->m_Received[2].value.FieldType(), FIELD_VOID);
	EXPECT_EQ(entity->m_Received[3].value.FieldType(), FIELD_INTEGER);

	// An empty value for an integer input goes through conversion, which
	// has nothing to convert from; so does a vector.
	CIoTestEntity *caller = Make("io_caller", "btn");
	CSpewCapture spew;
	variant_t vector;
	vector.AssignVector(Vector(1.0f, 2.0f, 3.0f));
	// The warning names the caller by class and name, here io_caller(btn); the call after it has
	// no caller and prints <null>(<null>).
	EXPECT_FALSE(entity->ReceiveInput("TakeInteger", nullptr, caller, variant_t(), 0));
	EXPECT_FALSE(entity->ReceiveInput("TakeInteger", nullptr, nullptr, vector, 0));
	EXPECT_EQ(spew.Text(SPEW_WARNING),
		"!! ERROR: bad input/output link:\n!! io_test(e,TakeInteger) doesn't match type from io_caller(btn)\n"
		"!! ERROR: bad input/output link:\n!! io_test(e,TakeInteger) doesn't match type from <null>(<null>)\n");
	EXPECT_EQ(entity->m_Received.size(), 4u);
}

// The count goes 1, 2, 2: a known input is logged even when its value can't be converted, but an
// unknown one, "Explode", is not logged at all.
TEST_F(InputDispatchTest, TheMessageHistoryRecordsAnInputWhoseValueFailsToConvert)
{
	CIoTestEntity *entity = Make("io_test", "e");
	entity->m_debugOverlays |= OVERLAY_MESSAGE_BIT;
	CSpewCapture quiet;
	EXPECT_FALSE(entity->ReceiveInput("TakeInteger", nullptr, nullptr, variant_t(), 0));
	EXPECT_EQ(entity->MessageLogCount(), 1);
	EXPECT_TRUE(entity->ReceiveInput("TakeString", nullptr, nullptr, String("hi"), 0));
	EXPECT_EQ(entity->MessageLogCount(), 2);
	EXPECT_FALSE(entity->ReceiveInput("Explode", nullptr, nullptr, variant_t(), 0));
	EXPECT_EQ(entity->MessageLogCount(), 2);
}

// Traces show the entity's name, or its class name if it has none, and <NULL> for a missing
// caller. An unhandled input shows the class first and then that same name, so the nameless entity
// appears as (io_test,io_test).
TEST_F(InputDispatchTest, TracesAndUnhandledInputs)
{
	CIoTestEntity *named = Make("io_test", "lamp");
	CIoTestEntity *unnamed = Make("io_test");
	CIoTestEntity *caller = Make("io_test", "btn");
	CSpewCapture spew;
	named->ReceiveInput("TakeString", nullptr, caller, String("hi"), 0);
	unnamed->ReceiveInput("TakeInteger", nullptr, nullptr, Int(3), 0);
	EXPECT_FALSE(named->ReceiveInput("Explode", nullptr, caller, variant_t(), 0));
	EXPECT_FALSE(unnamed->ReceiveInput("Explode", nullptr, nullptr, variant_t(), 0));
	EXPECT_EQ(spew.DevText(),
		"(10.00) input btn: lamp.TakeString(hi)\n"
		"(10.00) input <NULL>: io_test.TakeInteger(3)\n"
		"unhandled input: (Explode) -> (io_test,lamp)\n"
		"unhandled input: (Explode) -> (io_test,io_test)\n");
}

// Had the base class's "Kill" run as well, the entity would be marked for deletion; the search
// stops at the first class that has the name.
TEST_F(InputDispatchTest, OwnClassInputsHideBaseInputsOfTheSameName)
{
	CIoTestEntity *entity = Make("io_test", "e");
	EXPECT_TRUE(entity->ReceiveInput("Kill", nullptr, nullptr, variant_t(), 0));
	ASSERT_EQ(entity->m_Received.size(), 1u);
	EXPECT_EQ(entity->m_Received[0].input, "Kill");
	EXPECT_FALSE(entity->IsMarkedForDeletion());
}

TEST_F(InputDispatchTest, FieldInputsWriteTheFieldAndMarkTheEntityChanged)
{
	CIoTestEntity *entity = Make("io_test", "e");
	// The new frame and the cleared state flags make sure that the change bits checked below come
	// from the input, not from creating the entity.
	m_Engine.BeginFrame();
	entity->GetEdict()->m_fStateFlags = 0;
	EXPECT_TRUE(entity->ReceiveInput("TeamNum", nullptr, nullptr, String("3"), 0));
	EXPECT_EQ(entity->m_iInitialTeamNum, 3);
	EXPECT_EQ(entity->GetEdict()->m_fStateFlags & (FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED),
		FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED);
	EXPECT_TRUE(entity->ReceiveInput("KeyInput", nullptr, nullptr, Int(-8), 0));
	EXPECT_EQ(entity->m_iKeyInput, -8);
}

// The last argument, the connection's id, and the value both vary, yet each call arrives as
// USE_TOGGLE.
TEST_F(InputDispatchTest, UseTogglesWhateverConnectionSentIt)
{
	CIoTestEntity *entity = Make("io_test", "e");
	entity->ReceiveInput("Use", nullptr, nullptr, variant_t(), 0);
	entity->ReceiveInput("Use", nullptr, nullptr, variant_t(), 3);
	entity->ReceiveInput("Use", nullptr, nullptr, String("param"), 1234);
	EXPECT_EQ(entity->m_Uses, (std::vector<int>{USE_TOGGLE, USE_TOGGLE, USE_TOGGLE}));
}

TEST_F(InputDispatchTest, RenderingInputs)
{
	CIoTestEntity *entity = Make("io_test", "e");
	struct Case
	{
		variant_t value;
		int alpha;
	};
	// Alpha is clamped to 0..255: 300 becomes 255 and -5 becomes 0. The last row has to stay 7,
	// because the step after the loop sends 7 again and expects no change.
	const Case cases[] = {{Int(300), 255}, {Int(-5), 0}, {String("128"), 128}, {Int(7), 7}};
	for (const Case &test : cases)
	{
		entity->ReceiveInput("Alpha", nullptr, nullptr, test.value, 0);
		EXPECT_EQ(entity->m_clrRender.a, test.alpha);
	}

	m_Engine.BeginFrame();
	entity->ReceiveInput("Alpha", nullptr, nullptr, Int(7), 0);
	EXPECT_EQ(g_pSharedChangeInfo->m_nChangeInfos, 0);   // the same alpha is no change

	// The alpha of 99 is set beforehand to show that a colour of three numbers leaves it alone.
	entity->m_clrRender = color32{0, 0, 0, 99};
	entity->ReceiveInput("Color", nullptr, nullptr, String("10 20 30"), 0);
	EXPECT_EQ(entity->m_clrRender, (color32{10, 20, 30, 99}));

	entity->ReceiveInput("AlternativeSorting", nullptr, nullptr, String("1"), 0);
	EXPECT_TRUE(entity->m_bAlternateSorting);

	// Two bits are set so that EnableShadow can be seen to clear only EF_NOSHADOW; ClearEffectBit8
	// then clears the EF_NOINTERP that is left.
	entity->m_fEffects = EF_NOSHADOW | EF_NOINTERP;
	entity->ReceiveInput("EnableShadow", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(entity->m_fEffects, EF_NOINTERP);
	entity->ClearEffectBit8();
	EXPECT_EQ(entity->m_fEffects, 0);
}

// ---------------------------------------------------------------------------
// Console commands

TEST_F(InputDispatchTest, EntFireCompletesEntityNames)
{
	Make("io_test", "door_a");
	Make("io_test", "Door_B");
	Make("io_test", "DOOR_a");   // the same name in another case
	Make("io_test", "lamp");
	Make("io_test");
	// Names are offered in lower case and compared without case, so "door_a" and "DOOR_a" make one
	// entry. The entity without a name is not offered.
	EXPECT_EQ(Complete("ent_fire door"), (std::vector<std::string>{"ent_fire door_a", "ent_fire door_b"}));
	EXPECT_EQ(Complete("ent_fire"), (std::vector<std::string>{"ent_fire door_a", "ent_fire door_b", "ent_fire lamp"}));
	EXPECT_EQ(Complete("ent_fire x"), std::vector<std::string>{});

	// Without game rules the completion gives nothing, even though matching entities still exist.
	m_pRules.reset();
	EXPECT_EQ(Complete("ent_fire door"), std::vector<std::string>{});
}

TEST_F(InputDispatchTest, EntFireGathersAtMostSixtyFourNames)
{
	std::vector<std::string> names;
	for (int i = 0; i < 70; i++)
	{
		// The number stands before the padding, so the entries still differ once they are cut:
		// "ent_fire " plus a name of 65 or 66 characters is well over the 63 that are kept. The
		// capital Z's show the lower-casing.
		names.push_back("door" + std::to_string(i) + std::string(60, 'Z'));
		Make("io_test", names.back().c_str());
	}
	std::vector<std::string> completions = Complete("ent_fire DOOR");
	ASSERT_EQ(completions.size(), 64u);
	for (int i = 0; i < 64; i++)
	{
		std::string expected = "ent_fire " + names[static_cast<size_t>(i)];
		for (char &c : expected)
			c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
		EXPECT_EQ(completions[static_cast<size_t>(i)], expected.substr(0, 63));
	}
}

TEST_F(InputDispatchTest, EntFireCompletesHandlerInputsOfTheTarget)
{
	Make("io_test", "Lamp");
	// The typed "Ta" does not filter the inputs: "kill" and "setteam" are offered too. The
	// target's name stays as typed, only the input names are put in lower case.
	std::vector<std::string> completions = Complete("ent_fire Lamp Ta");
	// Own class first; the field input "KeyInput" and the base's field input
	// "TeamNum" are not offered; "Kill" appears once.
	ASSERT_GE(completions.size(), 8u);
	EXPECT_EQ(std::vector<std::string>(completions.begin(), completions.begin() + 8),
		(std::vector<std::string>{"ent_fire Lamp takestring", "ent_fire Lamp takeinteger", "ent_fire Lamp takefloat",
			"ent_fire Lamp takevoid", "ent_fire Lamp takevector", "ent_fire Lamp takeanything", "ent_fire Lamp kill",
			"ent_fire Lamp setteam"}));
	// Comparing the set's size with the list's catches any input offered twice, such as one that a
	// class and its base both declare.
	const std::set<std::string> unique(completions.begin(), completions.end());
	EXPECT_EQ(unique.size(), completions.size());
	EXPECT_EQ(unique.count("ent_fire Lamp keyinput"), 0u);
	EXPECT_EQ(unique.count("ent_fire Lamp teamnum"), 0u);
	EXPECT_EQ(unique.count("ent_fire Lamp addoutput"), 1u);

	EXPECT_EQ(Complete("ent_fire nobody Kill"), std::vector<std::string>{});
}

TEST_F(InputDispatchTest, EntFireQueuesForPlayersOnly)
{
	CBasePlayer *player = MakePlayer();
	CIoTestEntity *target = Make("io_test", "target");

	// No issuer is set yet, so these three commands must queue nothing; the same three are run
	// again below once the player issues them.
	Run({"ent_fire", "target", "TakeString", "hello", "2.9"}, m_Engine);
	Run({"ent_fire", "target", "TakeVoid"}, m_Engine);
	Run({"ent_fire", "target"}, m_Engine);   // "Use"
	ASSERT_EQ(g_EntityEventQueue.Count(), 0);   // no issuer yet: nothing happened

	IssueAs(player);
	Run({"ent_fire", "target", "TakeString", "hello", "2.9"}, m_Engine);
	Run({"ent_fire", "target", "TakeVoid"}, m_Engine);
	Run({"ent_fire", "target"}, m_Engine);
	Run({"ent_fire"}, m_Engine);
	EXPECT_EQ(m_Engine.PrintedText(2), "Usage:\n   ent_fire <target> [action] [value] [delay]\n");

	// Events are sorted by fire time and, at the same time, by the order they were added.
	// "TakeVoid" and "Use" are due at 10, so they come before "TakeString", which was issued first
	// but is due at 12 (10 plus the delay 2.9 cut to 2).
	EventQueuePrioritizedEvent_t *event = g_EntityEventQueue.FirstEvent();
	ASSERT_NE(event, nullptr);
	EXPECT_STREQ(event->m_iTargetInput, "TakeVoid");
	EXPECT_EQ(event->m_VariantValue.FieldType(), FIELD_VOID);
	EXPECT_EQ(event->m_flFireTime, 10.0f);
	event = event->m_pNext;
	ASSERT_NE(event, nullptr);
	EXPECT_STREQ(event->m_iTargetInput, "Use");
	event = event->m_pNext;
	ASSERT_NE(event, nullptr);
	EXPECT_STREQ(event->m_iTargetInput, "TakeString");
	EXPECT_STREQ(event->m_VariantValue.String(), "hello");
	EXPECT_EQ(event->m_flFireTime, 12.0f);   // whole seconds
	EXPECT_EQ(event->m_pActivator.Get(), player);
	EXPECT_EQ(event->m_pCaller.Get(), player);
	EXPECT_EQ(event->m_iOutputID, 0);

	// The clock still reads 10, so the "Use" event is due and reaches the target as one toggle.
	g_EntityEventQueue.DeliverDueEvents();
	EXPECT_EQ(target->m_Uses, std::vector<int>{USE_TOGGLE});
}

TEST_F(InputDispatchTest, EntDumpListsKeyValuesOfEveryMatchingEntity)
{
	CBasePlayer *player = MakePlayer();
	IssueAs(player);
	CIoTestEntity *first = Make("io_test", "crate");
	first->m_iHealth = 25;
	first->m_iMaxHealth = 0;
	first->m_flSpeed = 1.5f;
	first->m_iParent = MakePooledString("box");
	first->m_target = MakePooledString("lamp");
	CIoTestEntity *second = Make("io_test", "crate");
	// Only the second crate has this value, so finding "KeyInput: 4" in the output proves that the
	// dump goes on past the first match.
	second->m_iKeyInput = 4;

	Run({"ent_dump", "crate"}, m_Engine);
	// Both keys are left out of the listing although the crate has a name and a parent name.
	EXPECT_EQ(m_Engine.PrintedText(2).find("targetname"), std::string::npos);
	EXPECT_EQ(m_Engine.PrintedText(2).find("parentname"), std::string::npos);
	EXPECT_NE(m_Engine.PrintedText(2).find("  health: 25\n"), std::string::npos);
	EXPECT_NE(m_Engine.PrintedText(2).find("  speed: 1.50\n"), std::string::npos);
	EXPECT_NE(m_Engine.PrintedText(2).find("  target: lamp\n"), std::string::npos);
	EXPECT_NE(m_Engine.PrintedText(2).find("  classname: io_test\n"), std::string::npos);
	EXPECT_NE(m_Engine.PrintedText(2).find("  KeyInput: 4\n"), std::string::npos);
	EXPECT_EQ(m_Engine.PrintedText(2).find("max_health"), std::string::npos);   // zero
	EXPECT_EQ(m_Engine.PrintedText(2).find(": 0\n"), std::string::npos);
	EXPECT_EQ(m_Engine.PrintedText(2).find(": \n"), std::string::npos);

	// Printed text adds up over commands, so it is cleared before each check that compares the
	// whole text.
	m_Engine.ClearSentMessages();
	Run({"ent_dump", "nothing"}, m_Engine);
	EXPECT_EQ(m_Engine.PrintedText(2), "ent_dump: no such entity");
	m_Engine.ClearSentMessages();
	Run({"ent_dump"}, m_Engine);
	EXPECT_EQ(m_Engine.PrintedText(2), "Usage:\n   ent_dump <entity name>\n");

	m_Engine.ClearSentMessages();
	IssueAs(nullptr);  // the server console
	Run({"ent_dump", "crate"}, m_Engine);
	EXPECT_EQ(m_Engine.PrintedText(2), "");
}
