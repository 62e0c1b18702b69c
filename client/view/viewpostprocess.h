// The post-processing a view gets after its scene: the vision chains
// (night, thermal and motion vision) chosen by the local player's vision
// mode, and in normal vision the camera effect (a bloom from a bright pass
// and four blurs at low resolution, composited by the camera shader) and the
// illustration effect. The chains and effects are CViewRender members
// (DrawNightVision, DrawThermalVision, DrawMotionVision, DrawCameraEffect,
// DrawIllustrationEffect, defined in viewpostprocess.cpp), each reading only
// the view's rectangle.
//
// Every pass looks its materials up by name ("Other textures") each time it
// runs. Without version 2.0 pixel shaders a pass returns at once, silently;
// with a missing or error material it prints "Fuck me...\n" ("Fuck!\n" for
// the illustration effect) at developer level 0 and draws nothing. A pass
// leaves the render target and viewport as it found them.
//
// The chains work in the two small targets "_rt_SmallHDR0" (A) and
// "_rt_SmallHDR1" (B): 1024 x 512 RGBA16161616, or 10 x 10 RGB565 where the
// hardware refuses that format; the chains run at whatever size A has.
#pragma once

#include "engine/imaterialsystem.h"

class ConVar;

// The local player's vision mode as of its last predicted update: 0 and 1
// normal vision, 2 night, 3 thermal, 4 motion vision; any other value gets
// no post-processing at all.
extern int g_iLocalPlayerVision;

// The switches of the normal-vision effects: mat_hdr_level (> 0) or
// mat_R8Bloom (non-zero) runs the camera effect, mat_R8Illustration the
// illustration effect; mat_R8BloomLvl and mat_R8BloomGamma are the camera
// shader's "$bloomlvl" (without a bloom controller) and "$finalgamma".
extern ConVar mat_hdr_level;
extern ConVar mat_R8Bloom;
extern ConVar mat_R8BloomLvl;
extern ConVar mat_R8BloomGamma;
extern ConVar mat_R8Illustration;

// Creates "_rt_SmallHDR0" and "_rt_SmallHDR1" (view start-up): 1024 x 512
// RGBA16161616, no depth, point sampled; a refused target is made 10 x 10
// RGB565 instead. The material system owns them for the process's life.
void CreateSmallHdrRenderTargets();

// Copies the rectangle (x, y, width, height) of the current render target
// into the full-frame texture of the index and registers that texture as the
// frame-buffer copy of the index. Unless destFullScreen, a target larger
// than the texture either way scales the destination rectangle down
// (truncating) and clamps it inside the texture; destFullScreen copies over
// the whole texture. actualRect (when given) receives the destination
// rectangle. Without a material system or the texture nothing is copied
// and actualRect receives the unscaled rectangle.
void CopyFrameToFullFrameTexture(int textureIndex, int x, int y, int width, int height, bool destFullScreen,
	Rect_t *actualRect);

// Asks the material system to reset its tone-mapping scale to value (level
// start, a change of the observed target).
void ResetToneMapping(float value);
