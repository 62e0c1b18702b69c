/*
 * Sends text, sound and credits to players when map inputs ask for it. The hint and message
 * entities pick a single receiver through TargetPlayer. CMessage turns its mapper keys into
 * playable values in SpawnEntity, and InputShowMessage relies on that having run. The credits
 * inputs all end in SendCreditsMessage, which looks up the message name before starting a message,
 * and m_bRolledOutroCredits lets AfterRestore repeat the outro.
 */
#include "server/effects/envmessage.h"

#include "engine/icvar.h"
#include "tier1/appsystems.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/usermessages.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

REGISTER_ENTITY_FACTORY(env_hudhint, CEnvHudHint);
REGISTER_ENTITY_FACTORY(env_message, CMessage);
REGISTER_ENTITY_FACTORY(env_credits, CCredits);

BEGIN_DATADESC(CEnvHudHint)
	DEFINE_KEYFIELD(m_iszMessage, FIELD_STRING, "message"),
	DEFINE_INPUTFUNC(FIELD_VOID, "ShowHudHint", InputShowHudHint),
	DEFINE_INPUTFUNC(FIELD_VOID, "HideHudHint", InputHideHudHint),
END_DATADESC()

BEGIN_DATADESC(CMessage)
	DEFINE_KEYFIELD(m_iszMessage, FIELD_STRING, "message"),
	DEFINE_KEYFIELD(m_sNoise, FIELD_SOUNDNAME, "messagesound"),
	DEFINE_KEYFIELD(m_MessageAttenuation, FIELD_INTEGER, "messageattenuation"),
	DEFINE_KEYFIELD(m_MessageVolume, FIELD_FLOAT, "messagevolume"),
	DEFINE_FIELD(m_Radius, FIELD_FLOAT),
	DEFINE_INPUTFUNC(FIELD_VOID, "ShowMessage", InputShowMessage),
	DEFINE_OUTPUT(m_OnShowMessage, "OnShowMessage"),
END_DATADESC()

BEGIN_DATADESC(CCredits)
	DEFINE_INPUTFUNC(FIELD_VOID, "RollCredits", InputRollCredits),
	DEFINE_INPUTFUNC(FIELD_VOID, "RollOutroCredits", InputRollOutroCredits),
	DEFINE_INPUTFUNC(FIELD_VOID, "ShowLogo", InputShowLogo),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetLogoLength", InputSetLogoLength),
	DEFINE_OUTPUT(m_OnCreditsDone, "OnCreditsDone"),
	DEFINE_FIELD(m_bRolledOutroCredits, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flLogoLength, FIELD_FLOAT),
END_DATADESC()

namespace
{
// The message's sound carries with this attenuation.
constexpr float kMessageSoundAttenuation = 0.8f;

// The credits messages' contents: show the logo, roll the credits, roll the
// outro credits.
constexpr int kCreditsLogo = 1;
constexpr int kCreditsIntro = 2;
constexpr int kCreditsOutro = 3;

// The activator when it is a player, else the only player of a one-slot
// server.
CBaseEntity *TargetPlayer(CBaseEntity *activator)
{
	// The result can be null, when the activator is no player and there is no single player to
	// fall back on, so callers test it.
	if (activator && activator->IsPlayerClass())
		return activator;
	return UTIL_SinglePlayerHost();
}

// A credits message to the single player. The game's list of user messages
// lacks "CreditsMsg" and "LogoTimeMsg", and starting an unknown message would
// stop the server: while the list lacks the name nothing is sent.
void SendCreditsMessage(const char *name, int contents, float logoLength)
{
	CBasePlayer *player = UTIL_SinglePlayerHost();
	if (!player)
		return;
	if (!g_pUserMessageRegistry || g_pUserMessageRegistry->FindUserMessageIndex(name) < 0)
	{
		DevWarning("env_credits: the user message \"%s\" is not registered; nothing sent\n", name);
		return;
	}
	CSingleUserRecipientFilter filter(player);
	filter.UseReliableStream();
	UserMessageBegin(filter, name);
	// The contents value also chooses the payload: nonzero goes out as one byte and logoLength is
	// ignored, zero sends logoLength as a float. The caller must pair it with the right message
	// name.
	if (contents)
		WRITE_BYTE(contents);
	else
		WriteFloat(logoLength);
	FinishUserMessage();
}

void CreditsDoneCommand()
{
	// Only the first env_credits found fires its output. The cast relies on that class name being
	// registered to CCredits above.
	if (CBaseEntity *credits = gEntList.FindEntityOfClass(nullptr, "env_credits"))
		static_cast<CCredits *>(credits)->m_OnCreditsDone.FireWithoutValue(credits, credits);
}
} // namespace

ConCommand creditsdone("creditsdone", CreditsDoneCommand, nullptr, 0);

// ---------------------------------------------------------------------------
// env_hudhint.

void CEnvHudHint::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
}

void CEnvHudHint::SendHint(CBaseEntity *activator, const char *text)
{
	CBaseEntity *player = TargetPlayer(activator);
	if (player && player->IsConnectedClient())
		UTIL_ShowHintText(player, text);
}

void CEnvHudHint::InputShowHudHint(inputdata_t &data)
{
	SendHint(data.pActivator, m_iszMessage ? m_iszMessage : "");
}

void CEnvHudHint::InputHideHudHint(inputdata_t &data)
{
	// Hiding picks its receiver afresh from this input's activator, so a different activator can
	// miss the player who was shown the hint.
	SendHint(data.pActivator, "");
}

// ---------------------------------------------------------------------------
// env_message.

void CMessage::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
	// Despite its name, m_Radius holds an attenuation, from which InputShowMessage computes the
	// sound level: 1.25 gives 50 + 20 / 1.25 = 66, and the default 60 gives 50.33, cut to 50. Zero
	// is handled apart there because it cannot be a divisor.
	switch (m_MessageAttenuation)
	{
	case 1:
		m_Radius = 1.25f;
		break;
	case 2:
		m_Radius = 0.8f;
		break;
	case 3:
		m_Radius = 0.0f;
		break;
	default:
		m_Radius = 60.0f;
		break;
	}
	m_MessageAttenuation = 0;
	// Scales the key in place, so 5 plays at 0.5; a second run would scale it again, to 0.05.
	// Values above 10 are not capped here.
	m_MessageVolume *= 0.1f;
	if (m_MessageVolume <= 0.0f)
		m_MessageVolume = 1.0f;
}

void CMessage::PrecacheAssets()
{
	if (m_sNoise && *m_sNoise)
		PrecacheScriptSound(m_sNoise);
}

void CMessage::ReceiveUse(CBaseEntity *, CBaseEntity *, int, float)
{
	// The zeroed data has a null activator, so without SF_MESSAGE_ALL the text can reach only the
	// player of a one-slot server. The sound and the output do not depend on finding a player.
	inputdata_t data = {};
	InputShowMessage(data);
}

void CMessage::InputShowMessage(inputdata_t &data)
{
	const char *text = m_iszMessage ? m_iszMessage : "";
	if (m_spawnflags & SF_MESSAGE_ALL)
	{
		UTIL_ShowHudTextToAll(text);
	}
	else
	{
		CBaseEntity *player = TargetPlayer(data.pActivator);
		if (player && player->IsPlayerClass())
			UTIL_ShowHudText(text, player);
	}
	if (m_sNoise && *m_sNoise)
	{
		CPASAttenuationFilter filter(this, kMessageSoundAttenuation);
		EmitSoundParams params;
		params.m_nChannel = CHAN_BODY;
		params.m_pSoundName = m_sNoise;
		params.m_flVolume = m_MessageVolume;
		params.m_nPitch = PITCH_NORM;
		// Attenuation 0 (no fall-off) is sound level 0: heard everywhere.
		params.m_SoundLevel = m_Radius != 0.0f ? static_cast<int>(50.0f + 20.0f / m_Radius) : 0;
		CBaseEntity::EmitSound(filter, EntityIndex(), params);
	}
	if (m_spawnflags & SF_MESSAGE_ONCE)
		UTIL_RemoveEntity(this);
	m_OnShowMessage.FireWithoutValue(data.pActivator, this);
}

// ---------------------------------------------------------------------------
// env_credits.

void CCredits::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
}

void CCredits::AfterRestore()
{
	BaseClass::AfterRestore();
	if (m_bRolledOutroCredits)
		RollOutroCredits();
}

void CCredits::RollOutroCredits()
{
	// This does not depend on the credits message: the variable is set even when
	// SendCreditsMessage sends nothing.
	if (ConVar *chapters = g_pCVar ? g_pCVar->FindVar("sv_unlockedchapters") : nullptr)
		chapters->SetStringValue("15");
	SendCreditsMessage("CreditsMsg", kCreditsOutro, 0.0f);
}

void CCredits::InputRollCredits(inputdata_t &)
{
	SendCreditsMessage("CreditsMsg", kCreditsIntro, 0.0f);
}

void CCredits::InputRollOutroCredits(inputdata_t &)
{
	RollOutroCredits();
	// Set whether or not a message went out, and not cleared by these methods, so a later restore
	// repeats the outro.
	m_bRolledOutroCredits = true;
}

void CCredits::InputShowLogo(inputdata_t &)
{
	// Zero, the starting value, selects the plain logo message. With a length of 3.5 the contents
	// argument is 0, which makes SendCreditsMessage write the 3.5 instead of a byte.
	if (m_flLogoLength != 0.0f)
		SendCreditsMessage("LogoTimeMsg", 0, m_flLogoLength);
	else
		SendCreditsMessage("CreditsMsg", kCreditsLogo, 0.0f);
}

void CCredits::InputSetLogoLength(inputdata_t &data)
{
	m_flLogoLength = data.ValueAsFloat();
}
