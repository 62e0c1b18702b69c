// The client temp-entity system's own parts: the guard every operation
// obeys, the replay of tool records, the dispatched effects and the dust.
#include "client/effects/tempentssystem.h"

#include "client/core/clienttools.h"
#include "client/effects/clienteffects.h"
#include "client/effects/muzzleeffects.h"
#include "client/effects/teeffectdispatch.h"
#include "client/effects/tempentreplay.h"
#include "engine/irecipientfilter.h"
#include "game_shared/util/recipientfilter.h"
#include "tier1/keyvalues.h"

C_TempEntsSystem g_TempEntsSystem;
ITempEntsSystem *g_pTempEntsSystem = &g_TempEntsSystem;

namespace
{
// Above 0 while a tool record is replayed: the guard lets everything play.
int s_nReplayDepth = 0;

// The table lives inside the function so that it is ready at the first call, even one made from
// another file's static initializers, whose order against this file's is not fixed. Slots nobody
// has filled are null.
TempEntityReplayFn *ReplayTable()
{
	static TempEntityReplayFn s_Replays[TEMP_ENTITY_RECORD_KINDS] = {};
	return s_Replays;
}

Vector ReadRecordVector(KeyValues *record, const char *x, const char *y, const char *z)
{
	return Vector(record->ReadFloat(x), record->ReadFloat(y), record->ReadFloat(z));
}
} // namespace

// A kind outside the table is ignored, and a second registration of a kind replaces the first.
void RegisterTempEntityReplay(int kind, TempEntityReplayFn replay)
{
	if (kind >= 0 && kind < TEMP_ENTITY_RECORD_KINDS)
		ReplayTable()[kind] = replay;
}

TempEntityReplayFn TempEntityReplayOf(int kind)
{
	return kind >= 0 && kind < TEMP_ENTITY_RECORD_KINDS ? ReplayTable()[kind] : nullptr;
}

bool C_TempEntsSystem::SuppressTempEntity(IRecipientFilter &filter) const
{
	// Replay is tested first because a record must play even while filtering is suspended, events
	// are suppressed or the filter is empty.
	if (s_nReplayDepth > 0)
		return false;
	return m_nFilteringSuspended > 0 || m_bEventsSuppressed || filter.RecipientCount() == 0;
}

void C_TempEntsSystem::Dust(IRecipientFilter &filter, float, const Vector &position, const Vector &direction,
	float size, float speed)
{
	if (SuppressTempEntity(filter))
		return;
	FX_Dust(position, direction, size, speed);
}

void C_TempEntsSystem::DispatchEffect(IRecipientFilter &filter, float, const Vector &, const char *effectName,
	const CEffectParams &params)
{
	if (SuppressTempEntity(filter))
		return;
	PlayDispatchedEffect(effectName, params);
}

void C_TempEntsSystem::TriggerTempEntity(KeyValues *data)
{
	if (!data)
		return;
	if (g_pClientEffects)
		g_pClientEffects->SetSoundsSuppressed(true);
	// wasRecording keeps the tools' earlier mode for the end of the replay. The switch must come
	// before any effect plays, since play functions post records of their own, such as
	// TE_PlaySparks with kind 7.
	CClientTools *tools = ClientTools();
	const bool wasRecording = tools && tools->IsRecordingMode();
	if (tools)
		tools->SetRecordingMode(false);
	// From here until the matching decrement the operations called below pass the guard; a return
	// added in between would leave it open for good.
	++s_nReplayDepth;
	C_RecipientFilter filter;
	filter.AddEveryPlayer();

	const int kind = data->ReadInt("te", 0);
	const Vector origin = ReadRecordVector(data, "originx", "originy", "originz");
	const Vector direction = ReadRecordVector(data, "directionx", "directiony", "directionz");
	switch (kind)
	{
	case 3:
	{
		const QAngle angles(data->ReadFloat("anglesx"), data->ReadFloat("anglesy"), data->ReadFloat("anglesz"));
		MuzzleFlash(filter, 0.0f, origin, angles, data->ReadFloat("scale"), data->ReadInt("type"));
		break;
	}
	case 4:
		ArmorRicochet(filter, 0.0f, &origin, &direction);
		break;
	case 5:
		MetalSparks(filter, 0.0f, &origin, &direction);
		break;
	case 6:
		Smoke(filter, 0.0f, &origin, 0, data->ReadFloat("scale"), data->ReadInt("framerate"));
		break;
	case 7:
		Sparks(filter, 0.0f, &origin, data->ReadInt("magnitude"), data->ReadInt("traillength"), &direction);
		break;
	default:
		// Kinds without a case, such as 15 for the blood stream, are looked up in the registered
		// table; a kind with no entry plays nothing.
		if (TempEntityReplayFn replay = TempEntityReplayOf(kind))
			replay(data, filter);
		break;
	}

	--s_nReplayDepth;
	if (g_pClientEffects)
		g_pClientEffects->SetSoundsSuppressed(false);
	if (tools)
		tools->SetRecordingMode(wasRecording);
}
