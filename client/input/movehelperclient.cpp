/*
 * Gives the shared movement code its client-side services through one static object that installs
 * itself as the IMoveHelper singleton. Touches are collected in a list until ClearTouches empties
 * it. The sound methods build a recipient filter and hand over to C_BaseEntity::EmitSound, and the
 * world test compares handles with entity slot 0.
 */
#include "client/input/movehelperclient.h"

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/input/prediction.h"
#include "client/physics/clientphysics.h"
#include "engine/iengineclient.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "tier1/strtools.h"

namespace
{
CMoveHelperClient s_MoveHelperClient;
} // namespace

CMoveHelperClient *GetClientMoveHelper()
{
	return &s_MoveHelperClient;
}

CMoveHelperClient::CMoveHelperClient()
{
	SetSingleton(this);
}

CMoveHelperClient::~CMoveHelperClient()
{
	// Another helper may have been installed since, and it must not be unhooked by this one going
	// away.
	if (GetSingleton() == this)
		SetSingleton(nullptr);
}

void CMoveHelperClient::ClearTouches()
{
	m_TouchList.RemoveAll();
}

bool CMoveHelperClient::RecordTouch(const CTraceResult &trace, const Vector &impactVelocity)
{
	for (int i = 0; i < m_TouchList.Count(); ++i)
	{
		if (m_TouchList[i].m_Trace.m_pEnt == trace.m_pEnt)
			return false;
	}
	// The reference is taken after the list has grown; a further AddToTail may move the records
	// and leave it dangling.
	TouchRecord &record = m_TouchList[m_TouchList.AddToTail()];
	record.m_vecVelocity = impactVelocity;
	record.m_Trace = trace;
	return true;
}

void CMoveHelperClient::PlaySoundScript(const Vector &origin, const char *soundName)
{
	if (!soundName || !soundName[0])
		return;
	CLocalPlayerFilter filter;
	filter.ApplyPredictionRules();
	C_BaseEntity::EmitSound(filter, -1, soundName, &origin, 0.0f, nullptr);
}

void CMoveHelperClient::PlaySample(const Vector &origin, int channel, const char *sample, float volume,
	int soundLevel, int flags, int pitch)
{
	(void)flags; // the client plays movement samples plainly
	if (!sample || !sample[0])
		return;
	C_BaseEntity::PrecacheScriptSound(sample);
	CLocalPlayerFilter filter;
	filter.ApplyPredictionRules();
	C_BaseEntity::EmitSound(filter, -1, MoveHelperSampleParams(origin, channel, sample, volume, soundLevel, 0, pitch));
}

void CMoveHelperClient::PlayStepSound(int entityIndex, const Vector &origin, const char *soundName, float volume)
{
	// A command predicted again already played its steps.
	if (prediction && prediction->IsPredicting() && !prediction->IsFirstPredictionOfCommand())
		return;
	SoundScriptParams script;
	if (!soundName || !soundName[0] || !soundemitterbase ||
		!soundemitterbase->GetParametersForSound(soundName, script, GENDER_NONE))
		return;
	CPASFilter filter(origin);
	// The parameters point into the local script and at the caller's origin, so both must outlive
	// the EmitSound call. Volume comes from the caller, while wave, level and pitch come from the
	// script.
	EmitSoundParams params;
	params.m_nChannel = CHAN_BODY;
	params.m_pSoundName = script.m_szSoundName;
	params.m_flVolume = volume;
	params.m_SoundLevel = script.m_nSoundLevel;
	params.m_nPitch = script.m_nPitch;
	params.m_pOrigin = &origin;
	C_BaseEntity::EmitSound(filter, entityIndex, params);
}

IPhysicsSurfaceProps *CMoveHelperClient::SurfaceProperties()
{
	return physprops;
}

bool CMoveHelperClient::IsWorld(CBaseHandle handle)
{
	const EntitySlot *slot = g_pEntityList ? g_pEntityList->GetEntry(0) : nullptr;
	// With no entity in slot 0 there is no serial to compare, so only the default handle matches.
	if (!slot || !slot->m_pEntity)
		return handle == CBaseHandle();
	return handle == CBaseHandle(0, slot->m_SerialNumber);
}
