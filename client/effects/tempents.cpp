#include "client/effects/tempents.h"

#include "client/effects/itempents.h"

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
} // namespace

CTempEnts *tempents = &s_TempEnts;
// The manager is built on this interface; until then nothing answers it.
ITempEnts *g_pTempEntityManager = nullptr;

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
