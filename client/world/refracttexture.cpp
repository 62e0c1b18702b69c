/*
 * Copies part of the current render target into the shared refraction texture and then names that
 * texture as the frame-buffer copy, in that order.
 */
#include "client/world/refracttexture.h"

#include "client/view/rendertargets.h"
#include "client/view/viewconvars.h"
#include "client/view/viewrender.h"
#include "engine/imaterialsystem.h"
#include "tier1/appsystems.h"

void CopyFrameToRefractTexture(int x, int y, int width, int height, bool force)
{
	if (!r_updaterefracttexture.GetInt() || !g_pActiveMaterialSystem)
		return;
	ITexture *texture = GetPowerOfTwoFrameBufferTexture();
	if (!texture)
		return;
	const Rect_t rect{x, y, width, height};
	g_pActiveMaterialSystem->CopyRenderTargetToTextureEx(texture, &rect, nullptr);
	g_pActiveMaterialSystem->SetFrameBufferCopyTexture(texture, 0);
}

void CopyViewToRefractTexture()
{
	// The rectangle comes from the view in progress, so call this only while one is being
	// rendered.
	const CViewSetupRecord *view = TheViewRender->GetCurrentRenderView();
	CopyFrameToRefractTexture(view->x, view->y, view->width, view->height, false);
}
