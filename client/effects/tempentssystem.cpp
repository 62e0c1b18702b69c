// The client temp-entity system's own parts: the guard every operation
// obeys, the recorded calls, and the slots no receiver of its own plays.
#include "client/effects/tempentssystem.h"

#include <utility>

#include "engine/irecipientfilter.h"
#include "tier1/keyvalues.h"

namespace
{
const size_t MAX_RECORDED = 256;
} // namespace

C_TempEntsSystem g_TempEntsSystem;
ITempEntsSystem *g_pTempEntsSystem = &g_TempEntsSystem;
C_TempEntsSystem *te = &g_TempEntsSystem;

bool C_TempEntsSystem::SuppressTempEntity(IRecipientFilter &filter) const
{
	return m_nFilteringSuspended > 0 || m_bEventsSuppressed || filter.RecipientCount() == 0;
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

void C_TempEntsSystem::BeamFollow(IRecipientFilter &filter, float delay, int entityIndex, int modelIndex, int haloIndex, float life,
		float width, float endWidth, float fadeLength, float r, float g, float b, float a)
{
}

void C_TempEntsSystem::Dust(IRecipientFilter &filter, float delay, const Vector &position, const Vector &direction, float size,
		float speed)
{
}

void C_TempEntsSystem::DispatchEffect(IRecipientFilter &filter, float delay, const Vector &origin, const char *effectName,
		const CEffectParams &params)
{
}

void C_TempEntsSystem::TriggerTempEntity(KeyValues *data)
{
	RecordedTempEntsCall call;
	call.m_Call = "TriggerTempEntity";
	call.m_Message = data && data->GetKeyNameText() ? data->GetKeyNameText() : "";
	Record(std::move(call), nullptr);
}
