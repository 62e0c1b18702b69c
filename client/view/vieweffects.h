// The view effects: the screen shakes and screen fades the server asks for
// (user messages "Shake" and "Fade") or client code starts. Each view
// calculation advances the shakes (UpdateShake) and adds their offset and
// roll to the view (ApplyShakeToView); the frame asks for the combined fade
// colour (GetFadeColor). Saved games carry them in the "ViewEffects" block
// (client/view/vieweffectssaverestore.h).
//
// Limits: at most 32 shakes started by commands (more are dropped); the
// newest 256 fades are kept (the oldest give way). A shake whose duration,
// amplitude or frequency is not a positive number (NaN included) is removed
// on the next update without moving the view.
//
// The messages' bodies are game_shared/util/screenfademessage.h's; a short body
// reads as zero past its end.
#pragma once

#include "game_shared/save/datadesc.h"
#include "game_shared/util/screenfademessage.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class ISave;
class IRestore;
class CBitReader;

// One active shake (times are client times in seconds).
struct screenshake_t
{
	float endtime = 0.0f;
	float duration = 0.0f;
	float amplitude = 0.0f;   // decays every update
	float frequency = 0.0f;   // shakes per second
	float nextShake = 0.0f;   // when new random extents are drawn
	Vector offset{0.0f, 0.0f, 0.0f};
	float angle = 0.0f;
	int command = SHAKE_START; // not saved

	DECLARE_DATADESC_MAP();
};

// One active fade.
struct screenfade_t
{
	float Speed = 0.0f; // alpha units per second (negative fading out)
	float End = 0.0f;   // when the fading part ends
	float Reset = 0.0f; // when the hold ends
	uint8 r = 0, g = 0, b = 0, alpha = 0;
	int Flags = 0;

	DECLARE_DATADESC_MAP();
};

// A shake request.
struct ScreenShakeRecord
{
	int command;
	float amplitude;
	float frequency;
	float duration;
};

class IViewEffects
{
public:
	virtual ~IViewEffects() = default;
	// Hooks "Shake" and "Fade".
	virtual void Init() = 0;
	// Clears all shakes, then all fades (before a level's entities arrive).
	virtual void ResetForLevel() = 0;
	// Runs UpdateFade and answers the combined colour, alpha and modulate
	// flag; the first argument is ignored.
	virtual void GetFadeColor(void *unused, uint8 *r, uint8 *g, uint8 *b, uint8 *a, bool *modulate) = 0;
	virtual void HandleShake(const ScreenShakeRecord &shake) = 0;
	virtual void HandleFade(const ScreenFadeRecord &fade) = 0;
	// Removes every fade with the stay-out flag.
	virtual void ClearStayOutFades() = 0;
	virtual void ClearFades() = 0;
	// Advances the shakes and recomputes the applied offset and roll.
	virtual void UpdateShake() = 0;
	// origin += scale x offset; roll += scale x applied roll.
	virtual void ApplyShakeToView(Vector &origin, QAngle &angles, float scale) = 0;
	virtual void SaveState(ISave *save) = 0;
	virtual void RestoreState(IRestore *restore, bool unused) = 0;
	// Drops finished fades and recomputes the combined colour.
	virtual void UpdateFade() = 0;
};

class CViewEffects : public IViewEffects
{
public:
	// Shakes commands may start; fades kept.
	static constexpr int MAX_SHAKES = 32;
	static constexpr int MAX_FADES = 256;

	CViewEffects() = default;
	~CViewEffects() override;
	CViewEffects(const CViewEffects &) = delete;
	CViewEffects &operator=(const CViewEffects &) = delete;

	void Init() override;
	void ResetForLevel() override;
	void GetFadeColor(void *unused, uint8 *r, uint8 *g, uint8 *b, uint8 *a, bool *modulate) override;
	void HandleShake(const ScreenShakeRecord &shake) override;
	void HandleFade(const ScreenFadeRecord &fade) override;
	void ClearStayOutFades() override;
	void ClearFades() override;
	void UpdateShake() override;
	void ApplyShakeToView(Vector &origin, QAngle &angles, float scale) override;
	void SaveState(ISave *save) override;
	void RestoreState(IRestore *restore, bool unused) override;
	void UpdateFade() override;

	void ClearShakes();
	// The shake with the largest duration (the first of equals), or null.
	screenshake_t *FindLongestShake();

	// The state, for tests and the shake display.
	int ShakeCount() const { return m_ShakeList.Count(); }
	const screenshake_t *ShakeAt(int index) const { return m_ShakeList[index]; }
	int FadeCount() const { return m_FadeList.Count(); }
	const screenfade_t *FadeAt(int index) const { return m_FadeList[index]; }
	const Vector &AppliedShakeOffset() const { return m_vecShakeAppliedOffset; }
	float AppliedShakeAngle() const { return m_flShakeAppliedAngle; }

	// The "Shake" and "Fade" message hooks (on the library's instance).
	static void HandleShakeMessage(CBitReader &message);
	static void HandleFadeMessage(CBitReader &message);

private:
	CUtlVector<screenfade_t *> m_FadeList;
	CUtlVector<screenshake_t *> m_ShakeList;
	Vector m_vecShakeAppliedOffset{0.0f, 0.0f, 0.0f};
	float m_flShakeAppliedAngle = 0.0f;
	int m_FadeColorRGBA[4] = {};
	bool m_bModulate = false;
};

// The library's view effects.
extern IViewEffects *vieweffects;
CViewEffects *ViewEffects();
