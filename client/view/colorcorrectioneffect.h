// The colour correction ("colorcorrection"), a screen-space effect: it
// copies the view into the full-frame texture and draws
// "engine/colorcorrection" over it with the engine's colour-correction
// lookups ("COLORCORRECTION_VERSION_1") and their weights as the material's
// "$weight_default", "$weight0" .. "$weight3", "$num_lookups" and
// "$use_fb_texture".
//
// It draws while "mat_colorcorrection" is on and the engine has at least one
// active lookup, whatever its enabled flag says; below DirectX level 90 it
// refuses to be enabled and switches "mat_colorcorrection" off when it
// would render. Its very first render of the program's run draws nothing.
// The parameter "split_screen" (text, non-zero) corrects only the right
// half of the view.
#pragma once

#include "client/view/screenspaceeffects.h"
#include "tier1/materialref.h"

class CColorCorrectionEffect final : public IScreenSpaceEffect
{
public:
	void Init() override;
	void Shutdown() override;
	void SetParameters(KeyValues *params) override;
	void Render(int x, int y, int width, int height) override;
	void Enable(bool enable) override;
	bool IsEnabled() override { return m_bEnable; }

	bool SplitScreen() const { return m_bSplitScreen; }

private:
	bool m_bEnable = false;
	CMaterialRef m_Material;
	bool m_bSplitScreen = false;
	// Set until the first render has passed (it draws nothing).
	bool m_bFirstRender = true;
};

// The library's colour correction.
CColorCorrectionEffect *ColorCorrectionEffect();
