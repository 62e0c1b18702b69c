// The networked sprite entity, C_Sprite ("CSprite", table "DT_Sprite"): a
// camera-facing sprite model at a point or riding an attachment of another
// entity, whose scale and brightness ease towards each newly received
// target over the received times, and whose frame can animate. Drawing goes
// through the sprite renderer base.
//
// Easing starts from the previous target, not from what is shown: a change
// arriving mid-way eases from the target before it. A scale is a factor of
// the sprite's frame size, or a world size with m_bWorldSpaceScale.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/world/spriterenderer.h"
#include "tier1/color.h"

// What a recorded sprite hands the tools framework under "sprite": the
// scale it is drawn at (a world-space scale divided by the smaller side of
// its frame), its frame, render mode, whether it has a render effect, and
// its render colour with its current brightness as alpha.
struct SpriteRecordingState
{
	float m_flRenderScale;
	float m_flFrame;
	int m_nRenderMode;
	bool m_nRenderFX;
	color32 m_Color;
};

class C_Sprite : public C_BaseEntity, public C_SpriteRenderer
{
public:
	typedef C_BaseEntity BaseClass;
	DECLARE_PREDICTION_DESC()

	C_Sprite();

	const char *GetDeclaredClassName() override { return "CSprite"; }
	const char *GetNetworkClassName() override { return "C_Sprite"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// A client-made sprite: its model, frames, shadows off, the yaw moved
	// into the roll (the screen rotation), the scale kept to 0..64 and the
	// brightness from the render alpha, settled at once.
	void SpawnEntity() override;
	// Looks the model's index up, which registers the model.
	void PrecacheAssets() override;
	// The absolute origin +- half the target scale (times the sprite's
	// larger frame size unless the scale is in world units).
	void ComputeWorldBounds(Vector *mins, Vector *maxs) override;
	// Sets the model by name, reporting "Setting CSprite to non-sprite model
	// %s\n" for a model that is no sprite.
	virtual void AssignSpriteModel(const char *name);
	void OnDataChanged(int updateType) override;
	void RunClientThink() override;
	const Vector &GetDrawOrigin() override;
	void GetDrawBounds(Vector &mins, Vector &maxs) override;
	int DrawModelNow(int flags) override;
	// The base record (placed at the attachment it rides, when it rides one;
	// "viewmodel" tells whether that is a view model) and the sprite record.
	void GetToolRecordingState(KeyValues *message) override;
	// The glow's visibility proxy is m_flGlowProxySize across.
	float GlowBlend(CSpriteModelData *sprite, const Vector &origin, int renderMode, int renderEffects, int alpha,
		float *scale) override;

	virtual float GetAnimatedScale();
	virtual int GetAnimatedBrightness();

	// A new scale target reached over the seconds given.
	void SetScaleTarget(float scale, float seconds);
	void SetBrightnessTarget(int brightness, float seconds);
	// Frames on, wrapping past the last frame.
	void AdvanceFrames(float frames);
	// Shown from frame 0 (animating its frames by its think when it has a
	// frame rate and more than one frame); hidden, thinking no more.
	void SwitchOn();
	void SwitchOff();
	// The think that advances the frames by the time since the last.
	void AnimateThinkStep();
	float GetHDRColorScale() const { return m_flHDRColorScale; }

	// A client-only "env_sprite" made through prediction's creation (null
	// when prediction makes none): the model, the origin, spawned, not solid
	// with an empty box, moving as noclip (8); switched on when animate.
	static C_Sprite *CreateClientSprite(const char *module, int line, const char *modelName, const Vector &origin,
		bool animate);
	// The model by name and the origin, then spawned.
	void InitWithModel(const char *modelName, const Vector &origin);
	// The scale at once (the bounds follow it).
	void SetScaleValue(float scale);
	void SetWorldSpaceScale(bool worldSpace) { m_bWorldSpaceScale = worldSpace; }
	// Grows by the expansion rate (scale a second) and fades by the fade rate
	// (alpha a second, truncated) from now on, thinking every pass; gone once
	// faded out.
	void StartExpanding(float expansionRate, float fadeRate);
	void ExpandThinkStep();
	// A think that animates the frames until m_flDieTime, then removes the
	// sprite.
	void AnimateUntilDieTime();

	CBaseHandle m_hAttachedToEntity;
	int m_nAttachment = 0;
#include "game_shared/util/spritefields.h"
	float m_flScaleFrom = 0.0f, m_flScaleTo = 0.0f;
	float m_flScaleChangeTime = 0.0f;
	int m_nBrightnessFrom = 0, m_nBrightnessTo = 0;
	float m_flBrightnessChangeTime = 0.0f;
	// The expand effect's rates: alpha and scale units a second.
	int m_nFadeRate = 0;
	float m_flExpansionRate = 0.0f;

private:
	// The larger (or smaller) of the sprite's frame width and height; 1
	// without its client data.
	float SpriteFrameSize(bool larger) const;
	// The scale it is drawn at.
	float DrawnScale();
	// The entity whose attachment it rides, when that exists.
	C_BaseEntity *AttachedEntity() const;
};
