// Map entities that talk to the players' screens:
// - env_hudhint (CEnvHudHint): shows or hides a "HintText" line for the
//   activating player (or the only player of a one-slot server).
// - env_message (CMessage): a "HudText" to the activator (or the single
//   player) or, with spawn flag 0x2, to everyone; plays "messagesound" at a
//   level from "messageattenuation" (0: 50, 1: 66, 2: 75, 3: 0) and
//   "messagevolume" (0..10; 0 or less plays at full volume); spawn flag 0x1
//   removes it after the first showing.
// - env_credits (CCredits): would ask the client to roll credits or show a
//   logo, but the game's list of user messages has no "CreditsMsg" nor
//   "LogoTimeMsg": it sends nothing and says so at developer level. The
//   console command "creditsdone" fires its "OnCreditsDone".
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

#define SF_MESSAGE_ONCE 0x0001
#define SF_MESSAGE_ALL 0x0002

class CEnvHudHint : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvHudHint"; }
	void SpawnEntity() override;

	void InputShowHudHint(inputdata_t &data);
	void InputHideHudHint(inputdata_t &data);

	string_t m_iszMessage = nullptr;

private:
	void SendHint(CBaseEntity *activator, const char *text);
};

class CMessage : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CMessage"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	// Shows the message with no activator.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	void InputShowMessage(inputdata_t &data);

	string_t m_iszMessage = nullptr;
	string_t m_sNoise = nullptr;
	int32 m_MessageAttenuation = 0;
	float m_MessageVolume = 0.0f;
	float m_Radius = 0.0f;
	CBaseEntityOutput m_OnShowMessage;
};

class CCredits : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CCredits"; }
	void SpawnEntity() override;
	// Repeats the outro step when the outro credits had rolled.
	void AfterRestore() override;

	void InputRollCredits(inputdata_t &data);
	void InputRollOutroCredits(inputdata_t &data);
	void InputShowLogo(inputdata_t &data);
	void InputSetLogoLength(inputdata_t &data);

	CBaseEntityOutput m_OnCreditsDone;
	bool m_bRolledOutroCredits = false;
	float m_flLogoLength = 0.0f;

private:
	void RollOutroCredits();
};
