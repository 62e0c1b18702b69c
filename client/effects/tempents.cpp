#include "client/effects/tempents.h"

#include "tier1/convar.h"

ConVar muzzleflash_light("muzzleflash_light", "1", FCVAR_ARCHIVE);

namespace
{
const size_t MAX_RECORDED = 256;
CTempEnts s_TempEnts;
} // namespace

CTempEnts *tempents = &s_TempEnts;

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
