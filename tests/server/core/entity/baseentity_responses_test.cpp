/*
 * Tests how an entity stores its response contexts, gathers criteria and plays the response its
 * rules choose. A test points a CSpeaker at a CFakeRules, sets the response to give back, and
 * dispatches a concept. It then reads what the rules were asked and what the fake engine played.
 * Two tests need no entity and call SplitContext and AI_ResponseCriteria directly. The fixture
 * sets the clock to 100 for each test, and afterwards puts back the services, global states and
 * episodic setting that tests change.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "entitytest.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/responsecriteria.h"
#include "server/core/io/variant.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/globalstate.h"
#include "server/core/util/entityutils.h"
#include "server/game/clienthooks.h"
#include "server/player/baseplayer.h"
#include "server/core/level/entitylist.h"
#include "server/scenes/sceneentity.h"
#include "server/scenes/scenemanager.h"
#include "spewcapture.h"

namespace
{
// Response rules that record the criteria they were asked with and answer
// the response set up by the test.
class CFakeRules : public IResponseSystem
{
public:
	bool SelectResponse(const AI_ResponseCriteria &criteria, AI_Response &response, IResponseFilter *) override
	{
		// Each query replaces the record, so Asked() speaks for the latest query only. The
		// two-client check at the end of the file relies on this.
		m_Asked.clear();
		for (int i = 0; i < criteria.GetCount(); i++)
			m_Asked.push_back(std::string(criteria.GetName(i)) + "=" + criteria.GetValue(i));
		const int conceptIndex = criteria.FindCriterion("concept");
		m_flConceptWeight = criteria.GetWeight(conceptIndex);
		// The response is filled in even when m_bMatch is false, so a caller has to go by the
		// return value and not by the contents.
		response.Init(m_Type, m_Text.c_str(), &criteria, m_Params, "fake", nullptr);
		return m_bMatch;
	}

	// Compares the whole "name=value" text exactly, case included, unlike the name lookup in
	// AI_ResponseCriteria.
	bool Asked(const std::string &criterion) const
	{
		for (const std::string &asked : m_Asked)
		{
			if (asked == criterion)
				return true;
		}
		return false;
	}

	std::vector<std::string> m_Asked;
	float m_flConceptWeight = 0.0f;
	bool m_bMatch = true;
	ResponseType m_Type = RESPONSE_SPEAK;
	std::string m_Text;
	AI_ResponseParams m_Params;
};

class CSpeaker : public CBaseEntity
{
public:
	IResponseSystem *GetResponseRules() override { return m_pRules; }
	// Not owned. Tests point it at a rules object on their own stack, so it is valid only while
	// the test body runs. Null means the entity has no rules.
	IResponseSystem *m_pRules = nullptr;
};

// Stands in for the game's player hook; 77 is just a recognisable value to look for among the
// recorded criteria.
void AddPlayerCriteria(CBaseEntity *player, AI_ResponseCriteria &criteria)
{
	criteria.SetCriterion("playerhealth", "77");
}

class ResponsesTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_SavedServices = g_EntityCoreServices;
		GlobalState_Reset();
		// A context's lifetime is stored as an absolute time: 5 seconds added at 100 expires at
		// 105. A nonzero clock keeps that apart from 0, which means no expiry.
		m_Engine.Globals().m_flCurTime = 100.0f;
		m_Engine.Globals().m_pszMapName = "zyr_test";
	}
	void TearDown() override
	{
		// The base teardown runs first, while the test's services and global states are still in
		// place.
		EntityTest::TearDown();
		GlobalState_Reset();
		zu2_episodic.SetStringValue("0");
		g_EntityCoreServices = m_SavedServices;
	}

	// An edict, if given, must be reserved before the entity is made, because the reservation
	// applies to the next entity created.
	CSpeaker *Make(const char *classname = "info_target", ServerEdict *edict = nullptr)
	{
		if (edict)
			ReserveEdictForNextEntity(edict);
		return m_Context.Make<CSpeaker>(classname);
	}
	// Sends the input by name through ReceiveInput, so the input's registration is tested along
	// with its effect.
	void Input(CBaseEntity *entity, const char *input, const char *text)
	{
		variant_t value;
		value.AssignString(MakePooledString(text));
		entity->ReceiveInput(input, nullptr, nullptr, value, 0);
	}
	// Renders each stored context as "name=value@expiry", with the expiry cut to whole seconds. It
	// reads the raw list, so contexts that have expired but are not yet removed still show.
	std::vector<std::string> Contexts(CBaseEntity *entity)
	{
		std::vector<std::string> list;
		for (int i = 0; i < entity->m_ResponseContexts.Count(); i++)
			list.push_back(std::string(entity->ContextName(i)) + "=" + entity->ContextValue(i) + "@" +
						   std::to_string(static_cast<int>(entity->m_ResponseContexts[i].m_fExpirationTime)));
		return list;
	}

	EntityCoreServices m_SavedServices;
};

TEST(SplitContext, SplitsTheFirstEntryOffTheList)
{
	struct Case
	{
		const char *list;
		const char *name;
		const char *value;
		float expiry;
		const char *rest;   // null: none
	};
	// In the third case the 2.5 belongs to the second entry, so the first must still report 0.
	// "longername" keeps 7 characters because the 8-byte buffer needs one for the terminator.
	const Case cases[] = {
		{"a:b", "a", "b", 0.0f, nullptr},
		{"a:b:3,c:d", "a", "b", 3.0f, "c:d"},
		{"mood:happy,seen:yes:2.5", "mood", "happy", 0.0f, "seen:yes:2.5"},
		{"k:", "k", "", 0.0f, nullptr},
		{"longername:v", "longern", "v", 0.0f, nullptr},   // cut to the name buffer
	};
	for (const Case &c : cases)
	{
		char name[8];
		char value[16];
		// Starts at a value no case expects, so a 0 afterwards proves that SplitContext wrote it.
		float expiry = -1.0f;
		const char *rest = SplitContext(c.list, name, sizeof(name), value, sizeof(value), &expiry);
		EXPECT_STREQ(name, c.name) << c.list;
		EXPECT_STREQ(value, c.value) << c.list;
		EXPECT_EQ(expiry, c.expiry) << c.list;
		if (c.rest)
		{
			EXPECT_STREQ(rest, c.rest) << c.list;
		}
		else
		{
			EXPECT_EQ(rest, nullptr) << c.list;
		}
	}

	CSpewCapture spew;
	char name[8];
	char value[8];
	// A missing colon gives null although ",x" follows, so a caller walking the list stops there.
	// The expiry pointer may be null.
	EXPECT_EQ(SplitContext("nocolon,x", name, sizeof(name), value, sizeof(value), nullptr), nullptr);
	EXPECT_TRUE(spew.Contains("SplitContext:  warning, ignoring context 'nocolon,x', missing colon separator!\n"));
}

TEST(ResponseCriteria, NamesAreOrderedAndMatchedIgnoringCase)
{
	AI_ResponseCriteria criteria;
	criteria.SetCriterion("Concept", "a", 5.0f);
	criteria.SetCriterion("alpha", std::string(70, 'x').c_str());
	// Replaces value and weight but keeps the first spelling, "Concept". With no weight given, the
	// 5 falls back to 1.
	criteria.SetCriterion("CONCEPT", "b");
	ASSERT_EQ(criteria.GetCount(), 2);
	EXPECT_STREQ(criteria.GetName(0), "alpha");
	EXPECT_EQ(strlen(criteria.GetValue(0)), 63u);
	EXPECT_STREQ(criteria.GetName(1), "Concept");
	EXPECT_STREQ(criteria.GetValue(1), "b");
	EXPECT_EQ(criteria.GetWeight(1), 1.0f);
	EXPECT_EQ(criteria.FindCriterion("concept"), 1);
	// Indexes out of range read as an empty value and weight 1, so the -1 of a failed
	// FindCriterion can be passed straight on.
	EXPECT_STREQ(criteria.GetValue(-1), "");
	EXPECT_EQ(criteria.GetWeight(-1), 1.0f);
	EXPECT_STREQ(criteria.GetName(2), "");
}

TEST_F(ResponsesTest, ContextsAreAddedReplacedAndExpire)
{
	CSpeaker *entity = Make();
	Input(entity, "AddContext", "mood:happy:5,seen:yes");
	EXPECT_EQ(Contexts(entity), (std::vector<std::string>{"mood=happy@105", "seen=yes@0"}));

	// A name differing only in case replaces value and expiry.
	Input(entity, "AddContext", "MOOD:sad");
	EXPECT_EQ(Contexts(entity), (std::vector<std::string>{"mood=sad@0", "seen=yes@0"}));
	// Gives mood an expiry of 105 again, which the expiry checks below need.
	Input(entity, "AddContext", "mood:sad:5");

	// An entry without a colon ends the list; those before it stay.
	CSpewCapture spew;
	Input(entity, "AddContext", "a:1,broken");
	EXPECT_TRUE(spew.Contains("SplitContext:  warning, ignoring context 'broken', missing colon separator!\n"));
	EXPECT_EQ(entity->FindContext("A"), 2);
	EXPECT_EQ(entity->FindContext("broken"), -1);

	// Expired at its time exactly, when criteria are gathered.
	EXPECT_FALSE(entity->ContextExpired(0));
	m_Engine.Globals().m_flCurTime = 105.0f;
	EXPECT_TRUE(entity->ContextExpired(0));
	AI_ResponseCriteria criteria;
	// Gathering also deletes expired contexts from the entity. The prefix is put before each name,
	// and criteria are sorted, so "mya" is 0 and "myseen" is 1.
	entity->AppendContextCriteria(criteria, "my");
	EXPECT_EQ(Contexts(entity), (std::vector<std::string>{"seen=yes@0", "a=1@0"}));
	EXPECT_EQ(criteria.FindCriterion("myseen"), 1);
	EXPECT_EQ(criteria.FindCriterion("mymood"), -1);

	// An index past the end counts as expired.
	EXPECT_TRUE(entity->ContextExpired(5));
	EXPECT_STREQ(entity->ContextName(5), "");
	EXPECT_STREQ(entity->ContextValue(-1), "");

	// Removing a name not present changes nothing; a present one keeps the order of the rest.
	Input(entity, "RemoveContext", "nothere");
	EXPECT_EQ(entity->m_ResponseContexts.Count(), 2);
	Input(entity, "AddContext", "z:9");
	Input(entity, "RemoveContext", "SEEN");
	EXPECT_EQ(Contexts(entity), (std::vector<std::string>{"a=1@0", "z=9@0"}));
	Input(entity, "ClearContext", "");
	EXPECT_EQ(entity->m_ResponseContexts.Count(), 0);
}

TEST_F(ResponsesTest, TheLevelStartAppliesTheResponseContextKey)
{
	CSpeaker *entity = Make();
	entity->m_iszResponseContext = MakePooledString("team:red");
	entity->ActivateOnLevelStart();
	EXPECT_EQ(Contexts(entity), (std::vector<std::string>{"team=red@0"}));
}

TEST_F(ResponsesTest, EveryEntityDescribesItselfAndTheWorld)
{
	// The world's edict is index 0. Its contexts reach other entities' criteria with "world" in
	// front, so "time" becomes "worldtime".
	ServerEdict *worldEdict = m_Engine.CreateEdict(0);
	CSpeaker *world = Make("worldspawn", worldEdict);
	world->AddContexts("time:night");
	CSpeaker *entity = Make("npc_test");
	entity->m_iName = MakePooledString("bob");
	entity->m_iHealth = 50;
	entity->m_iMaxHealth = 200;
	entity->AddContexts("mood:calm");
	GlobalState_Add("gate_open", "zyr_test", GLOBAL_ON);
	zu2_episodic.SetStringValue("1");

	AI_ResponseCriteria criteria;
	entity->AddResponseCriteria(criteria);
	const int random = atoi(criteria.GetValue(criteria.FindCriterion("randomnum")));
	EXPECT_GE(random, 0);
	EXPECT_LE(random, 100);
	struct Expected
	{
		const char *name;
		const char *value;
	};
	for (const Expected &e : std::vector<Expected>{{"map", "zyr_test"}, {"classname", "npc_test"}, {"name", "bob"},
			 {"health", "50"}, {"healthfrac", "0.250"}, {"gate_open", "1"}, {"mood", "calm"}, {"episodic", "1"},
			 {"worldtime", "night"}})
		EXPECT_STREQ(criteria.GetValue(criteria.FindCriterion(e.name)), e.value) << e.name;
	// The nine criteria above plus randomnum. The count also proves randomnum is present, since a
	// missing one would read as 0 and pass the range check.
	EXPECT_EQ(criteria.GetCount(), 10);

	// Without a maximum health the fraction is 0.
	entity->m_iMaxHealth = 0;
	// At 0 the episodic criterion is left out altogether instead of being reported as "0".
	zu2_episodic.SetStringValue("0");
	AI_ResponseCriteria second;
	entity->AddResponseCriteria(second);
	EXPECT_STREQ(second.GetValue(second.FindCriterion("healthfrac")), "0.000");
	EXPECT_EQ(second.FindCriterion("episodic"), -1);
}

TEST_F(ResponsesTest, TheChosenResponseIsPlayedByItsType)
{
	m_Engine.AddSoundScript("Npc.Hello", {"npc/hello.wav"});
	m_Engine.AddSentence("HG_IDLE0");
	// Another sentence is registered first, so playing whichever comes first would fail the index
	// check below.
	const int alert = m_Engine.AddSentence("HG_ALERT");
	CFakeRules rules;
	CSpeaker *entity = Make();

	// No rules: nothing is asked.
	entity->DispatchConceptResponse("TLK_HELLO");
	EXPECT_TRUE(rules.m_Asked.empty());

	entity->m_pRules = &rules;
	rules.m_Text = "Npc.Hello";
	Input(entity, "DispatchResponse", "TLK_HELLO");
	EXPECT_TRUE(rules.Asked("concept=TLK_HELLO"));
	EXPECT_TRUE(rules.Asked("classname=info_target"));
	EXPECT_EQ(rules.m_flConceptWeight, 5.0f);
	EXPECT_FALSE(rules.Asked("playerhealth=77"));

	rules.m_Type = RESPONSE_SENTENCE;
	rules.m_Text = "HG_ALERT";
	rules.m_Params.flags = PARAM_SOUNDLEVEL;
	rules.m_Params.soundlevel = 90;
	entity->DispatchConceptResponse("TLK_ALERT");
	// No such sentence is registered, so nothing is played and the count of sentences stays at 1.
	rules.m_Text = "UNKNOWN";
	entity->DispatchConceptResponse("TLK_ALERT");

	rules.m_Type = RESPONSE_SCENE;
	rules.m_Text = "scenes/hello.vcd";
	entity->DispatchConceptResponse("TLK_SCENE");

	rules.m_Type = RESPONSE_PRINT;
	entity->DispatchConceptResponse("TLK_PRINT");
	rules.m_Type = RESPONSE_SPEAK;
	// The response still says to speak, but without a match it must not be played, so the sound
	// count stays at 1.
	rules.m_bMatch = false;
	entity->DispatchConceptResponse("TLK_NONE");

	// The scene response starts an instanced scene of the file.
	CSceneEntity *scene = dynamic_cast<CSceneEntity *>(gEntList.FindEntityOfClass(nullptr, "instanced_scripted_scene"));
	ASSERT_NE(scene, nullptr);
	EXPECT_STREQ(scene->SceneFileName(), "scenes/hello.vcd");
	// The dispatch created the scene and its manager, not m_Context, so they have to be handed
	// over for cleanup.
	m_Context.Track(scene);
	m_Context.Track(ExistingSceneManager());
	// The counts cover all the dispatches above: only TLK_HELLO emits a sound, and only the first
	// TLK_ALERT plays a sentence.
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 1u);
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].wave, "npc/hello.wav");
	ASSERT_EQ(m_Engine.SentencesPlayed().size(), 1u);
	const CFakeEngine::SentencePlayed &played = m_Engine.SentencesPlayed()[0];
	EXPECT_EQ(played.entityIndex, entity->EntityIndex());
	EXPECT_EQ(played.channel, 2);
	EXPECT_EQ(played.sentenceIndex, alert);
	EXPECT_EQ(played.volume, 1.0f);
	EXPECT_EQ(played.soundLevel, 90);
	EXPECT_EQ(played.pitch, 100);
	EXPECT_EQ(played.speakerEntity, -1);
}

TEST_F(ResponsesTest, TheOnlyPlayerAddsItsCriteria)
{
	g_EntityCoreServices.m_pfnAddPlayerCriteria = AddPlayerCriteria;
	m_Engine.Globals().m_nMaxClients = 1;
	CBasePlayer *player = ClientPutInServer(m_Engine.CreateEdict(1), "host");
	ASSERT_NE(player, nullptr);
	player->SpawnEntity();
	m_Context.Track(player);

	CFakeRules rules;
	// The query is recorded before the match is reported, so the criteria can be checked without
	// playing anything.
	rules.m_bMatch = false;
	CSpeaker *entity = Make();
	entity->m_pRules = &rules;
	entity->DispatchConceptResponse("TLK_HELLO");
	EXPECT_TRUE(rules.Asked("playerhealth=77"));

	// The same player is still in the server; raising the client limit to 2 is enough to leave its
	// criteria out.
	m_Engine.Globals().m_nMaxClients = 2;
	entity->DispatchConceptResponse("TLK_HELLO");
	EXPECT_FALSE(rules.Asked("playerhealth=77"));
}
} // namespace
