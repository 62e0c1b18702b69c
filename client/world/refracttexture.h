// The copy of the rendered frame that refracting materials read: a
// rectangle of the current render target goes into "_rt_PowerOfTwoFB",
// which becomes the material system's frame-buffer copy texture. Nothing is
// copied while "r_updaterefracttexture" is 0.
#pragma once

// The fifth argument (a forced copy) changes nothing.
void CopyFrameToRefractTexture(int x, int y, int width, int height, bool force);
// The rectangle of the view being drawn.
void CopyViewToRefractTexture();
