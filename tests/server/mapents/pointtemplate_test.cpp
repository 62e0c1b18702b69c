// Point templates through the map parse: recording, removal of the
// originals, instances with names of their own wired within themselves,
// placement, the counter's wrap, and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "logictest.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/level/templates.h"
#include "server/mapents/pointtemplate.h"
#include "spewcapture.h"

// Drives point templates with map text: TemplateMap writes a template, a button and a door, Parse
// feeds them to the map parser, and the tests fire ForceSpawn and look the results up by name. The
// factory registered here lets the parser make a CIoTestEntity from the class name in that text.
// Fixed-up names end in the global counter g_iCurrentTemplateInstance, which tests read or set
// before spawning. The recorded templates and the counter outlive a test, so TearDown resets both.
REGISTER_ENTITY_FACTORY(test_template_io, CIoTestEntity);

namespace
{
// A button b1 whose output opens the door d1, both named by the template.
std::string TemplateMap(int spawnflags)
{
	// The template stands at x 100, the button at 110 and the door at 120, so the recorded offsets
	// are 10 and 20 along x. Each output value reads target, input, parameter, delay and times to
	// fire, where -1 means without limit.
	return "{ \"classname\" \"point_template\" \"targetname\" \"tmpl\" \"origin\" \"100 0 0\" \"spawnflags\" \"" +
		   std::to_string(spawnflags) +
		   "\" \"Template01\" \"b1\" \"Template02\" \"d1\" \"OnEntitySpawned\" \"probe,TakeString,spawned,0,-1\" }\n"
		   "{ \"classname\" \"test_template_io\" \"targetname\" \"b1\" \"origin\" \"110 0 0\" \"angles\" \"0 90 0\" "
		   "\"OnFired\" \"d1,TakeString,open,0,-1\" }\n"
		   "{ \"classname\" \"test_template_io\" \"targetname\" \"d1\" \"origin\" \"120 0 0\" }\n";
}

class TemplateTest : public LogicTest
{
protected:
	void TearDown() override
	{
		m_Context.RemoveListedEntities();
		RemoveAllTemplates();
		g_iCurrentTemplateInstance = 0;
		LogicTest::TearDown();
	}

	CPointTemplate *Parse(int spawnflags)
	{
		MapEntity_ParseAllEntities(TemplateMap(spawnflags).c_str());
		// Must follow the parse, which records the templates; a point_template that has none by
		// now is reported.
		PrecacheAllPointTemplates();
		return static_cast<CPointTemplate *>(gEntList.FindEntityNamed(nullptr, "tmpl"));
	}
	static CIoTestEntity *Named(const std::string &name)
	{
		// The cast is unchecked: it holds only while the names looked up belong to CIoTestEntity
		// objects. A name that finds nothing gives null.
		return static_cast<CIoTestEntity *>(gEntList.FindEntityNamed(nullptr, name.c_str()));
	}
	static std::string Instance(const char *name, int number)
	{
		char text[64];
		// Pads the number to four digits, so ("d1", 5) gives "d1&0005".
		snprintf(text, sizeof(text), "%s&%04d", name, number);
		return text;
	}
};
} // namespace

TEST_F(TemplateTest, EachInstanceIsWiredWithinItself)
{
	CPointTemplate *point = Parse(0);
	ASSERT_NE(point, nullptr);
	EXPECT_EQ(point->TemplateCount(), 2);
	EXPECT_EQ(Named("b1"), nullptr) << "the originals are gone";
	EXPECT_EQ(Named("d1"), nullptr);

	// Read before the spawns, since each one advances the counter first. Starting at 0, the two
	// instances get 0001 and 0002.
	const int first = g_iCurrentTemplateInstance + 1;
	Input(point, "ForceSpawn");
	Input(point, "ForceSpawn");
	// Outputs go through the event queue even with a delay of 0, so a tick must pass before the
	// probe hears them.
	RunFor(0.015f);
	EXPECT_EQ(Received(), (Lines{"spawned", "spawned"}));
	m_pProbe->m_Received.clear();

	// The door, which the button names, carries the instance number; the
	// button, which nothing names, keeps its name.
	std::vector<CIoTestEntity *> buttons;
	// Both buttons are called plain b1, so the search has to go on from each hit to find the
	// second.
	for (CBaseEntity *entity = Named("b1"); entity; entity = gEntList.FindEntityNamed(entity, "b1"))
		buttons.push_back(static_cast<CIoTestEntity *>(entity));
	CIoTestEntity *door = Named(Instance("d1", first));
	CIoTestEntity *nextDoor = Named(Instance("d1", first + 1));
	ASSERT_EQ(buttons.size(), 2u);
	ASSERT_NE(door, nullptr);
	ASSERT_NE(nextDoor, nullptr);
	for (CIoTestEntity *button : buttons)
		button->m_OnFired.FireWithoutValue(button, button);
	RunFor(0.015f);
	// A count of exactly one tells the wiring apart: if both buttons aimed at the same door, one
	// would have received two inputs and the other none.
	ASSERT_EQ(door->m_Received.size(), 1u) << "each button opens its own door";
	EXPECT_STREQ(door->m_Received[0].value.String(), "open");
	ASSERT_EQ(nextDoor->m_Received.size(), 1u);
	CIoTestEntity *button = buttons[0]->CurrentAbsOrigin() == Vector(110, 0, 0) ? buttons[0] : buttons[1];

	// Placed by the template's current place, turned as recorded.
	EXPECT_EQ(button->CurrentAbsOrigin(), Vector(110, 0, 0));
	// The door's offset (20, 0, 0) turned by yaw 90 becomes (0, 20, 0), so it should appear at
	// (100, 220, 0). Its recorded yaw of 0 becomes 90.
	point->SetAbsoluteOrigin(Vector(100, 200, 0));
	point->SetAbsoluteAngles(QAngle(0, 90, 0));
	Input(point, "ForceSpawn");
	// The door is checked rather than the button because its numbered name is unique. No tick is
	// needed first: the input spawns at once.
	CIoTestEntity *moved = Named(Instance("d1", first + 2));
	ASSERT_NE(moved, nullptr);
	EXPECT_NEAR(moved->CurrentAbsOrigin().x, 100.0f, 0.001f);
	EXPECT_NEAR(moved->CurrentAbsOrigin().y, 220.0f, 0.001f);
	EXPECT_NEAR(moved->CurrentAbsAngles().y, 90.0f, 0.001f);
}

TEST_F(TemplateTest, TheCounterWrapsAfter9999)
{
	CPointTemplate *point = Parse(0);
	// The next number would be 10000; it becomes 0 instead, which keeps the suffix at four digits.
	g_iCurrentTemplateInstance = 9999;
	Input(point, "ForceSpawn");
	EXPECT_NE(Named("d1&0000"), nullptr);
	EXPECT_EQ(g_iCurrentTemplateInstance, 0);
}

TEST_F(TemplateTest, RepeatedSpawnsReuseTheirNamesOnceTheCounterComesRound)
{
	// A map that spawns one template again and again must not fill the game
	// string pool: once the counter has come round, each spawn's names (and
	// the outputs that name them) are texts the pool already holds.
	CPointTemplate *point = Parse(0);
	ASSERT_NE(point, nullptr);
	const auto spawnRound = [&] {
		// Twenty spawns from 9990 use 9991 to 9999 and then 0000 to 0010, so each round crosses
		// the wrap and takes the same twenty suffixes.
		g_iCurrentTemplateInstance = 9990;
		for (int i = 0; i < 20; ++i)
			Input(point, "ForceSpawn");
		RunFor(0.015f);
	};
	spawnRound();
	// Counted after the first round, when the twenty sets of names are pooled. Two more rounds may
	// then add no text at all.
	const unsigned int pooled = GetGameStringPool()->Count();
	EXPECT_NE(FindPooledString("d1&0005"), nullptr);
	spawnRound();
	spawnRound();
	EXPECT_EQ(GetGameStringPool()->Count(), pooled);
}

TEST_F(TemplateTest, FlagsKeepTheOriginalsOrTheNames)
{
	// The two flags act together here: the originals stay in the map, and the copies get no
	// numbered suffix, so a search for b1 finds them all.
	CPointTemplate *keep = Parse(SF_POINTTEMPLATE_DONTREMOVETEMPLATEENTITIES | SF_POINTTEMPLATE_DONTFIXUP);
	ASSERT_NE(Named("b1"), nullptr);
	Input(keep, "ForceSpawn");
	Input(keep, "ForceSpawn");
	int buttons = 0;
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, "b1"); entity;
		 entity = gEntList.FindEntityNamed(entity, "b1"))
		++buttons;
	EXPECT_EQ(buttons, 3) << "the original and two instances, all named b1";
}

TEST_F(TemplateTest, NamesThatFindNothingAreReportedAndSpawnNothing)
{
	// Starts before the parse so that the complaint about the missing name is captured along with
	// the later ones.
	CSpewCapture spew;
	MapEntity_ParseAllEntities(
		"{ \"classname\" \"point_template\" \"targetname\" \"empty\" \"Template01\" \"ghost\" "
		"\"OnEntitySpawned\" \"probe,TakeString,spawned,0,-1\" }\n");
	PrecacheAllPointTemplates();
	CBaseEntity *point = gEntList.FindEntityNamed(nullptr, "empty");
	ASSERT_NE(point, nullptr);
	Input(point, "ForceSpawn");
	RunFor(0.015f);
	EXPECT_EQ(Reported(spew), "Couldn't find any entities named ghost, which point_template empty is specifying.\n"
						   "Precache called on a point_template that has no templates: empty\n"
						   "CreateInstance called on a point_template that has no templates: empty\n");
	// A spawn that made nothing must not fire OnEntitySpawned either; the tick above gave such an
	// event time to arrive.
	EXPECT_TRUE(Received().empty());
}

TEST_F(TemplateTest, AnInstanceThatCannotBeMadeWholeLeavesNothingBehind)
{
	CPointTemplate *point = MakeLogic<CPointTemplate>("point_template", 0, {}, "broken");
	CIoTestEntity *good = Make<CIoTestEntity>("test_template_io", "good");
	CIoTestEntity *bad = Make<CIoTestEntity>("test_template_io", "bad");
	// Recorded text begins after the opening brace but keeps the closing one.
	const char *goodText = "\"classname\" \"test_template_io\" \"targetname\" \"made\" }";
	const char *badText = "\"classname\" \"no_such_class\" \"targetname\" \"bad\" }";
	point->RecordTemplate(good, goodText, static_cast<int>(strlen(goodText)));
	// The bad text is recorded second, so that an entity already exists when the failure comes and
	// there is something to undo.
	point->RecordTemplate(bad, badText, static_cast<int>(strlen(badText)));

	std::vector<CBaseEntity *> created;
	CSpewCapture spew;
	EXPECT_FALSE(point->CreateInstance(Vector(0, 0, 0), QAngle(0, 0, 0), created));
	// The list is emptied as well, so the caller is not left with pointers to entities about to be
	// deleted.
	EXPECT_TRUE(created.empty());
	EXPECT_NE(spew.Text().find("Failed to initialize templated entity with mapdata: \"classname\" \"no_such_class\""),
		std::string::npos)
		<< spew.Text();
	gEntList.CleanupDeleteList();
	EXPECT_EQ(Named("made"), nullptr) << "the entity made before the failure is removed";
}
