// Two full-screen effects that smear the last frame over the new one,
// registered with the screen-space effect manager:
// - CStunEffect ("episodic_stun", material "effects/stun"): new parameters
//   with a "duration" restart it at full strength; until it ends it fades
//   a copy of the last frame out over the duration (alpha 150 at the start)
//   and, at DirectX level 80 and up, shakes it sideways by up to 32 pixels.
// - CEP1IntroEffect ("episodic_intro", material "effects/introblur"): while
//   enabled and given a duration, a slightly zoomed, jittering copy of the
//   last frame at a steady strength (alpha 64 to 128, or 50 to 64 with HDR);
//   with "fadeout" 1 it fades to nothing at the end of the duration and then
//   switches itself off.
// Both draw with identity view and projection matrices and grab the frame
// into their texture at the end of every draw. A missing material draws
// nothing.
#pragma once

#include "client/view/screenspaceeffects.h"

class ITexture;

class CStunEffect : public IScreenSpaceEffect
{
public:
	void Init() override;
	void Shutdown() override {}
	void SetParameters(KeyValues *params) override;
	void Render(int x, int y, int width, int height) override;
	void Enable(bool) override {}
	bool IsEnabled() override { return true; }

	ITexture *m_pFrameTexture = nullptr;
	float m_flDuration = 0.0f;
	float m_flEndTime = 0.0f;
	bool m_bNewFrame = false;
};

class CEP1IntroEffect : public IScreenSpaceEffect
{
public:
	void Init() override;
	void Shutdown() override {}
	void SetParameters(KeyValues *params) override;
	void Render(int x, int y, int width, int height) override;
	void Enable(bool enable) override { m_bActive = enable; }
	bool IsEnabled() override { return m_bActive; }

	// The strength of the ghost image, 0..255 (see the header's comment).
	unsigned char ComputeOverlayAlpha() const;

	ITexture *m_pFrameTexture = nullptr;
	float m_flDuration = 0.0f;
	float m_flEndTime = 0.0f;
	bool m_bNewFrame = true;
	bool m_bActive = false;
	bool m_bFadeAway = false;
};

CStunEffect *StunEffect();
CEP1IntroEffect *IntroEffect();
