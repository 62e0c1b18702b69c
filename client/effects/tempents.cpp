#include "client/effects/tempents.h"

#include <utility>

#include "client/player/baseplayer.h"
#include "engine/irecipientfilter.h"
#include "game_shared/util/predictionsystem.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

ConVar muzzleflash_light("muzzleflash_light", "1", FCVAR_ARCHIVE);

namespace
{
const size_t MAX_RECORDED = 256;
CTempEnts s_TempEnts;
// The shells predicted code throws play once, on a command's first
// prediction.
IPredictionSystem s_ShellPrediction;
C_TempEntsSystem s_TempEntsSystem;
} // namespace

CTempEnts *tempents = &s_TempEnts;
C_TempEntsSystem *te = &s_TempEntsSystem;

void CTempEnts::Record(const RecordedTempEntity &call)
{
	if (m_Recorded.size() >= MAX_RECORDED)
		m_Recorded.erase(m_Recorded.begin());
	m_Recorded.push_back(call);
}

void CTempEnts::MuzzleFlashAt(const Vector &origin, const QAngle &angles, int type, int entityHandle, bool firstPerson)
{
	Record(RecordedTempEntity{"MuzzleFlashAt", origin, angles, type, entityHandle, 0, firstPerson});
}

void CTempEnts::MuzzleFlashOnAttachment(int type, int entityHandle, int attachment, bool firstPerson)
{
	Record(RecordedTempEntity{"MuzzleFlashOnAttachment", Vector(0, 0, 0), QAngle(0, 0, 0), type, entityHandle,
		attachment, firstPerson});
}

void CTempEnts::EjectShellCasing(const Vector &origin, const QAngle &angles, const QAngle &entityAngles,
	int shellType)
{
	Record(RecordedTempEntity{"EjectShellCasing", origin, angles, shellType, -1, 0, false});
}

void CTempEnts::EjectShell(const Vector &origin, const QAngle &angles, int flags, int shellType, C_BasePlayer *player)
{
	if (s_ShellPrediction.m_bEventsSuppressed)
		return;
	RecordedTempEntity call{"EjectShell", origin, angles, shellType, -1, 0, false};
	call.m_nFlags = flags;
	if (player)
		call.m_hEntity = static_cast<int>(player->GetRefEHandle().ToInt());
	Record(call);
}

void C_TempEntsSystem::Record(RecordedTempEntsCall call, IRecipientFilter *filter)
{
	if (filter)
	{
		for (int slot = 0; slot < filter->RecipientCount(); ++slot)
			call.m_Recipients.push_back(filter->RecipientAt(slot));
	}
	if (m_Recorded.size() >= MAX_RECORDED)
		m_Recorded.erase(m_Recorded.begin());
	m_Recorded.push_back(std::move(call));
}

void C_TempEntsSystem::Decal(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *start,
	int entityIndex, int hitbox, int decalIndex)
{
	RecordedTempEntsCall call;
	call.m_Call = "Decal";
	call.m_flDelay = delay;
	if (origin)
		call.m_vecMins = *origin;
	if (start)
		call.m_vecMaxs = *start;
	call.m_nEntityIndex = entityIndex;
	call.m_nHitbox = hitbox;
	call.m_nDecalIndex = decalIndex;
	Record(std::move(call), &filter);
}

void C_TempEntsSystem::Bubbles(IRecipientFilter &filter, float delay, const Vector &mins, const Vector &maxs,
	float height, int modelIndex, int count, float speed)
{
	RecordedTempEntsCall call;
	call.m_Call = "Bubbles";
	call.m_flDelay = delay;
	call.m_vecMins = mins;
	call.m_vecMaxs = maxs;
	call.m_flHeight = height;
	call.m_nModelIndex = modelIndex;
	call.m_nCount = count;
	call.m_flSpeed = speed;
	Record(std::move(call), &filter);
}

void C_TempEntsSystem::Smoke(IRecipientFilter &filter, float delay, const Vector &origin, int modelIndex, float scale,
	int frameRate)
{
	RecordedTempEntsCall call;
	call.m_Call = "Smoke";
	call.m_flDelay = delay;
	call.m_vecMins = origin;
	call.m_nModelIndex = modelIndex;
	call.m_flScale = scale;
	call.m_nFrameRate = frameRate;
	Record(std::move(call), &filter);
}

void C_TempEntsSystem::TriggerTempEntity(KeyValues *message)
{
	RecordedTempEntsCall call;
	call.m_Call = "TriggerTempEntity";
	call.m_Message = message && message->GetKeyNameText() ? message->GetKeyNameText() : "";
	Record(std::move(call), nullptr);
}
