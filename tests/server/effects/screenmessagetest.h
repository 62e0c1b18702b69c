// The fixture of the screen-effect entity tests (shakes, fades, hints, HUD
// texts): the trigger fixture's players and tick loop, and the user messages
// the fake engine was sent, read back by name.
//
//   CBasePlayer *alice = Player(1);
//   Input(shake, "StartShake");
//   auto shakes = Sent("Shake"); CBitReader r = Reader(shakes[0]);
#pragma once

#include <string>
#include <vector>

#include "../mapents/triggers/triggertest.h"
#include "game_shared/core/usermessages.h"
#include "tier1/bitbuf.h"

class ScreenMessageTest : public TriggerTest
{
protected:
	// The messages of that name sent so far, oldest first.
	std::vector<CFakeEngine::SentMessage> Sent(const char *name)
	{
		return m_Engine.SentUserMessagesOfType(g_pUserMessageRegistry->FindUserMessageIndex(name));
	}
	static CBitReader Reader(const CFakeEngine::SentMessage &message)
	{
		return CBitReader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
	}
	static std::string Text(CBitReader &reader)
	{
		char buffer[256];
		reader.ReadText(buffer, sizeof(buffer));
		return buffer;
	}
	// A player of the slot standing on the ground at the point.
	CBasePlayer *Grounded(int slot, const Vector &origin)
	{
		CBasePlayer *player = Player(slot, origin);
		player->m_fFlags |= FL_ONGROUND;
		return player;
	}
};
