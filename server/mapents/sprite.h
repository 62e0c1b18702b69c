// env_sprite and env_glow (CSprite): a camera-facing sprite model drawn at the
// entity with a scale, a frame, a brightness and the render colour. The
// server animates the frame (wrapping, or hiding after the last frame with
// spawn flag 2), hands brightness and scale targets with their fade times to
// the client, can grow and fade a sprite until it removes itself, and sends
// sprites to every client (a parented one follows its parent's decision when
// the parent is a view model).
//
// spotlight_end (CSpotlightEnd): a networked point carrying the light scale
// and radius of a spotlight beam's end; its owner moves it.
//
// Network table "DT_Sprite": the base entity's table, then
// m_hAttachedToEntity (handle), m_nAttachment (8 bits), m_flScaleTime (raw),
// m_flSpriteScale (8 bits, 0..64 rounded up), m_flGlowProxySize (6 bits,
// 0..64 rounded up), m_flHDRColorScale (raw), m_flSpriteFramerate (8 bits,
// 0..60 rounded up), m_flFrame (20 bits, 0..256 rounded down),
// m_flBrightnessTime (raw), m_nBrightness (8 bits unsigned),
// m_bWorldSpaceScale (1 bit).
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/net/sendtable.h"

#define SF_SPRITE_STARTON 0x0001
#define SF_SPRITE_ONCE 0x0002
#define SF_SPRITE_TEMPORARY 0x8000

// The largest scale a sprite takes.
#define MAX_SPRITE_SCALE 64.0f

class CSprite : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CSprite();

	const char *GetDeclaredClassName() override { return "CSprite"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CSprite"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	// Says so for a model that is not a sprite, and sets it anyway.
	void AssignModel(const char *modelPath) override;
	void ComputeWorldBounds(Vector *mins, Vector *maxs) override;
	int DecideTransmit(const CCheckTransmitInfo *info) override;
	int RecomputeTransmitState() override;
	int GetCapabilityFlags() override;
	void AfterRestore() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	// A sprite of the model at the point, spawned; shown when animate is set.
	// None (with a warning) when "env_sprite" makes another class.
	static CSprite *CreateSprite(const char *spriteName, const Vector &origin, bool animate);
	// The same, made as a predicted entity for the user command being run
	// (CBaseEntity::CreatePredicted with the caller's module and line);
	// none when that fails.
	static CSprite *CreatePredictedSprite(const char *module, int line, const char *spriteName,
		const Vector &origin, bool animate);
	// The model name (a pooled copy; empty clears it), the transmit state,
	// the origin, then the spawn.
	void InitSprite(const char *spriteName, const Vector &origin);

	void ShowSprite();
	void HideSprite();
	bool IsSpriteOn() const { return (m_fEffects & EF_NODRAW) == 0; }
	// Adds frames: past the last frame a play-once sprite hides, any other
	// (with more than one frame) wraps to the remainder.
	void AdvanceFrames(float frames);
	void SetBrightnessFade(int brightness, float time);
	void ApplySpriteScale(float scale);
	void SetScaleFade(float scale, float time);
	// Grows by growthRate scale units and fades by fadeRate alpha units a
	// second until the alpha is gone, then removes itself.
	void StartExpand(float growthRate, int fadeRate);
	void SetWorldSpaceScale(bool worldSpace);
	void SetFrameRate(float rate);
	void SetFrame(float frame);
	void SetAttachment(CBaseEntity *entity, int attachment);
	// Fades the brightness to 0 over the time, then removes itself.
	void FadeAndDie(float seconds);
	// The render mode, the red, green and blue of the render colour (alpha
	// kept), the brightness at once and the render effects, each sent only
	// when it changes.
	void ApplyRenderStyle(int renderMode, int r, int g, int b, int brightness, int renderFX);

	void AnimateThink();
	void ExpandThink();
	void AnimateUntilDead();
	void BeginFadeOutThink();

	void InputShowSprite(inputdata_t &data);
	void InputHideSprite(inputdata_t &data);
	void InputToggleSprite(inputdata_t &data);
	void InputColorRedValue(inputdata_t &data);
	void InputColorGreenValue(inputdata_t &data);
	void InputColorBlueValue(inputdata_t &data);

	CHandle<CBaseEntity> m_hAttachedToEntity;
	int32 m_nAttachment = 0;
#include "game_shared/util/spritefields.h"
	float m_flStartScale = 0.0f;
	float m_flDestScale = 0.0f;
	float m_flScaleTimeStart = 0.0f;
	int32 m_nStartBrightness = 0;
	int32 m_nDestBrightness = 0;
	float m_flBrightnessTimeStart = 0.0f;

private:
};

class CSpotlightEnd : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CSpotlightEnd"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CSpotlightEnd"; }
	void SpawnEntity() override;
	int GetCapabilityFlags() override;

	float m_flLightScale = 0.0f;
	float m_Radius = 0.0f;
	Vector m_vSpotlightDir;
	Vector m_vSpotlightOrg;
};

DECLARE_SEND_TABLE(DT_Sprite)
