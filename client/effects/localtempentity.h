// One short-lived visual object that exists only on this client: a casing,
// a break piece, an animated sprite, a bubble, a glow or a flash model. It
// draws like any entity through the leaf system, but it has no network
// class, no entity index (-1), no think registration and no slot in the
// client entity list. The temp-entity manager (CTempEnts) allocates it in a
// cleared pool block, prepares it (Ready) and calls StillAlive and StepFrame
// once a frame; the spawners set its fields. Engine main thread only.
#pragma once

#include "client/animation/baseanimating.h"
#include "client/world/spriterenderer.h"

// m_nTentFlags.
#define TENT_WAVE 0x00000001             // sine-wave motion instead of straight motion
#define TENT_GRAVITY 0x00000002          // full gravity
#define TENT_SPIN 0x00000004             // angles turn by m_angSpin
#define TENT_HALFGRAVITY 0x00000008      // half gravity
#define TENT_SMOKETRAIL 0x00000010       // a marker (some break pieces); cleared on landing
#define TENT_HITWORLD 0x00000020         // collides with the world only
#define TENT_FLICKER 0x00000040          // a short orange light on its flicker frame
#define TENT_FADE 0x00000080             // fades out after the die time instead of vanishing
#define TENT_ANIMATE 0x00000100          // plays its sprite frames; dies at the end unless looping
#define TENT_BOUNCESOUND 0x00000200      // a marker (the sound follows m_nBounceSound)
#define TENT_SPIRAL 0x00000400           // spiral wobble added to the motion
#define TENT_CYCLE 0x00000800            // cycles sprite frames at 10 a second, forever
#define TENT_HITALL 0x00001000           // collides with the world and entities
#define TENT_KEEP 0x00002000             // stays when the manager cannot show it
#define TENT_DIEONHIT 0x00004000         // dies at its first collision
#define TENT_FOLLOWPLAYER 0x00008000     // rides on the attached player
#define TENT_LOOPANIM 0x00010000         // loops the TENT_ANIMATE animation
#define TENT_GROW 0x00020000             // sprite scale grows by 0.5 a second
#define TENT_WIND 0x00200000             // horizontal velocity drifts toward the wind
#define TENT_IMMORTAL 0x00400000         // lives until its die time is set to 0
#define TENT_FACEFADE 0x00800000         // alpha drops as the view looks along the normal
#define TENT_REGROUPONHIT 0x01000000     // render group back to 5 at the first collision
#define TENT_USECOLLISIONGROUP 0x02000000 // the TENT_HITALL trace uses the collision group

// The render group under which the manager lets the entity's own render
// settings choose its group.
constexpr int TENT_RENDER_GROUP_OWN = 5;

class C_LocalTempEntity : public C_BaseAnimating, public C_SpriteRenderer
{
public:
	typedef int (*CustomDrawFn)(C_LocalTempEntity *entity, int flags);

	C_LocalTempEntity();
	~C_LocalTempEntity() override = default;

	const char *GetDeclaredClassName() override { return "C_LocalTempEntity"; }
	// Nothing without a model; a sprite through the sprite renderer, a
	// studio model through DrawStudioModel. Under TENT_FACEFADE the alpha
	// drops as the main view looks along m_vecNormal.
	int DrawModelNow(int flags) override;

	// Right after allocation: histories bound, index -1, state reset; dies
	// 0.75 s after time; flags 0; the model; normal rendering; no bounce
	// sound, fade rate 0.5, no attached player, bounce scale 1.
	virtual void Ready(const EngineModel *model, float time);
	// Whether it lives on: until its die time, then with TENT_FADE while
	// the faded alpha stays above 0; with TENT_IMMORTAL while the die time
	// is not 0.
	virtual bool StillAlive();
	// One frame of movement, animation, spin, collision and bounce,
	// flicker light, gravity and wind; false when it must go.
	virtual bool StepFrame(float frameTime, int frameCounter);

	// The studio model (or the custom draw function); 0 when nothing drew.
	int DrawStudioModel(int flags);
	// Break pieces' draw: lit from the origin of the oldest living piece of
	// its lighting group.
	static int DrawLitByGroup(C_LocalTempEntity *entity, int flags);

	CustomDrawFn m_pfnCustomDraw = nullptr;
	int m_nTentFlags = 0;
	float m_flDieTime = 0.0f;
	float m_flLastFrame = 0.0f;
	float m_flWaveBaseX = 0.0f;
	float m_flWaveBaseY = 0.0f;
	float m_flFadeRate = 0.0f;
	float m_flBounceScale = 0.0f;
	int m_nBounceSound = 0;
	int m_nPriority = 0;          // 0 low, 1 high
	short m_nAttachedClient = 0;  // the followed player, -1 none
	Vector m_vecAttachOffset{0.0f, 0.0f, 0.0f};
	QAngle m_angSpin{0.0f, 0.0f, 0.0f}; // degrees a second
	int m_nBaseAlpha = 0;
	Vector m_vecNormal{0.0f, 0.0f, 0.0f};
	float m_flSpriteScale = 0.0f;
	int m_nFlickerTick = 0;       // frame counter (0..31) on which TENT_FLICKER lights
	float m_flFrameRate = 0.0f;
	float m_flFrame = 0.0f;
	int m_nTentRenderGroup = 0;
	Vector m_vecTentVelocity{0.0f, 0.0f, 0.0f};
	Vector m_vecLastOrigin{0.0f, 0.0f, 0.0f};
};
