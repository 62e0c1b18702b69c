// C_GrenadeHopwire ("CGrenadeHopwire", table "DT_GrenadeHopwire"): the
// hopwire grenade. Its server twin's entity message (one byte) starts the
// vortex (0) or fades it (1); other kinds are ignored. From the start on the
// grenade's model is no longer drawn: the vortex shows instead.
//
// C_HopwireExplosion is that vortex, a client-only envelope effect held in
// the grenade: a pulsing refraction sprite that grows from 300 to 500 units
// over 2 s, debris specks pulled towards it by an attractor, a flickering
// glow at its centre and, one event in six, a ring of dust sucked in across
// the ground. Particles come from a 60-a-second timer, whatever the frame
// rate; the work of a frame ends at the first missing emitter or refused
// particle, and the sprite is drawn all the same. The fade only takes the
// refraction to 0 over 1 s: the vortex stays active.
#pragma once

#include "client/effects/fxlines.h"
#include "client/effects/emitterkinds.h"
#include "client/effects/simpleemitter.h"
#include "client/effects/timedramp.h"
#include "client/player/basegrenade.h"

class C_HopwireExplosion : public C_EnvelopeFX
{
public:
	typedef C_EnvelopeFX BaseClass;

	// Seconds between particle events.
	static constexpr float kEventInterval = 1.0f / 60.0f;

	~C_HopwireExplosion() override;

	// Follows the owner while it resolves, then the envelope's upkeep.
	void Update() override;
	void GetDrawBounds(Vector &mins, Vector &maxs) override;
	int DrawModelNow(int flags) override;

	void Activate() { m_bActive = true; }
	void BeginVortex();
	void FadeVortex();
	void FollowEntity(C_BaseEntity *entity);

	// The particle events of a frame of the given length (the timer's
	// share); false once an emitter is missing or a particle refused.
	bool SpawnParticles(float frameTime);
	// The refraction sprite's size at a time.
	static void SpriteSize(float coreSize, float time, float &width, float &height);

	TimedRamp m_blendCoreSize;
	TimedRamp m_blendRefraction;
	EffectRefPtr<CSimpleEmitter> m_pCoreEmitter;
	EffectRefPtr<CParticleAttractor> m_pSpeckAttractor;
	// The particle timer: seconds between events (-1 until started) and to
	// the next one.
	struct
	{
		float m_flInterval = -1.0f;
		float m_flTimeToNext = 0.0f;
	} m_tVortexTimer;
	CHandle<C_BaseEntity> m_hFollowed;

private:
	bool EnsureEmitters();
	bool SpawnEvent();
};

class C_GrenadeHopwire : public C_BaseGrenade
{
public:
	typedef C_BaseGrenade BaseClass;

	const char *GetDeclaredClassName() override { return "C_GrenadeHopwire"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_GrenadeHopwire"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	void ReceiveEntityMessage(int classID, CBitReader &message) override;
	// Nothing while the vortex is active; the model otherwise.
	int DrawModelNow(int flags) override;

	C_HopwireExplosion &GetVortex() { return m_ExplosionEffect; }

	C_HopwireExplosion m_ExplosionEffect;
};
