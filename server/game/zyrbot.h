// Bots: test players the server makes itself. A bot is a fake client of the
// engine whose player is a CZYRBot ("zyr_bot"), a game player that builds
// its own user command every frame: it walks, turns away from walls, strafes
// at random, can copy a human's commands ("bot_mimic"), fire on demand
// ("bot_flipout", "bot_forcefireweapon") and send one console command
// ("bot_sendcmd"). "bot_add [-count N] [-frozen]" (cheat) adds 1 to 16 bots
// named "Bot01", "Bot02", ...
#pragma once

#include "server/game/zyrplayer.h"

class CZYRBot : public CZYRPlayer
{
public:
	CZYRBot() = default;
	~CZYRBot() override = default;

	bool m_bBackwards = false;            // walk backwards
	float m_flNextTurnTime = 0.0f;        // a clear heading is kept until then
	bool m_bTurnNegative = false;         // turn in negative yaw steps
	float m_flNextStrafeTime = 0.0f;      // the next strafe choice
	float m_flSideSpeed = 0.0f;           // side movement of the current strafe
	QAngle m_angBaseAngles{0.0f, 0.0f, 0.0f};     // heading of the wall avoidance
	QAngle m_angJitterAngles{0.0f, 0.0f, 0.0f};   // heading with "bot_flipout" 2's jitter
};

// Engine flag of a bot that neither walks nor turns.
#define EFL_BOT_FROZEN 0x00000100

// One bot, frozen or not; none (after "Failed to create Bot.\n") when the
// engine gives no client.
CBasePlayer *CreateBot(bool frozen);
// One frame of every bot: client slots 1 to the maximum client count.
void RunBots();
// One frame of one bot: its command built and run.
void BotThink(CZYRBot *bot);
// Runs the command as the bot's user command at the current time, through
// the server's move helper; it becomes the bot's last command.
void RunBotCommand(CZYRBot *bot, CUserCmd &command);
