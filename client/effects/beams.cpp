#include "client/effects/beams.h"

#include "client/core/calljournal.h"

void CViewRenderBeams::DropBeamsOfEntity(C_BaseEntity *entity)
{
	if (entity)
		++m_nDropRequests;
}

CViewRenderBeams *ViewRenderBeams()
{
	static CViewRenderBeams s_Beams;
	return &s_Beams;
}

void CViewRenderBeams::UpdateTempEntBeams()
{
	CallJournal_RecordFrame("CViewRenderBeams::UpdateTempEntBeams");
}

void CViewRenderBeams::ClearBeams()
{
	CallJournal_Record("CViewRenderBeams::ClearBeams");
}

void CViewRenderBeams::InitBeams()
{
	CallJournal_Record("CViewRenderBeams::InitBeams");
}

void CViewRenderBeams::ShutdownBeams()
{
	CallJournal_Record("CViewRenderBeams::ShutdownBeams");
}
