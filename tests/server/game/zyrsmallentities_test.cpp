// The game's small map entities: the bloom controller's key, the sparkler's
// inputs, the game message sent only to client slot 1, and the VIP figure's
// hits scaled by hit group.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/io/entityoutput.h"
#include "server/game/zyrsmallentities.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "testmodels.h"
#include "testpaths.h"
#include "tier1/bitbuf.h"

namespace
{
// Gives each test its own user message registry, filled with the game's messages, in place of the
// global one.
class SmallEntitiesTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 2;
		m_pSavedRegistry = g_pUserMessageRegistry;
		// Swapped in before registering, so that the messages land in the fixture's registry,
		// where GameMessages looks up the index.
		g_pUserMessageRegistry = &m_Registry;
		RegisterUserMessages();
	}
	void TearDown() override
	{
		// Traced hits leave damage and a target in the global g_MultiDamage, so it is emptied
		// while the entities still exist.
		ResetMultiDamage();
		EntityTest::TearDown();
		// m_Registry goes away with the fixture, so the global pointer must not be left on it.
		g_pUserMessageRegistry = m_pSavedRegistry;
	}
	std::vector<CFakeEngine::SentMessage> GameMessages()
	{
		return m_Engine.SentUserMessagesOfType(m_Registry.FindUserMessageIndex("GameMessage"));
	}
	CUserMessages m_Registry;
	CUserMessages *m_pSavedRegistry = nullptr;
	CTestModels m_Models{m_Engine};
};

TEST_F(SmallEntitiesTest, TheBloomKeyInAnyCaseAndANonNumberIsZero)
{
	CZyrBloomController *bloom = Make<CZyrBloomController>("zyr_bloom_controller");
	EXPECT_TRUE(bloom->ApplyKeyValue("BloomAmount", "0.75"));
	EXPECT_FLOAT_EQ(bloom->m_BloomAmount, 0.75f);
	// The 0.75 from before has to be overwritten: text without a number gives 0, not the old
	// value.
	EXPECT_TRUE(bloom->ApplyKeyValue("bloomamount", "bright"));
	EXPECT_FLOAT_EQ(bloom->m_BloomAmount, 0.0f);
	EXPECT_TRUE(bloom->ApplyKeyValue("targetname", "b")) << "every key is taken";
	EXPECT_STREQ(bloom->GetEntityName(), "") << "and no other is applied";
}

TEST_F(SmallEntitiesTest, TheSparklerTogglesAndItsScaleIsZeroForAnythingButAFloat)
{
	CSparkler *sparkler = Make<CSparkler>("env_sparkler");
	sparkler->SpawnEntity();
	inputdata_t data{};
	// The toggle reaches the clients: the edict is marked changed.
	sparkler->GetEdict()->m_fStateFlags &= ~(FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED);
	// The change flags were cleared just above, so one found set afterwards comes from this
	// toggle.
	sparkler->InputToggle(data);
	EXPECT_TRUE(sparkler->m_bEmit);
	EXPECT_NE(sparkler->GetEdict()->m_fStateFlags & (FL_EDICT_CHANGED | FL_FULL_EDICT_CHANGED), 0);
	sparkler->InputToggle(data);
	EXPECT_FALSE(sparkler->m_bEmit);
	data.value.AssignFloat(2.5f);
	sparkler->InputScale(data);
	EXPECT_FLOAT_EQ(sparkler->m_flScale, 2.5f);
	// An int is not converted: 3 stores 0 rather than 3, and the earlier 2.5 does not stay either.
	data.value.AssignInt(3);
	sparkler->InputScale(data);
	EXPECT_FLOAT_EQ(sparkler->m_flScale, 0.0f);
	data.value.AssignString(MakePooledString("big"));
	sparkler->InputScale(data);
	EXPECT_FLOAT_EQ(sparkler->m_flScale, 0.0f);
}

TEST_F(SmallEntitiesTest, TheGameMessageGoesToClientSlotOneOnly)
{
	CGameMessageEntity *message = Make<CGameMessageEntity>("logic_game_message");
	message->ApplyKeyValue("text", "Round over");
	inputdata_t data{};
	// Slot 1 empty, a player in slot 2: nobody gets it.
	m_Context.ReserveEdict(2);
	Make<CBasePlayer>("player");
	message->InputDisplayMessage(data);
	EXPECT_TRUE(GameMessages().empty());

	m_Context.ReserveEdict(1);
	CBasePlayer *first = Make<CBasePlayer>("player");
	message->InputDisplayMessage(data);
	const std::vector<CFakeEngine::SentMessage> sent = GameMessages();
	// The first input sent nothing, so this one message belongs to the second; the player in slot
	// 2 is still there but is not among its recipients.
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_TRUE(sent[0].reliable);
	EXPECT_EQ(sent[0].recipients, std::vector<int>{first->EntityIndex()});
	CBitReader reader(sent[0].data.data(), static_cast<int>(sent[0].data.size()), sent[0].bits);
	char text[64];
	reader.ReadText(text, sizeof(text));
	EXPECT_STREQ(text, "Round over");
}

TEST_F(SmallEntitiesTest, TheVipFigureSpawnsWithItsModelWavingAndTakesHitsScaledByHitGroup)
{
	MdlModel model;
	std::string error;
	ASSERT_TRUE(testmodels::ModelFromTextFile(
		std::string(ZYR_SOURCE_DIR) + "/game/models/Humans/Group02/male_02.tmdl", model, error)) << error;
	// The model has to be in place under the path the entity uses before the spawn looks for it.
	ASSERT_NE(m_Models.Add("models/Humans/Group02/male_02.mdl", model, &error), 0) << error;
	// Spawning precaches the model, so precaching is opened for the spawn and closed again after
	// it.
	SetPrecacheAllowed(true);
	CZyrVIP *vip = Make<CZyrVIP>("zyr_vip_entity");
	vip->SpawnEntity();
	SetPrecacheAllowed(false);
	EXPECT_STREQ(vip->GetModelPath(), "models/Humans/Group02/male_02.mdl");
	EXPECT_EQ(vip->m_nSequence, 1);
	EXPECT_EQ(vip->m_iHealth, 100);
	EXPECT_EQ(vip->m_takedamage, 2);
	EXPECT_EQ(vip->CollisionProp()->SolidKind(), SOLID_BBOX);
	EXPECT_NE(vip->GetEngineFlags() & EFL_DONTBLOCKLOS, 0);

	// Each hit deals 20, so the rows give the scale: 4 times for group 1 (80), 1.25 times for
	// group 3 (25), 0.6 times for groups 4 and 6 (12), and unchanged for groups 0 and 2.
	const struct
	{
		int hitGroup;
		float damage;
	} cases[] = {{1, 80.0f}, {6, 12.0f}, {2, 20.0f}, {3, 25.0f}, {4, 12.0f}, {0, 20.0f}};
	for (const auto &c : cases)
	{
		// The hit is gathered in g_MultiDamage, so what one row leaves there must be cleared
		// before the next is read.
		ResetMultiDamage();
		CTakeDamageInfo hit(vip, vip, 20.0f, 2);
		CTraceResult trace{};
		trace.m_nHitGroup = c.hitGroup;
		vip->TakeTracedHit(hit, Vector(1, 0, 0), &trace);
		EXPECT_FLOAT_EQ(g_MultiDamage.GetDamage(), c.damage) << "hit group " << c.hitGroup;
		EXPECT_EQ(g_MultiDamage.m_hTarget.Get(), vip);
	}
}
} // namespace
