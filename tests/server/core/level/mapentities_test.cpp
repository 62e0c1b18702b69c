/*
 * Exercises the path from map text to live entities: splitting text into tokens, reading and
 * rewriting key/value pairs, then parsing whole maps, ordering the spawns and linking parents. The
 * test entity classes write to the shared g_MapLog when they spawn or activate, so a test passes
 * map text to MapEntity_ParseAllEntities and then checks the log, the global entity list and the
 * captured console text. The fixture empties the log before a test and removes entities and
 * templates after it, because they outlive a single call. The last tests cover two helpers, one
 * for directions and one general tokenizer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "entitytest.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/level/templates.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"

namespace
{
// What the map entities did, in order: "spawn:<label>", "activate:<label>".
std::vector<std::string> g_MapLog;

// Logs its own life and keeps the raw keys it was offered, in map order, before the base class
// converts them. A "failspawn" key makes it remove itself while spawning.
class CMapTestEntity : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	void SpawnEntity() override
	{
		// Logged before the possible removal, so a failed spawn still leaves its line. The label
		// is the targetname, or the classname for an entity without one, as the "map_test_world"
		// entry in a later test shows.
		g_MapLog.push_back(std::string("spawn:") + GetDebugLabel(this));
		if (m_bFailSpawn)
			UTIL_RemoveEntity(this);
	}
	void ActivateOnLevelStart() override { g_MapLog.push_back(std::string("activate:") + GetDebugLabel(this)); }
	bool ApplyKeyValue(const char *key, const char *value) override
	{
		if (!strcmp(key, "failspawn"))
		{
			// The value is not looked at, so even "0" turns the failure on. The key is taken here
			// and does not reach m_Keys or the base class.
			m_bFailSpawn = true;
			return true;
		}
		// Stored as "key=value" ahead of the base call, so a key that the base class refuses is
		// recorded as well.
		m_Keys.push_back(std::string(key) + "=" + value);
		return BaseClass::ApplyKeyValue(key, value);
	}

	bool m_bFailSpawn = false;
	int32 m_iLevel;
	std::vector<std::string> m_Keys;
};

// Answering true makes the parser keep the entity's map text as a template and drop the entity
// instead of spawning it.
class CMapTemplateEntity : public CMapTestEntity
{
public:
	bool IsTemplateEntity() override { return true; }
};

// Stand-ins for the world and light classes, recognised by their
// description names.
class CWorld : public CMapTestEntity
{
public:
	typedef CMapTestEntity BaseClass;
	DECLARE_DATADESC();

	int32 m_iStyle;
};

class CLight : public CMapTestEntity
{
public:
	typedef CMapTestEntity BaseClass;
	DECLARE_DATADESC();

	int32 m_iStyle;
};

// Has no description of its own and so reports that of CLight. That is how an entity of another
// class and classname still counts as a light.
class CSpotLight : public CLight
{
};

// Map text picks its class by these names, so a name changed here must change in the map strings
// below too.
REGISTER_ENTITY_FACTORY(map_test, CMapTestEntity);
REGISTER_ENTITY_FACTORY(map_template, CMapTemplateEntity);
REGISTER_ENTITY_FACTORY(map_test_world, CWorld);
REGISTER_ENTITY_FACTORY(map_test_spot, CSpotLight);
} // namespace

BEGIN_DATADESC(CMapTestEntity)
	DEFINE_KEYFIELD(m_iLevel, FIELD_INTEGER, "level"),
END_DATADESC()
BEGIN_DATADESC(CWorld)
	DEFINE_KEYFIELD(m_iStyle, FIELD_INTEGER, "style"),
END_DATADESC()
BEGIN_DATADESC(CLight)
	DEFINE_KEYFIELD(m_iStyle, FIELD_INTEGER, "style"),
END_DATADESC()

namespace
{
// Lets through every class but one, and makes what it lets through itself.
class CSkipFilter : public IMapEntityFilter
{
public:
	// The comparison is exact and minds case. A class refused here must not reach CreateEntity,
	// which m_Created lets a test verify.
	bool ShouldCreateEntity(const char *classname) override { return strcmp(classname, "trigger_vphysics_motion") != 0; }
	CBaseEntity *CreateEntity(const char *classname) override
	{
		// Noted before the entity is made, so the list shows what was asked for even if creation
		// gives null.
		m_Created.push_back(classname);
		return CreateEntityByName(classname);
	}
	std::vector<std::string> m_Created;
};

// Makes a logging test entity for "trigger_vphysics_motion", a classname of
// spawn priority 8 that the library registers: the order is read from the
// classname the map gives.
class CPriorityStandInFilter : public IMapEntityFilter
{
public:
	bool ShouldCreateEntity(const char *) override { return true; }
	CBaseEntity *CreateEntity(const char *classname) override
	{
		if (strcmp(classname, "trigger_vphysics_motion") != 0)
			return CreateEntityByName(classname);
		// Created as "map_test" so that its spawn is logged, then given the map's classname so
		// that the priority lookup still sees "trigger_vphysics_motion".
		CBaseEntity *entity = CreateEntityByName("map_test");
		if (entity)
			entity->SetClassnameText(classname);
		return entity;
	}
};

class MapEntitiesTest : public EntityTest<>
{
protected:
	// The log is global to the test program, so lines of an earlier test would otherwise be
	// counted in this one.
	void SetUp() override { g_MapLog.clear(); }

	void TearDown() override
	{
		// Entities go first, then the stored templates. The check for leftovers has to come last,
		// or it would see what the test itself made.
		m_Context.RemoveListedEntities();
		RemoveAllTemplates();
		ExpectNoLeftovers();
	}

	std::vector<std::string> Spawns() const
	{
		std::vector<std::string> spawns;
		for (const std::string &line : g_MapLog)
		{
			// "spawn:" has six characters: "spawn:door" yields "door", while "activate:door" fails
			// the comparison and is dropped. The order of the log is kept.
			if (line.compare(0, 6, "spawn:") == 0)
				spawns.push_back(line.substr(6));
		}
		return spawns;
	}
};

// Reads one token and returns it as a string. If next is given it receives the position behind the
// token, or null at the end of the text, when the returned string is empty.
std::string Token(const char *text, const char **next = nullptr)
{
	char token[MAPKEY_MAXLENGTH];
	const char *after = MapEntity_ParseToken(text, token);
	if (next)
		*next = after;
	return token;
}
} // namespace

// ---------------------------------------------------------------------------
// Tokens

TEST_F(MapEntitiesTest, TokensBreaksQuotesAndComments)
{
	struct Case
	{
		const char *text;
		std::vector<std::string> tokens;
	};
	// Braces, parentheses and the single quote end a running word and are tokens themselves;
	// between double quotes they are plain text, as is "//". The literal with high bytes is split
	// before the b because a hex escape would otherwise take that b as another digit.
	const Case cases[] = {
		{"{}()'", {"{", "}", "(", ")", "'"}},
		{"ab{cd}", {"ab", "{", "cd", "}"}},
		{" \t\"key\"  \"a { b // c\"", {"key", "a { b // c"}},
		{"a // comment } {\n b", {"a", "b"}},
		{"a\xC3\xA9" "b \"\xC3\xA9\"", {"a", "b", "\xC3\xA9"}},  // high bytes are blanks outside quotes
		{"\"open to the end", {"open to the end"}},
		{"\"\"", {""}},
		{"//only a comment", {}},
		{"", {}},
	};
	for (const Case &c : cases)
	{
		std::vector<std::string> tokens;
		const char *position = c.text;
		char token[MAPKEY_MAXLENGTH];
		// The returned pointer alone tells the end. An empty pair of quotes gives an empty token
		// with a valid position, so testing the token's text would stop too early.
		while ((position = MapEntity_ParseToken(position, token)) != nullptr)
			tokens.push_back(token);
		EXPECT_EQ(tokens, c.tokens) << c.text;
		// The call that finds nothing must empty the buffer, not leave the previous token in it.
		EXPECT_STREQ(token, "");
	}
	char token[MAPKEY_MAXLENGTH];
	// Null is accepted as text, so a caller may pass the result of the last call straight back in.
	EXPECT_EQ(MapEntity_ParseToken(nullptr, token), nullptr);
}

TEST_F(MapEntitiesTest, LongTokensKeepTheirFirst2047Characters)
{
	for (bool quoted : {false, true})
	{
		std::string body(5000, 'x');
		// Index 2046 holds the 2047th character, the last one kept, and index 2047 the first one
		// dropped. Ending in 'y' therefore proves the cut is exact to the character.
		body[2046] = 'y';
		body[2047] = 'z';
		std::string text = quoted ? "\"" + body + "\" next" : body + " next";
		const char *next = nullptr;
		std::string token = Token(text.c_str(), &next);
		EXPECT_EQ(token.size(), 2047u);
		EXPECT_EQ(token.back(), 'y');
		// The 2953 characters beyond the cut are consumed with their token; otherwise they would
		// come back here as a second token of x's.
		EXPECT_EQ(Token(next), "next");
	}
}

// ---------------------------------------------------------------------------
// Key readers

TEST_F(MapEntitiesTest, KeyReaderPairsAndItsStops)
{
	char key[MAPKEY_MAXLENGTH];
	char value[MAPKEY_MAXLENGTH];
	// The text begins inside the entity: a reader expects the opening brace to have been consumed
	// already.
	const char *text = "\"targetname  \" \"door\" \"model\" \"*3\" } \"next\" \"entity\"";
	CEntityMapData data(text);
	ASSERT_TRUE(data.GetFirstKey(key, value));
	EXPECT_STREQ(key, "targetname");  // trailing blanks dropped
	EXPECT_STREQ(value, "door");
	ASSERT_TRUE(data.GetNextKey(key, value));
	EXPECT_STREQ(value, "*3");
	// Capturing starts before the read that meets the brace. A brace where a key is due is the
	// normal end of an entity, so it gives false without any message.
	CSpewCapture spew;
	EXPECT_FALSE(data.GetNextKey(key, value));
	EXPECT_EQ(Token(data.CurrentBufferPosition()), "}");  // stays before the brace
	EXPECT_TRUE(data.GetFirstKey(key, value));            // and starts over
	EXPECT_EQ(spew.Text(), "");

	struct Case
	{
		const char *text;
		const char *message;
	};
	// In the first two texts the value is missing, cut off by a brace or by the end of the text.
	// In the third there is not even a key, which reads as the same end-of-text error.
	const Case cases[] = {
		{"\"key\" }", "CEntityMapData::GetNextKey: closing brace without data\n"},
		{"\"key\"", "CEntityMapData::GetNextKey: EOF without closing brace\n"},
		{"", "CEntityMapData::GetNextKey: EOF without closing brace\n"},
	};
	for (const Case &c : cases)
	{
		spew.Clear();
		CEntityMapData broken(c.text);
		EXPECT_FALSE(broken.GetFirstKey(key, value));
		EXPECT_EQ(spew.Text(), c.message) << c.text;
		// Even after an error the position stays usable, so a caller can carry on from it.
		ASSERT_NE(broken.CurrentBufferPosition(), nullptr);
	}
}

TEST_F(MapEntitiesTest, ValuesCountsAndEntityEnds)
{
	char value[MAPKEY_MAXLENGTH];
	// Key lookup minds case, so "a" and "A" are different keys. For the repeated "a" the first
	// pair wins and "3" is not returned.
	const char *text = "\"classname\" \"map_test\" \"a\" \"}\" \"A\" \"2\" \"a\" \"3\" } \"b\" \"4\"";
	EXPECT_TRUE(MapEntity_ExtractValue(text, "a", value));
	EXPECT_STREQ(value, "}");  // a quoted brace is a value
	EXPECT_TRUE(MapEntity_ExtractValue(text, "A", value));
	EXPECT_STREQ(value, "2");
	EXPECT_FALSE(MapEntity_ExtractValue(text, "b", value));  // after the entity's end
	// "classname", "a", "A" and the second "a" make four. Repeated keys count each time, and "b"
	// stands behind the closing brace.
	EXPECT_EQ(MapEntity_CountKeys(text), 4);
	EXPECT_EQ(MapEntity_CountKeys("}"), 0);

	char token[MAPKEY_MAXLENGTH];
	// The quoted "{" opens nothing, the bare one does. The first bare "}" closes that inner block,
	// the second ends the entity, and the result points just behind it.
	const char *nested = "\"k\" \"{\" { \"inner\" \"1\" } } tail";
	const char *end = MapEntity_SkipToEntityEnd(nested, token);
	ASSERT_NE(end, nullptr);
	EXPECT_EQ(Token(end), "tail");
	// The only brace here is quoted, so the entity has no end and the answer is null.
	EXPECT_EQ(MapEntity_SkipToEntityEnd("\"k\" \"}\"", token), nullptr);
}

TEST_F(MapEntitiesTest, SetValueRewritesOneOccurrenceInPlace)
{
	char buffer[256];
	strcpy(buffer, "\"OnTrigger\" \"door1,Open,,0,-1\" \"OnTrigger\" \"door2,Open\" \"x\" \"y\" }\n");
	CEntityMapData data(buffer, static_cast<int>(strlen(buffer)), sizeof(buffer));
	// Occurrences count from 0, so 1 means the second "OnTrigger". The pairs before and after it
	// must keep their text although the new value is five characters longer.
	EXPECT_TRUE(data.SetValue("OnTrigger", "door2&0000,Open", 1));
	EXPECT_STREQ(buffer, "\"OnTrigger\" \"door1,Open,,0,-1\" \"OnTrigger\" \"door2&0000,Open\" \"x\" \"y\" }\n");
	EXPECT_EQ(data.EntityLength(), static_cast<int>(strlen(buffer)));
	// Quotes around the given value are dropped, since the text already has a pair there. Without
	// an occurrence number the first match is changed.
	EXPECT_TRUE(data.SetValue("x", "\"z\""));
	EXPECT_STREQ(buffer, "\"OnTrigger\" \"door1,Open,,0,-1\" \"OnTrigger\" \"door2&0000,Open\" \"x\" \"z\" }\n");
	// Two "OnTrigger" pairs exist, numbered 0 and 1, so number 2 is not found and nothing is
	// written.
	EXPECT_FALSE(data.SetValue("OnTrigger", "nope", 2));
	EXPECT_FALSE(data.SetValue("missing", "nope"));

	// The cast selects the constructor for constant text; a plain char array would be taken as
	// writable. The change is then refused although "w" is no longer than "z".
	CEntityMapData readOnly(static_cast<const char *>(buffer));
	EXPECT_FALSE(readOnly.SetValue("x", "w"));
}

TEST_F(MapEntitiesTest, SetValueNeverGrowsTheTextPastItsBuffer)
{
	// A buffer that holds the text exactly: a shorter value fits, a longer one
	// is refused and leaves the text as it was.
	char buffer[] = "\"x\" \"long value\" }";
	const std::string before = buffer;
	// sizeof counts the terminator, so the capacity is the text plus that one byte, with none to
	// spare.
	CEntityMapData data(buffer, static_cast<int>(strlen(buffer)), sizeof(buffer));
	// The new value has 26 characters against the 10 of "long value", so the text would need 16
	// bytes more than there are.
	EXPECT_FALSE(data.SetValue("x", "a longer value than before"));
	EXPECT_EQ(std::string(buffer), before);
	EXPECT_TRUE(data.SetValue("x", "short"));
	EXPECT_STREQ(buffer, "\"x\" \"short\" }");
	// Without a capacity the text may only stay as long as it is.
	char exact[] = "\"x\" \"y\" }";
	CEntityMapData noRoom(exact);
	EXPECT_FALSE(noRoom.SetValue("x", "yy"));
	EXPECT_TRUE(noRoom.SetValue("x", "z"));
	EXPECT_STREQ(exact, "\"x\" \"z\" }");
}

// ---------------------------------------------------------------------------
// Parsing and spawn order

TEST_F(MapEntitiesTest, ChildrenSpawnAfterParentsThenByClassPriority)
{
	// Children stand before their parents here, so map order would be wrong. By parent chain prop,
	// plain and parent have depth 1, child 2 and grandchild 3. Within depth 1 the priority 8 of
	// trigger_vphysics_motion puts prop ahead of the two map_test entities.
	const char *map =
		"{ \"classname\" \"map_test\" \"targetname\" \"child\" \"parentname\" \"parent\" }\n"
		"{ \"classname\" \"trigger_vphysics_motion\" \"targetname\" \"prop\" }\n"
		"{ \"classname\" \"map_test\" \"targetname\" \"plain\" }\n"
		"{ \"classname\" \"map_test\" \"targetname\" \"grandchild\" \"parentname\" \"child\" }\n"
		"{ \"classname\" \"map_test\" \"targetname\" \"parent\" }\n";
	CPriorityStandInFilter standIn;
	MapEntity_ParseAllEntities(map, &standIn, true);

	std::vector<std::string> spawns = Spawns();
	ASSERT_EQ(spawns.size(), 5u);
	EXPECT_EQ(spawns[0], "prop");
	// The unlisted depth-1 classes follow in some order, then the chain.
	EXPECT_EQ(spawns[3], "child");
	EXPECT_EQ(spawns[4], "grandchild");
	// Five spawns and five activations, the latter because the third argument asked for them.
	EXPECT_EQ(g_MapLog.size(), 10u);
	// Index 5 is the first line after the five spawns: activation starts once the whole map has
	// spawned, and again with the first entity spawned.
	EXPECT_EQ(g_MapLog[5], "activate:" + spawns[0]);

	CBaseEntity *child = gEntList.FindEntityNamed(nullptr, "child");
	CBaseEntity *grandchild = gEntList.FindEntityNamed(nullptr, "grandchild");
	EXPECT_EQ(child->MoveParentEntity(), gEntList.FindEntityNamed(nullptr, "parent"));
	EXPECT_EQ(grandchild->MoveParentEntity(), child);
}

TEST_F(MapEntitiesTest, PriorityTable)
{
	struct Case
	{
		const char *classname;
		int priority;
	};
	// A higher number spawns sooner within the same depth. The upper-case entry shows that the
	// lookup ignores case; a class not in the table gets -1, and so does null.
	const Case cases[] = {
		{"func_wall", 10}, {"SCRIPTED_SEQUENCE", 9}, {"phys_hinge", 8}, {"phys_ballsocket", 8},
		{"phys_slideconstraint", 8}, {"phys_constraint", 8}, {"phys_pulleyconstraint", 8},
		{"phys_lengthconstraint", 8}, {"phys_ragdollconstraint", 8}, {"info_mass_center", 8},
		{"trigger_vphysics_motion", 8}, {"prop_physics", 7}, {"prop_dynamic", -1}, {nullptr, -1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(MapEntity_SpawnPriority(c.classname), c.priority) << (c.classname ? c.classname : "(null)");
}

TEST_F(MapEntitiesTest, TheWorldAndLightsSpawnAtOnceAndKeysAreRead)
{
	const char *map =
		"{ \"classname\" \"map_test\" \"targetname\" \"first\" }\n"
		"{ \"classname\" \"map_test_spot\" \"targetname\" \"lamp\" \"parentname\" \"first\" }\n"
		"{ \"classname\" \"map_test_world\" \"parentname\" \"first\" \"origin\" \"1 2 3\" \"note\" \"{ // }\" }\n";
	MapEntity_ParseAllEntities(map);
	// "first" comes first in the map but waits for the sorted spawning at the end. The light and
	// the world spawn as soon as they are read, so the lamp even precedes its own parent.
	EXPECT_EQ(Spawns(), (std::vector<std::string>{"lamp", "map_test_world", "first"}));
	CBaseEntity *world = gEntList.FindEntityOfClass(nullptr, "map_test_world");
	ASSERT_NE(world, nullptr);
	EXPECT_EQ(world->m_iParent, nullptr);  // the world has no parent
	EXPECT_EQ(world->GetLocalOrigin(), Vector(1.0f, 2.0f, 3.0f));
	// The world's class derives from CMapTestEntity, which makes this cast valid. "note" is its
	// last key in the map and so the last entry.
	const std::vector<std::string> &keys = static_cast<CMapTestEntity *>(world)->m_Keys;
	EXPECT_EQ(keys.back(), "note={ // }");  // a quoted "{" and "//" are read whole
	EXPECT_EQ(g_MapLog.size(), 3u);           // nothing activated without asking
}

TEST_F(MapEntitiesTest, BrokenTextIsReportedAndTheGoodEntitiesKept)
{
	// After the run of junk and the good entity "a", each line breaks another rule: no classname,
	// an unknown class, a stray closing brace, a key without value, and a text that ends inside an
	// entity. The last two entities still spawn with the pairs read before the break.
	const char *map =
		"junk \"more\" junk\n"
		"{ \"classname\" \"map_test\" \"targetname\" \"a\" }\n"
		"{ \"targetname\" \"noclass\" }\n"
		"{ \"classname\" \"no_such_class\" \"targetname\" \"x\" }\n"
		"} stray\n"
		"{ \"classname\" \"map_test\" \"targetname\" \"b\" \"dangling\" }\n"
		"{ \"classname\" \"map_test\" \"targetname\" \"c\" ";
	CSpewCapture spew;
	MapEntity_ParseAllEntities(map);
	std::vector<std::string> spawns = Spawns();
	std::sort(spawns.begin(), spawns.end());  // equal depth and priority: any order
	EXPECT_EQ(spawns, (std::vector<std::string>{"a", "b", "c"}));
	const std::string text = spew.Text();
	EXPECT_NE(text.find("MapEntity_ParseAllEntities: found junk when expecting {\n"), std::string::npos);
	EXPECT_NE(text.find("MapEntity_ParseAllEntities: found } when expecting {\n"), std::string::npos);
	EXPECT_NE(text.find("classname missing from entity!\n"), std::string::npos);
	EXPECT_NE(text.find("Can't init no_such_class\n"), std::string::npos);
	EXPECT_NE(text.find("CEntityMapData::GetNextKey: closing brace without data\n"), std::string::npos);
	EXPECT_NE(text.find("CEntityMapData::GetNextKey: EOF without closing brace\n"), std::string::npos);
	EXPECT_EQ(text.find("found more"), std::string::npos);  // one report per run of junk
}

TEST_F(MapEntitiesTest, SelfParentsAndParentLoopsEnd)
{
	// Following the parent names from loop1 leads to loop2, loop3 and back to loop1, so a depth
	// count without a stop would not end. All four entities must still spawn.
	const char *map =
		"{ \"classname\" \"map_test\" \"targetname\" \"self\" \"parentname\" \"self\" }\n"
		"{ \"classname\" \"map_test\" \"targetname\" \"loop1\" \"parentname\" \"loop2\" }\n"
		"{ \"classname\" \"map_test\" \"targetname\" \"loop2\" \"parentname\" \"loop3\" }\n"
		"{ \"classname\" \"map_test\" \"targetname\" \"loop3\" \"parentname\" \"loop1\" }\n";
	CSpewCapture spew;
	MapEntity_ParseAllEntities(map);
	EXPECT_EQ(Spawns().size(), 4u);
	EXPECT_NE(spew.Text().find("LEVEL DESIGN ERROR: Entity self is parented to itself!\n"), std::string::npos);
	CBaseEntity *self = gEntList.FindEntityNamed(nullptr, "self");
	EXPECT_EQ(self->MoveParentEntity(), nullptr);
	// The loop is not closed: some entity of it stays at the top.
	int roots = 0;
	for (const char *name : {"loop1", "loop2", "loop3"})
	{
		CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name);
		if (!entity->MoveParentEntity())
			roots++;
	}
	// Two of the three links can be made. The one that would close the ring is refused, which
	// leaves exactly one entity without a parent.
	EXPECT_EQ(roots, 1);
	// The refused link is reported once, naming both of its entities.
	const std::string text = spew.Text(SPEW_WARNING);
	const std::string loopMessage = "can't be parented to ";
	const size_t at = text.find(loopMessage);
	ASSERT_NE(at, std::string::npos) << text;
	EXPECT_EQ(text.find(loopMessage, at + 1), std::string::npos) << text;
	// Cuts out the one line that holds the message, from the preceding newline or the start of the
	// text up to the next newline, so that other warnings can't satisfy the checks below.
	const size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
	const std::string line = text.substr(lineStart, text.find('\n', at) - lineStart);
	EXPECT_NE(line.find("the parent chain would loop"), std::string::npos) << line;
	int named = 0;
	// Which link is refused depends on the order of linking, so the test accepts any two of the
	// three names. The parentheses belong to the way the message writes an entity's name.
	for (const char *name : {"(loop1)", "(loop2)", "(loop3)"})
		named += line.find(name) != std::string::npos ? 1 : 0;
	EXPECT_EQ(named, 2) << line;
}

TEST_F(MapEntitiesTest, AFailedSpawnTakesOnlyItsOwn)
{
	const char *map =
		"{ \"classname\" \"map_test\" \"targetname\" \"parent\" \"failspawn\" \"1\" }\n"
		"{ \"classname\" \"map_test\" \"targetname\" \"child\" \"parentname\" \"parent\" }\n"
		"{ \"classname\" \"map_test\" \"targetname\" \"other\" }\n";
	MapEntity_ParseAllEntities(map, nullptr, true);
	// The parent's removal took its child along; the other lives on.
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "parent"), nullptr);
	EXPECT_EQ(gEntList.FindEntityNamed(nullptr, "child"), nullptr);
	ASSERT_NE(gEntList.FindEntityNamed(nullptr, "other"), nullptr);
	// The log may hold "spawn:parent", written before the removal. The child has depth 2 and is
	// gone before its turn, and the removed parent must be left out of the activation.
	for (const std::string &line : g_MapLog)
	{
		EXPECT_NE(line, "spawn:child");
		EXPECT_NE(line, "activate:parent");
	}
}

TEST_F(MapEntitiesTest, FiltersChooseAndMake)
{
	const char *map =
		"{ \"classname\" \"map_test\" \"targetname\" \"a\" }\n"
		"{ \"classname\" \"trigger_vphysics_motion\" \"targetname\" \"skipped\" }\n";
	CSkipFilter filter;
	MapEntity_ParseAllEntities(map, &filter);
	// The single entry shows that the filter was asked first and that its own CreateEntity made
	// the entity that passed.
	EXPECT_EQ(filter.m_Created, (std::vector<std::string>{"map_test"}));
	EXPECT_EQ(Spawns(), (std::vector<std::string>{"a"}));
}

TEST_F(MapEntitiesTest, TemplatesKeepTheirTextAndTheirEntityGoes)
{
	const char *map =
		"{ \"classname\" \"map_template\" \"targetname\" \"tpl\" \"health\" \"5\"\n}\n"
		"{ \"classname\" \"map_template\" \"health\" \"6\" }\n"
		"{ \"classname\" \"map_template\" \"targetname\" \"last\"}";
	CSpewCapture spew;
	MapEntity_ParseAllEntities(map);
	EXPECT_TRUE(Spawns().empty());
	EXPECT_EQ(gEntList.NumberOfEntities(), 0);
	// The stored text starts right behind the opening brace, hence the leading blank, and includes
	// the closing one.
	const char *first = " \"classname\" \"map_template\" \"targetname\" \"tpl\" \"health\" \"5\"\n}";
	EXPECT_STREQ(TemplateMapDataByIndex(0), first);
	// Six spare bytes for each of the three keys, 61 characters of text and one byte more make 80.
	EXPECT_EQ(TemplateMapDataLength(0), 3 * 6 + static_cast<int>(strlen(first)) + 1);  // room for markers
	// The last template ends with the text: its span stops there.
	const char *last = " \"classname\" \"map_template\" \"targetname\" \"last\"}";
	// The nameless template between the two takes no index, so "last" is number 1.
	EXPECT_STREQ(TemplateMapDataByIndex(1), last);
	EXPECT_EQ(TemplateMapDataLength(1), 2 * 6 + static_cast<int>(strlen(last)) + 1);
	EXPECT_EQ(spew.DevText(), "RegisterTemplateEntity: template entity with no name, class map_template\n");
}

TEST_F(MapEntitiesTest, PrecacheEntityMakesAndDeletesAtOnce)
{
	const char *text = "\"classname\" \"map_test\" \"targetname\" \"probe\" }";
	MapEntity_PrecacheEntity(text, static_cast<int>(strlen(text)));
	// Both counts are zero without a separate cleanup call, so the entity and its block are gone
	// when the function returns.
	EXPECT_EQ(gEntList.NumberOfEntities(), 0);
	EXPECT_EQ(m_Engine.LiveEntityBlocks(), 0);
	CSpewCapture spew;
	// The text is 9 characters long and has no classname, so no class can be chosen and only the
	// message remains.
	MapEntity_PrecacheEntity("\"k\" \"v\" }", 9);
	EXPECT_EQ(spew.Text(), "classname missing from entity!\n");
}

// ---------------------------------------------------------------------------
// Helpers

TEST_F(MapEntitiesTest, DirectionsFromYawAndPitch)
{
	struct Case
	{
		QAngle base;
		float yaw;
		float pitch;
		Vector expected;
	};
	// With yaw -1 and pitch 0 the result is the zero vector, so -1 works as a marker and not as an
	// angle. Elsewhere the base angles are added in: base yaw 180 plus yaw 0 points along -x, and
	// base pitch -30 gives x = cos 30 = 0.866 and z = -0.5, so positive pitch points up.
	const Case cases[] = {
		{QAngle(0, 0, 0), -1.0f, 90.0f, Vector(0, 0, 1)},
		{QAngle(0, 0, 0), -1.0f, 0.0f, Vector(0, 0, 0)},
		{QAngle(0, 0, 0), 90.0f, 0.0f, Vector(0, 1, 0)},
		{QAngle(0, 180, 0), 0.0f, 0.0f, Vector(-1, 0, 0)},  // base yaw
		{QAngle(-30, 0, 0), 0.0f, 0.0f, Vector(0.8660254f, 0, -0.5f)},  // base pitch
	};
	for (const Case &c : cases)
	{
		Vector direction = DirectionFromYawPitch(c.base, c.yaw, c.pitch);
		// Compared with a tolerance because sines and cosines of right angles do not come out as
		// exact zeros in floating point.
		for (int i = 0; i < 3; i++)
			EXPECT_NEAR(direction[i], c.expected[i], 1e-5f) << c.yaw << " " << c.pitch << " " << i;
	}
}

TEST_F(MapEntitiesTest, GeneralTokenizer)
{
	// Eight bytes hold seven characters and the terminator, which is what cuts the long tokens
	// below.
	char token[8];
	bool quoted = false;
	const char *text = "/* block */ key:\"quoted value\" // line\n toolongtoken";
	const char *position = TextParse_NextToken(text, token, sizeof(token), &quoted);
	EXPECT_STREQ(token, "key");
	position = TextParse_NextToken(position, token, sizeof(token), &quoted);
	// A colon ends the word before it and is a token of its own, unless the global switch set
	// further down is on.
	EXPECT_STREQ(token, ":");
	EXPECT_FALSE(quoted);
	position = TextParse_NextToken(position, token, sizeof(token), &quoted);
	EXPECT_STREQ(token, "quoted ");  // cut to the buffer
	EXPECT_TRUE(quoted);
	position = TextParse_NextToken(position, token, sizeof(token), &quoted);
	EXPECT_STREQ(token, "toolong");
	// The "token" left over from "toolongtoken" was skipped with its first seven characters, so
	// nothing remains to be read.
	EXPECT_EQ(TextParse_NextToken(position, token, sizeof(token)), nullptr);

	// A global switch that would change later tests if left on. The check between is an EXPECT,
	// which does not leave the function, so the reset below is reached even when it fails.
	g_bTextParseIgnoreColons = true;
	TextParse_NextToken("a:b", token, sizeof(token));
	EXPECT_STREQ(token, "a:b");
	g_bTextParseIgnoreColons = false;
	// The last argument names additional break characters: with "." among them, "a.b" ends after
	// "a".
	TextParse_NextToken("a.b", token, sizeof(token), nullptr, ".");
	EXPECT_STREQ(token, "a");
}
