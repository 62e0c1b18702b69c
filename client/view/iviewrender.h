// The view renderer as the rest of the client library reaches it (through
// TheViewRender): its lifecycle hooks, the frame and view drawing, the main
// view and the view being drawn, visibility overrides, pitch re-centring,
// cheap-water and screen-fade distances, the screen overlay and the
// save-game screenshot. The operations keep their slot order.
#pragma once

struct CViewSetupRecord;
struct ClientRect;
struct FrustumPlanes;
struct Vector;
class IMaterial;

class IViewRender
{
public:
	virtual void Initialize() = 0;                                                  // 0
	virtual void OnLevelInit() = 0;                                                 // 1
	virtual void OnLevelShutdown() = 0;                                             // 2
	virtual void ShutDownRenderer() = 0;                                            // 3
	// Builds the frame's main view (render start).
	virtual void OnRenderStart() = 0;                                               // 4
	virtual void Render(const ClientRect &rect) = 0;                                // 5
	virtual void RenderView(const CViewSetupRecord &view, int clearFlags, bool drawViewModel) = 0; // 6
	virtual int GetDrawFlags() = 0;                                                 // 7
	virtual void BeginPitchRecenter() = 0;                                          // 8
	virtual void EndPitchRecenter() = 0;                                            // 9
	virtual const FrustumPlanes &GetViewFrustum() = 0;                              // 10
	virtual bool ShouldDrawBrushModels() = 0;                                       // 11
	virtual const CViewSetupRecord *GetMainView() = 0;                              // 12
	virtual const CViewSetupRecord *GetCurrentRenderView() = 0;                     // 13
	virtual void AddVisOrigin(const Vector &origin) = 0;                            // 14
	virtual void DisableVis() = 0;                                                  // 15
	// Four floats: an origin and a distance tolerance.
	virtual void SetVisOverride(const float *data) = 0;                             // 16
	virtual void SetNextRenderOption(int leaf) = 0;                                 // 17
	virtual int GetViewsRenderedCount() = 0;                                        // 18
	virtual int GetWorldListBuildCount() = 0;                                       // 19
	virtual void SetCheapWaterStartDistance(float distance) = 0;                    // 20
	virtual void SetCheapWaterEndDistance(float distance) = 0;                      // 21
	virtual void GetCheapWaterDistances(float &start, float &end) = 0;              // 22
	virtual void UpdatePitchRecenter() = 0;                                         // 23
	virtual void SetScreenOverlayMaterial(IMaterial *material) = 0;                 // 24
	virtual IMaterial *GetScreenOverlayMaterial() = 0;                              // 25
	virtual void WriteSaveScreenshot(const char *name) = 0;                         // 26
	virtual void WriteSaveScreenshotOfSize(const char *name, int width, int height) = 0; // 27
	virtual void RenderViewWithDrawFlags(const CViewSetupRecord &view, int clearFlags, int whatToDraw) = 0; // 28
	virtual void SetPendingViewSetup(const CViewSetupRecord &view, int clearFlags, int whatToDraw) = 0; // 29
	virtual float GetZNear() = 0;                                                   // 30
	virtual float GetZFar() = 0;                                                    // 31
	// Either pointer may be null.
	virtual void GetScreenFadeDistances(float *minimum, float *maximum) = 0;        // 32
	virtual ~IViewRender() = default;                                               // 33
	virtual void DrawTalkingPlayerIcons() = 0;                                      // 34
	virtual void ViewHook35(const CViewSetupRecord &view) = 0;                      // 35
	virtual void ViewHook36(const CViewSetupRecord &view) = 0;                      // 36
};

// The library's one view renderer.
extern IViewRender *TheViewRender;
