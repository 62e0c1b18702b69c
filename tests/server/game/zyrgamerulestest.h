// The game's rules test fixture: rules made with the client slots free for
// the players, players on a team, the clock advanced with a think, and the
// texts printed to every client.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "recordinggameevents.h"
#include "server/core/util/playermessages.h"
#include "server/game/zyrgamerules.h"
#include "server/game/zyrplayer.h"
#include "tier1/bitbuf.h"

class ZyrGameRulesTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 100.0f;
		m_Engine.Globals().m_nMaxClients = 8;
		m_pSavedRegistry = g_pUserMessageRegistry;
		g_pUserMessageRegistry = &m_Registry;
		RegisterUserMessages();
		// The client slots stay free for the players: the rules' teams and
		// proxy take edicts past them, as in the engine.
		std::vector<ServerEdict *> slots;
		for (int slot = 1; slot <= 8; ++slot)
			slots.push_back(m_Engine.CreateEdict(slot));
		m_pRules = new CZYRGameRules;
		for (ServerEdict *edict : slots)
			m_Engine.RemoveEdict(edict);
	}
	void TearDown() override
	{
		delete m_pRules;
		SetGameOver(false);
		m_Context.RemoveListedEntities();
		EntityTest::TearDown();
		g_pUserMessageRegistry = m_pSavedRegistry;
	}
	CZYRPlayer *Player(int team)
	{
		m_Context.ReserveEdict(++m_iNextSlot);
		CZYRPlayer *player = Make<CZYRPlayer>("player");
		player->ChangeTeam(team);
		return player;
	}
	// Advances the clock and runs the rules' think.
	void ThinkAfter(float seconds)
	{
		m_Engine.Globals().m_flCurTime += seconds;
		m_pRules->Think();
	}
	// The texts printed to every client at a destination, in order.
	std::vector<std::string> Printed(int destination)
	{
		std::vector<std::string> texts;
		for (const CFakeEngine::SentMessage &message :
			m_Engine.SentUserMessagesOfType(m_Registry.FindUserMessageIndex("TextMsg")))
		{
			CBitReader reader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
			if (static_cast<int>(reader.ReadUBits(8)) != destination)
				continue;
			char text[256];
			reader.ReadText(text, sizeof(text));
			std::string line = text;
			char parameter[64];
			reader.ReadText(parameter, sizeof(parameter));
			if (parameter[0])
				line += std::string("|") + parameter;
			if (texts.empty() || texts.back() != line)
				texts.push_back(line);
		}
		return texts;
	}

	CUserMessages m_Registry;
	CUserMessages *m_pSavedRegistry = nullptr;
	CRecordingEvents m_Events;
	CScopedGameEvents m_InstalledEvents{m_Events};
	CZYRGameRules *m_pRules = nullptr;
	int m_iNextSlot = 0;
};
