// The voice manager's masks and routing: nobody is heard before a client
// announces voice support (whatever "sv_alltalk" says), the game's rules
// (team-mates; the dead only by the dead), bans, the state request, masks
// sent only when they change, and "vban"'s extra arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ivoiceserver.h"
#include "server/core/engineinterfaces.h"
#include "server/game/voicemanager.h"
#include "spewcapture.h"
#include "tier1/convar.h"
#include "zyrgamerulestest.h"

namespace
{
// Drives the voice manager with a fake voice server that keeps the routing in a table of receivers
// and senders. Joined creates a player and sends his voice commands, UpdateMasks or Update works
// out who hears whom, and the tests then read the table through Heard or the sent messages through
// SentMasks. The manager outlives each test, so Joined and TearDown both reset a player's ban and
// voice support. Client numbers start at 1, while mask bits and the BanMask index start at 0.
class CRoutingVoiceServer final : public IVoiceServer
{
public:
	bool GetClientListening(int receiver, int sender) override { return m_Hears[receiver][sender]; }
	bool SetClientListening(int receiver, int sender, bool listen) override
	{
		// Client numbers start at 1, so row and column 0 of the 33 by 33 table stay unused; the
		// check keeps the write inside the table.
		if (receiver < 1 || receiver > 32 || sender < 1 || sender > 32)
			return false;
		m_Hears[receiver][sender] = listen;
		return true;
	}
	// Whom the client hears, as client numbers.
	std::vector<int> Heard(int receiver) const
	{
		std::vector<int> out;
		for (int sender = 1; sender <= 32; ++sender)
		{
			if (m_Hears[receiver][sender])
				out.push_back(sender);
		}
		return out;
	}
	bool m_Hears[33][33] = {};
};

class VoiceManagerTest : public ZyrGameRulesTest
{
protected:
	void SetUp() override
	{
		ZyrGameRulesTest::SetUp();
		m_pSavedVoice = g_pVoiceServer;
		// The pointer is global and m_Voice dies with the fixture, so TearDown restores the saved
		// server.
		g_pVoiceServer = &m_Voice;
	}
	void TearDown() override
	{
		// The manager's slots are library-wide: leave them as found.
		for (CBasePlayer *player : m_Players)
		{
			// These commands are sent in the players' names, so they must come before the base
			// class's TearDown.
			Command(player, {"vban", "0"});
			Command(player, {"VModEnable", "0"});
		}
		sv_alltalk_var()->SetStringValue("0");
		g_pVoiceServer = m_pSavedVoice;
		ZyrGameRulesTest::TearDown();
	}
	static ConVar *sv_alltalk_var() { return static_cast<ConVar *>(ConVar_FindCommandBase("sv_alltalk")); }
	// The tests number the players by the order of these calls, the first being client 1.
	// VModEnable is sent even when voice is false, since the slot may still hold an earlier value.
	CZYRPlayer *Joined(int team, bool voice = true)
	{
		CZYRPlayer *player = Player(team);
		player->m_lifeState = ZYR_LIFE_ALIVE;
		m_Players.push_back(player);
		Command(player, {"vban", "0"});
		Command(player, {"VModEnable", voice ? "1" : "0"});
		return player;
	}
	// The manager is passed only the command's name, so the words must be set on the engine before
	// the call; they are cleared afterwards so that no later call sees them.
	bool Command(CBasePlayer *player, const std::vector<std::string> &words)
	{
		m_Engine.SetCommand(words);
		const bool taken = GetVoiceGameMgr()->ClientCommand(player, words[0].c_str());
		m_Engine.SetCommand({});
		return taken;
	}
	struct Mask
	{
		int recipient;
		uint32 gameRules, ban;
		int modEnabled;
	};
	// The reads must keep this order, because the message data carries no field names: 32 bits
	// from the game rules, 32 ban bits, then one byte.
	std::vector<Mask> SentMasks()
	{
		std::vector<Mask> out;
		for (const CFakeEngine::SentMessage &message :
			m_Engine.SentUserMessagesOfType(m_Registry.FindUserMessageIndex("VoiceMask")))
		{
			CBitReader reader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
			Mask mask;
			// -1 marks a message without recipients and cannot be mistaken for a client number.
			mask.recipient = message.recipients.empty() ? -1 : message.recipients[0];
			mask.gameRules = reader.ReadUBits(32);
			mask.ban = reader.ReadUBits(32);
			mask.modEnabled = reader.ReadByte();
			out.push_back(mask);
		}
		return out;
	}

	CRoutingVoiceServer m_Voice;
	IVoiceServer *m_pSavedVoice = nullptr;
	std::vector<CBasePlayer *> m_Players;
};
} // namespace

TEST_F(VoiceManagerTest, WithoutVoiceSupportAClientHearsNobodyEvenWithAllTalk)
{
	Joined(2, false);
	Joined(2);
	Joined(3);
	sv_alltalk_var()->SetStringValue("1");
	GetVoiceGameMgr()->UpdateMasks();
	EXPECT_TRUE(m_Voice.Heard(1).empty());
	// Client 1 is still heard by others: lacking voice support stops him from hearing, not from
	// being heard.
	EXPECT_EQ(m_Voice.Heard(2), (std::vector<int>{1, 2, 3})) << "all talk";
	sv_alltalk_var()->SetStringValue("0");
	GetVoiceGameMgr()->UpdateMasks();
	EXPECT_TRUE(m_Voice.Heard(1).empty());
	EXPECT_EQ(m_Voice.Heard(2), (std::vector<int>{1, 2})) << "team-mates and itself";
	EXPECT_EQ(m_Voice.Heard(3), (std::vector<int>{3}));
}

TEST_F(VoiceManagerTest, ADeadTalkerIsHeardByDeadTeamMatesOnly)
{
	CZYRPlayer *alive = Joined(2);
	CZYRPlayer *dead = Joined(2);
	CZYRPlayer *deadMate = Joined(2);
	CZYRPlayer *deadFoe = Joined(3);
	// Joined sets its player alive, so the deaths have to come after it.
	dead->m_lifeState = deadMate->m_lifeState = deadFoe->m_lifeState = 2;
	GetVoiceGameMgr()->UpdateMasks();
	EXPECT_EQ(m_Voice.Heard(1), (std::vector<int>{1})) << "the living do not hear the dead";
	// Dead client 3 hears living team-mate 1, dead team-mate 2 and himself; client 4 is dead as
	// well but on the other team.
	EXPECT_EQ(m_Voice.Heard(3), (std::vector<int>{1, 2, 3}));
	EXPECT_EQ(m_Voice.Heard(4), (std::vector<int>{4}));
	(void)alive;
}

TEST_F(VoiceManagerTest, VbanBansByBitAndReportsExtraArgumentPositions)
{
	CZYRPlayer *alice = Joined(2);
	Joined(2);
	Joined(2);
	ConVar *debug = static_cast<ConVar *>(ConVar_FindCommandBase("voice_serverdebug"));
	debug->SetStringValue("1");
	CSpewCapture spew;
	// 5 is binary 101, bits 0 and 2. The extra "7" is not stored, and the message names its
	// position, 2, rather than its value.
	EXPECT_TRUE(Command(alice, {"vban", "5", "7"}));
	debug->SetStringValue("0");
	EXPECT_EQ(spew.Text(), "CVoiceGameMgr::ClientCommand: vban (0x5) from 0\n"
						   "CVoiceGameMgr::ClientCommand: invalid index (2)\n");
	EXPECT_EQ(GetVoiceGameMgr()->BanMask(0), 5u);
	GetVoiceGameMgr()->UpdateMasks();
	// The mask includes alice's own bit, so she no longer hears herself either.
	EXPECT_EQ(m_Voice.Heard(1), (std::vector<int>{2})) << "clients 0 and 2 (numbers 1 and 3) banned";
	EXPECT_FALSE(Command(alice, {"vban"}));
	EXPECT_FALSE(Command(alice, {"VModEnable"}));
}

TEST_F(VoiceManagerTest, MasksAreSentWhenTheyChangeAndStateIsRequestedOnce)
{
	CZYRPlayer *alice = Joined(2);
	CZYRPlayer *bob = Joined(3);
	// Connecting makes a client due for a state request. Both are due here, but only client 1 is
	// asked in the end.
	GetVoiceGameMgr()->ClientConnected(alice->GetEdict());
	GetVoiceGameMgr()->ClientConnected(bob->GetEdict());
	Command(bob, {"VModEnable", "1"});   // answers the request before it is sent
	// Drops whatever was sent while the players joined, so that the counts below belong to the one
	// update.
	m_Engine.ClearSentMessages();
	GetVoiceGameMgr()->UpdateMasks();
	const int requestState = m_Registry.FindUserMessageIndex("RequestState");
	std::vector<CFakeEngine::SentMessage> requests = m_Engine.SentUserMessagesOfType(requestState);
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0].recipients, std::vector<int>{1});
	std::vector<Mask> masks = SentMasks();
	ASSERT_EQ(masks.size(), 2u);
	EXPECT_EQ(masks[0].recipient, 1);
	// The two are on opposing teams, so each mask holds only the client's own bit: bit 0 is 1 for
	// alice, bit 1 is 2 for bob.
	EXPECT_EQ(masks[0].gameRules, 1u);
	EXPECT_EQ(masks[1].recipient, 2);
	EXPECT_EQ(masks[1].gameRules, 2u);
	EXPECT_EQ(masks[1].modEnabled, 1);

	// Nothing changed: nothing sent, the routing is set again all the same.
	m_Engine.ClearSentMessages();
	// The entry is spoiled by hand to show when the routing is next written.
	m_Voice.m_Hears[1][1] = false;
	// The times passed in add up: 0.29 is too little for an update, while 0.29 + 0.02 = 0.31 is
	// enough.
	GetVoiceGameMgr()->Update(0.29);
	EXPECT_FALSE(m_Voice.m_Hears[1][1]);
	GetVoiceGameMgr()->Update(0.02);
	EXPECT_TRUE(m_Voice.m_Hears[1][1]);
	EXPECT_TRUE(SentMasks().empty());
	EXPECT_TRUE(m_Engine.SentUserMessagesOfType(requestState).empty());

	// 2 is bit 1, which is bob. Only alice's masks change, so she alone is sent a message.
	Command(alice, {"vban", "2"});
	GetVoiceGameMgr()->UpdateMasks();
	masks = SentMasks();
	ASSERT_EQ(masks.size(), 1u);
	EXPECT_EQ(masks[0].recipient, 1);
	EXPECT_EQ(masks[0].ban, 2u);
}
