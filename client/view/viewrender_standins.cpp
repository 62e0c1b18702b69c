#include "client/view/viewrender_standins.h"

#include "client/core/calljournal.h"

void DrawGlowOverlays(bool cacheSceneState)
{
	CallJournal_RecordFrame("DrawGlowOverlays");
}

void PixelVisibilityEndView()
{
	CallJournal_RecordFrame("PixelVisibilityEndView");
}

void PixelVisibilityEndScene()
{
	CallJournal_RecordFrame("PixelVisibilityEndScene");
}

void ClientPanels_PrePaint()
{
	CallJournal_RecordFrame("ClientPanels_PrePaint");
}

void ClientPanels_PostPaint()
{
}

void UpdateSkyGlowOverlays(float zFar, bool cacheSceneState)
{
	CallJournal_RecordFrame("UpdateSkyGlowOverlays");
}

void RopeManager_ClearRenderCache()
{
	CallJournal_RecordFrame("CRopeManager::ClearRenderCache");
}

void RopeManager_DrawRenderCache()
{
	CallJournal_RecordFrame("CRopeManager::DrawRenderCache");
}
