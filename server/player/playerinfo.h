// CPlayerInfo: the facts and the bot controls of one player that server
// plug-ins reach through the player-information and bot managers
// ("PlayerInfoManager001"/"002", "BotManager001"). Every player carries one,
// made with it.
//
// The bot controls act on a fake client's player only (anything else is left
// alone and queries answer zero). A bot's command runs as the player's user
// command at the current time, through the server's move helper, and
// becomes the player's last command.
#pragma once

#include "game/iplayerinfo.h"

class CBasePlayer;

class CPlayerInfo final : public IBotController, public IPlayerInfo
{
public:
	explicit CPlayerInfo(CBasePlayer *player) : m_pPlayer(player) {}
	CPlayerInfo(const CPlayerInfo &) = delete;
	CPlayerInfo &operator=(const CPlayerInfo &) = delete;

	// IPlayerInfo
	const char *GetName() override;
	int GetUserID() override;
	const char *GetNetworkIDString() override;
	int GetTeamIndex() override;
	void ChangeTeam(int team) override;
	int GetFragCount() override;
	int GetDeathCount() override;
	bool IsConnected() override;
	int GetArmorValue() override;
	bool IsHLTV() override;
	bool IsPlayer() override;
	bool IsFakeClient() override;
	bool IsDead() override;
	bool IsInAVehicle() override;
	bool IsObserver() override;
	const Vector GetAbsOrigin() override;
	const QAngle GetAbsAngles() override;
	const Vector GetPlayerMins() override;
	const Vector GetPlayerMaxs() override;
	const char *GetWeaponName() override;
	const char *GetModelName() override;
	int GetHealth() override;
	int GetMaxHealth() override;
	CBotCmd GetLastUserCommand() override;

	// IBotController
	void SetAbsOrigin(const Vector &origin) override;
	void SetAbsAngles(const QAngle &angles) override;
	void SetLocalOrigin(const Vector &origin) override;
	const Vector GetLocalOrigin() override;
	void SetLocalAngles(const QAngle &angles) override;
	const QAngle GetLocalAngles() override;
	void RemoveAllItems(bool removeSuit) override;
	void SetActiveWeapon(const char *weaponName) override;
	void PostClientMessagesSent() override;
	bool IsEFlagSet(int flags) override;
	void RunPlayerMove(CBotCmd *command) override;
	void SetLastCommand(const CBotCmd &command) override;

private:
	bool IsBot() const;

	CBasePlayer *m_pPlayer;
	char m_szNetworkIDString[64] = {};
};
