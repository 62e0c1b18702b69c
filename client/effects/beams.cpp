#include "client/effects/beams.h"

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
