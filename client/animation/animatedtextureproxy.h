// Material proxies that step a material's animated texture through its
// frames at a fixed rate: each bind writes the frame for the time since the
// animation's start into the material's integer frame variable.
//
// Keys: "animatedTextureVar" (the texture variable), "animatedTextureFrameNumVar"
// (the frame variable; both must exist), "animatedTextureFrameRate" (frames
// a second, 15) and "animationNoWrap" (non-zero: play once and hold the last
// frame). When the animation passes its last frame between the previous and
// this bind, the proxy gives its wrap notice (once, when it does not wrap).
//
// CAnimatedTextureProxy ("AnimatedTexture") starts at time 0;
// CAnimatedEntityTextureProxy ("AnimatedEntityTexture") at the drawn
// entity's texture-animation start time, and tells the entity when the
// animation wraps; CAnimatedOffsetTextureProxy ("AnimatedOffsetTexture") at
// the bound entity's start time kept as its offset.
#pragma once

#include "engine/imaterialproxy.h"

class IMaterialVar;

class CBaseAnimatedTextureProxy : public IMaterialProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;
	void Release() override { delete this; }
	~CBaseAnimatedTextureProxy() override;

	virtual float AnimationStartTime(void *boundObject) = 0;
	virtual void AnimationWrapped(void *boundObject) {}

	IMaterialVar *m_pTextureVar = nullptr;
	IMaterialVar *m_pFrameNumVar = nullptr;
	float m_flFrameRate = 15.0f;
	bool m_bWrap = true;
};

class CAnimatedTextureProxy : public CBaseAnimatedTextureProxy
{
public:
	float AnimationStartTime(void *boundObject) override { return 0.0f; }
};

class CAnimatedEntityTextureProxy : public CBaseAnimatedTextureProxy
{
public:
	// The bound entity's start time; 0 without one.
	float AnimationStartTime(void *boundObject) override;
	// The bound entity's wrap notice.
	void AnimationWrapped(void *boundObject) override;
};

class CAnimatedOffsetTextureProxy : public CBaseAnimatedTextureProxy
{
public:
	// Takes the bound entity's start time as the offset, then binds.
	void OnBind(void *boundObject) override;
	float AnimationStartTime(void *boundObject) override { return m_flFrameOffset; }

	float m_flFrameOffset = 0.0f;
};
