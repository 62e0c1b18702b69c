#include "client/view/viewrender_standins.h"

#include "client/core/calljournal.h"

void ClientPanels_PostPaint()
{
}

void RopeManager_ClearRenderCache()
{
	CallJournal_RecordFrame("CRopeManager::ClearRenderCache");
}

void RopeManager_DrawRenderCache()
{
	CallJournal_RecordFrame("CRopeManager::DrawRenderCache");
}
