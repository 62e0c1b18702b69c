// The client's share of the sound emitter: captions shown on the local HUD,
// "playgamesound" with its completion, and "cl_soundemitter_flush".
#include "game_shared/sound/soundemittersystem.h"

#include <cstdlib>
#include <cstring>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/hud/hud.h"
#include "client/hud/hudclosecaption.h"
#include "client/player/baseplayer.h"
#include "engine/iengineclient.h"
#include "engine/icvar.h"
#include "engine/ienginesound.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/util/recipientfilter.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

namespace
{
// Caption tokens are lower-cased in a buffer of this size.
constexpr int kCaptionTokenSize = 256;
// A caption whose token gives no wave length lasts this long.
constexpr float kDefaultCaptionDuration = 2.0f;

// The recipients of a caption: the filter's, none while captions are off.
bool HasCaptionRecipients(IRecipientFilter &filter)
{
	C_RecipientFilter recipients;
	recipients.CopyRecipientsFrom(filter);
	if (!GetSoundEmitterSystem()->CaptionsEnabled())
		recipients.ClearAll();
	return recipients.RecipientCount() > 0;
}

void PlayGameSoundCommand()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
	{
		Msg("Can't play until a game is started.\n");
		return;
	}
	if (!engine)
		return;
	const char *name = engine->Cmd_Argv(1);
	if (engine->Cmd_Argc() <= 2)
	{
		player->EmitSound(name);
		return;
	}
	const float distance = static_cast<float>(atof(engine->Cmd_Argv(2)));
	Vector forward;
	AnglesToForward(player->GetAbsoluteAngles(), forward);
	const Vector point = player->GetEyePoint() + forward * distance;
	CPASFilter filter(player->GetAbsoluteOrigin());
	EmitSoundParams params;
	params.m_pSoundName = name;
	params.m_pOrigin = &point;
	params.m_flVolume = 0.0f;
	params.m_nPitch = 0;
	GetSoundEmitterSystem()->EmitSound(filter, 0, params);
}

// Entries whose names begin with the text after "playgamesound " (any case),
// last entry first.
int PlayGameSoundCompletion(const char *partial,
	char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	static constexpr char kCommand[] = "playgamesound";
	constexpr int kCommandLength = sizeof(kCommand) - 1;
	if (!soundemitterbase || !partial)
		return 0;
	const char *prefix = nullptr;
	int prefixLength = 0;
	if (strstr(partial, kCommand) && static_cast<int>(strlen(partial)) > kCommandLength + 1)
	{
		prefix = partial + kCommandLength + 1;
		prefixLength = static_cast<int>(strlen(prefix));
	}
	int written = 0;
	for (int index = soundemitterbase->GetSoundCount() - 1; index >= 0 && written < COMMAND_COMPLETION_MAXITEMS;
		 --index)
	{
		const char *name = soundemitterbase->GetSoundName(index);
		if (!name || (prefix && V_CompareNoCaseN(prefix, name, prefixLength) != 0))
			continue;
		V_FormatToBuffer(commands[written], COMMAND_COMPLETION_ITEM_LENGTH, "%s %s", kCommand, name);
		++written;
	}
	return written;
}

void SoundEmitterFlushCommand()
{
	GetSoundEmitterSystem()->Flush();
}
} // namespace

ConCommand cl_soundemitter_flush("cl_soundemitter_flush", SoundEmitterFlushCommand,
	"Flushes the sounds.txt system (client only)", 0);
ConCommand playgamesound("playgamesound", PlayGameSoundCommand, "Play a sound from the game sounds txt file", 0,
	PlayGameSoundCompletion);

bool CSoundEmitterSystem::HasEmissionCaptionRecipients(IRecipientFilter &filter) const
{
	return HasCaptionRecipients(filter);
}

// The entity index, the origins and the warning flag are not used: the
// client shows every caption it is given on its own HUD.
void CSoundEmitterSystem::SendCaption(IRecipientFilter &filter, int entityIndex, bool fromPlayer, const char *token,
	const CUtlVector<Vector> &origins, float duration, bool warnIfMissing)
{
	(void)entityIndex;
	(void)origins;
	(void)warnIfMissing;
	if (!CaptionsEnabled() || !token)
		return;
	if (duration < 0.0f)
	{
		// A token without a wave (the service answers the name itself, which
		// has no length) lasts the default.
		const char *wave = soundemitterbase ? soundemitterbase->GetWavFileForSound(token, "") : nullptr;
		duration = wave && wave[0] && enginesound ? enginesound->GetSoundDuration(wave) : 0.0f;
		if (duration <= 0.0f)
			duration = kDefaultCaptionDuration;
	}

	char text[kCaptionTokenSize];
	CaptionTokenText(token, text, sizeof(text));

	if (!HasCaptionRecipients(filter))
		return;
	auto *element = static_cast<CHudCloseCaption *>(gHUD.FindHudElement("CHudCloseCaption"));
	if (element)
		element->QueueCaptionToken(text, duration, fromPlayer, false);
}
