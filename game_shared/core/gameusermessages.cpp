#include "game_shared/core/gameusermessages.h"

#include "game_shared/core/usermessages.h"

namespace
{
// The game's messages in their index order, with their payload sizes in
// bytes (-1: the size varies).
const struct
{
	const char *name;
	int size;
} kGameUserMessages[] = {
	{"Geiger", 1},
	{"Train", 1},
	{"HudText", -1},
	{"SayText", -1},
	{"TextMsg", -1},
	{"HudMsg", -1},
	{"ResetHUD", 1},
	{"GameTitle", 0},
	{"ItemPickup", -1},
	{"ShowMenu", -1},
	{"Shake", 13},
	{"Fade", 10},
	{"VGUIMenu", -1},
	{"CloseCaption", 7},
	{"SendAudio", -1},
	{"VoiceMask", 9},
	{"RequestState", 0},
	{"BarTime", -1},
	{"Damage", -1},
	{"RadioText", -1},
	{"HintText", -1},
	{"ReloadEffect", 2},
	{"PlayerAnimEvent", -1},
	{"AmmoDenied", 2},
	{"UpdateRadar", -1},
	{"GameMessage", -1},
};
} // namespace

void RegisterUserMessages()
{
	for (const auto &message : kGameUserMessages)
		g_pUserMessageRegistry->Register(message.name, message.size);
}
