#include "client/view/viewrender_standins.h"

#include "client/core/calljournal.h"
#include "client/view/viewrender.h"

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

// The 3-D skybox: none is drawn yet, and the sky stays visible.
void CViewRender::Draw3dSkyboxworld(const CViewSetupRecord &view, int &clearFlags, bool &drewSky, bool &skyVisible)
{
	CallJournal_RecordFrame("CViewRender::Draw3dSkyboxworld");
	drewSky = false;
	skyVisible = true;
}

// The world and entity passes of the scene, for the eye above, under or by
// water.
void CViewRender::DrawSceneForWater(bool drawSky, const CViewSetupRecord &view, int clearFlags)
{
	CallJournal_RecordFrame("DrawSceneForWater");
}
