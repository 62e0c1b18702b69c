/*
 * Registers the name and payload size of the game's user messages in one pass over the shared
 * registry. g_pUserMessageRegistry must be set before the call, since it is dereferenced at once.
 */
#include "game_shared/gameusermessages.h"

#include "game_shared/usermessages.h"

void RegisterUserMessages()
{
	CUserMessages &registry = *g_pUserMessageRegistry;
	// Payload sizes in bytes; -1: the size varies.
	registry.Register("Geiger", 1);
	registry.Register("Train", 1);
	registry.Register("HudText", -1);
	registry.Register("SayText", -1);
	registry.Register("TextMsg", -1);
	registry.Register("HudMsg", -1);
	registry.Register("ResetHUD", 1);
	// Size 0 means the message carries no payload and its arrival is the whole signal.
	registry.Register("GameTitle", 0);
	registry.Register("ItemPickup", -1);
	registry.Register("ShowMenu", -1);
	// A fixed size has to match the bytes the sender writes for this message.
	registry.Register("Shake", 13);
	registry.Register("Fade", 10);
	registry.Register("VGUIMenu", -1);
	registry.Register("CloseCaption", 7);
	registry.Register("SendAudio", -1);
	registry.Register("VoiceMask", 9);
	registry.Register("RequestState", 0);
	registry.Register("BarTime", -1);
	registry.Register("Damage", -1);
	registry.Register("RadioText", -1);
	registry.Register("HintText", -1);
	registry.Register("ReloadEffect", 2);
	registry.Register("PlayerAnimEvent", -1);
	registry.Register("AmmoDenied", 2);
	registry.Register("UpdateRadar", -1);
	registry.Register("GameMessage", -1);
}
