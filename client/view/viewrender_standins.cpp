#include "client/view/viewrender_standins.h"

#include "client/core/calljournal.h"
#include "client/view/viewrender.h"
#include "engine/imaterialsystem.h"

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

void InitSmallHdrRenderTargets()
{
	CallJournal_Record("InitSmallHdrRenderTargets");
}

void InitScreenSpaceEffects()
{
	CallJournal_Record("CScreenSpaceEffectManager::InitEffects");
}

void ShutdownScreenSpaceEffects()
{
	CallJournal_Record("CScreenSpaceEffectManager::ShutdownEffects");
}

void DrawVisionPostProcessing(const CViewSetupRecord &view)
{
	CallJournal_RecordFrame("VisionPostProcessing");
}

void RenderScreenSpaceEffects(int x, int y, int width, int height)
{
	CallJournal_RecordFrame("CScreenSpaceEffectManager::RenderEffects");
}

void CopyFrameToFullFrameTexture(int textureIndex, int x, int y, int width, int height, bool destFullScreen,
	Rect_t *actualRect)
{
	CallJournal_RecordFrame("CopyFrameToFullFrameTexture");
	if (actualRect)
		*actualRect = Rect_t{x, y, width, height};
}

void GetScreenFadeColor(uint8 *color, bool &blend)
{
	CallJournal_RecordFrame("CViewEffects::GetFadeColor");
	color[0] = color[1] = color[2] = color[3] = 0;
	blend = false;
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
