// The render targets the view renderer and its screen effects draw into or
// read from, found by name in the material system's "RenderTargets" group
// the first time each is asked for and then held by a counted reference.
//
// Each accessor answers the texture, or null when the material system has
// none of that name (the lookup complains; the next call looks again). The
// indexed families take 0 to 3 (full-frame copies) and 0 to 2 (teeny
// targets); any other index answers null and looks nothing up.
//
// The first lookup also hands ReleaseRenderTargets to the material system
// (once), which runs it when it drops its device resources: the full-frame,
// power-of-two, camera, water and small frame targets are then looked up
// again on their next use; the small HDR and teeny targets are kept.
#pragma once

class ITexture;

ITexture *GetPowerOfTwoFrameBufferTexture();
ITexture *GetCameraRenderTarget();
// "_rt_FullFrameFB" for index 0, "_rt_FullFrameFB<index>" for 1 to 3.
ITexture *GetFullFrameTexture(int index);
ITexture *GetWaterReflectionTarget();
ITexture *GetWaterRefractionTarget();
// The post-processing chains' two small targets (A and B).
ITexture *GetSmallHdrTarget0();
ITexture *GetSmallHdrTarget1();
ITexture *GetSmallFrameTarget0();
ITexture *GetSmallFrameTarget1();
// "_rt_TeenyFB<index>".
ITexture *GetTeenyTarget(int index);

// Drops the references ReleaseRenderTargets covers (see above).
void ReleaseRenderTargets();
// Hands ReleaseRenderTargets to the material system unless done already.
void RegisterRenderTargetRelease();
// The library's unload: drops every reference (the small HDR and teeny ones
// too) and forgets that the release routine was handed over, so that a
// material system connected later starts afresh.
void ReleaseAllRenderTargets();
