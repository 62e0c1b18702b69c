/*
 * Makes smoke in two ways: single drifting puffs, and an emitter that keeps spurting from an
 * entity's attachment. FX_Smoke picks random values and calls FX_SmokePuffs once per puff, so each
 * puff has its own emitter. FX_SmokeSpurts fills in a CSmokeEmitter and fires the first spurt
 * itself, because StepParticles adds spurts only while a particle is present. The "Smoke" effect
 * reaches the second way through SmokeCallback.
 */
#include "client/effects/smokepuffs.h"

#include <algorithm>
#include <new>

#include "client/core/cliententitylist.h"
#include "client/effects/clienteffects.h"
#include "client/effects/particlemgr.h"
#include "game/icliententity.h"
#include "game_shared/util/effectparams.h"
#include "tier0/vprof.h"
#include "tier1/matrix3x4.h"
#include "tier1/mathlib.h"
#include "vstdlib/random.h"

namespace
{
constexpr const char *kSmokeMaterial = "particle/particle_smokegrenade";
constexpr float kSpurtInterval = 0.03f;

unsigned char ToByte(float value)
{
	// Clamped before the cast, because converting a float outside the byte's range is undefined.
	// Fractions are cut off: 59.9 becomes 59.
	return static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f));
}

// A component in -r..r from a full-range library draw.
float LibraryOffset(float r)
{
	// A draw of 0 gives -r and a draw of 32767 gives +r.
	return -r + 2.0f * r * static_cast<float>(RandomInt(0, 32767)) / 32767.0f;
}

ClientEffectRegistration s_SmokeEffect("Smoke", SmokeCallback);
} // namespace

CSmokeEmitter::CSmokeEmitter(int entityHandle, int attachment, const char *debugName)
	: CSimpleEmitter(debugName), m_hEntity(entityHandle), m_nAttachment(attachment)
{
}

EffectRefPtr<CSmokeEmitter> CSmokeEmitter::Create(const char *debugName, int entityHandle, int attachment)
{
	CSmokeEmitter *emitter = new (std::nothrow) CSmokeEmitter(entityHandle, attachment, debugName);
	if (emitter)
		emitter->SetAutoDelete(true);
	return EffectRefPtr<CSmokeEmitter>(emitter);
}

void CSmokeEmitter::EmitSpurt()
{
	// The sort position doubles as the last known source. It is refreshed whenever the attachment
	// is found, so if the entity goes away the smoke goes on from where it last was.
	Vector position = GetSortPosition();
	IClientRenderable *renderable = m_hEntity != -1 && cl_entitylist
		? cl_entitylist->GetRenderableFromHandle(CBaseHandle(static_cast<uint32>(m_hEntity)))
		: nullptr;
	// Attachment 0 means the smoke stays at the sort position and does not follow the entity.
	if (renderable && m_nAttachment != 0)
	{
		Vector origin;
		QAngle angles;
		if (renderable->GetAttachmentPlacement(m_nAttachment, origin, angles))
		{
			position = origin;
			SetSortPosition(origin);
		}
	}
	ParticleMaterialHandle material = FindMaterial(kSmokeMaterial);
	const int count = RandomInt(1, 2);
	for (int i = 0; i < count; ++i)
	{
		auto *p = static_cast<SimpleEmitterParticle *>(AddParticleAt(sizeof(SimpleEmitterParticle), material,
			position));
		if (!p)
			break;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = RandomFloat(0.5f, 1.0f);
		// Up to 0.1 is added on each axis, which gives a narrow cone around the spurt direction.
		// Normalizing afterwards leaves the speed to the random factor alone.
		Vector direction = m_vSpurtDirection + Vector(LibraryOffset(0.1f), LibraryOffset(0.1f), LibraryOffset(0.1f));
		VectorNormalize(direction);
		p->m_vecVelocity = direction * RandomFloat(160.0f, 640.0f);
		for (int c = 0; c < 3; ++c)
		{
			// Each channel varies by up to 64 either way within the byte range: a channel of 50
			// draws from 0 to 114. The channels are drawn separately, so a grey input can give
			// slightly tinted smoke.
			const int channel = static_cast<int>(m_SpurtColour[c]);
			p->m_uchColor[c] = static_cast<unsigned char>(
				ParticleRandomInt(std::max(channel - 64, 0), std::min(channel + 64, 255)));
		}
		p->m_uchStartAlpha = ToByte(m_SpurtColour[3]);
		p->m_uchEndAlpha = 0;
		p->m_uchStartSize = static_cast<unsigned char>(RandomInt(50, 60));
		// The start size is 50 to 60, so the tripled size is at most 180 and fits the byte.
		p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize * 3);
		p->m_flRoll = RandomFloat(0.0f, 360.0f);
		p->m_flRollDelta = RandomFloat(-4.0f, 4.0f);
		p->m_iFlags = 0;
	}
	// Counted from now and not from the planned time, so a late step delays later spurts and does
	// not cause a burst. It is set even when a particle was refused.
	m_flNextSpurtTime = ParticleEffectTime() + m_flSpurtInterval;
}

void CSmokeEmitter::StepParticles(ParticleSimulateCursor *cursor)
{
	const float now = ParticleEffectTime();
	// At most one spurt a step, and only while particles are left.
	if (cursor->GetFirst() && now < m_flDeathTime && now >= m_flNextSpurtTime)
		EmitSpurt();
	CSimpleEmitter::StepParticles(cursor);
}

void FX_Smoke(const Vector &origin, const QAngle &angles, float scale, int count, const unsigned char *colour,
	int alpha)
{
	CVProfScope scope("FX_Smoke", 0, "Particle/Effect Rendering");
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	for (int i = 0; i < count; i++)
	{
		Vector direction = forward;
		// Adds -0.5 to 0.5 on each axis, a much wider spread than that of the spurts.
		for (int axis = 0; axis < 3; axis++)
			direction[axis] += static_cast<float>(RandomInt(0, 32767)) * (1.0f / 32767.0f) - 0.5f;
		VectorNormalize(direction);
		Vector velocity = direction * ParticleRandomFloat(16.0f, 32.0f);
		// The lift is added after the speed is applied, so puffs tend to rise whatever the angles
		// are.
		velocity.z += ParticleRandomFloat(4.0f, 16.0f);
		unsigned char puffColour[3];
		if (colour)
		{
			puffColour[0] = colour[0];
			puffColour[1] = colour[1];
			puffColour[2] = colour[2];
		}
		else
		{
			const unsigned char grey = static_cast<unsigned char>(ParticleRandomInt(64, 164));
			puffColour[0] = puffColour[1] = puffColour[2] = grey;
		}
		// An alpha of -1 asks for a random faint value from 10 to 25; other values are used as
		// given.
		const int puffAlpha = alpha == -1 ? ParticleRandomInt(10, 25) : alpha;
		// Cut to a whole number after scaling: a draw of 5 at scale 1.5 gives 7, not 7.5.
		const float size = static_cast<float>(static_cast<int>(static_cast<float>(ParticleRandomInt(4, 8)) * scale));
		FX_SmokePuffs(origin, velocity, size, 1, ParticleRandomFloat(0.5f, 1.0f), puffColour, puffAlpha,
			"particle/particle_smokegrenade", static_cast<float>(ParticleRandomInt(0, 360)),
			ParticleRandomFloat(-4.0f, 4.0f));
	}
}

// All particles of one call start alike, with the same place, velocity, roll and life, so variety
// has to come from separate calls. The colour must point to three bytes; FX_Smoke fills its own
// array when it was given none.
EffectRefPtr<CSimpleEmitter> FX_SmokePuffs(const Vector &origin, const Vector &velocity, float size, int count,
	float dieTime, const unsigned char *colour, int alpha, const char *material, float roll, float rollDelta)
{
	CVProfScope scope("FX_Smoke", 0, "Particle/Effect Rendering");
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("FX_Smoke");
	if (!emitter)
		return emitter;
	emitter->SetSortPosition(origin);
	ParticleMaterialHandle handle = emitter->FindMaterial(material);
	for (int i = 0; i < count; ++i)
	{
		auto *p = static_cast<SimpleEmitterParticle *>(
			emitter->AddParticleAt(sizeof(SimpleEmitterParticle), handle, origin));
		// A refused particle ends the call with an empty holder, which the caller cannot tell from
		// a failed creation.
		if (!p)
			return EffectRefPtr<CSimpleEmitter>();
		p->m_flDieTime = dieTime;
		p->m_flLifetime = 0.0f;
		p->m_vecVelocity = velocity;
		p->m_uchColor[0] = colour[0];
		p->m_uchColor[1] = colour[1];
		p->m_uchColor[2] = colour[2];
		p->m_uchStartAlpha = static_cast<unsigned char>(alpha);
		p->m_uchEndAlpha = 0;
		p->m_uchStartSize = ToByte(size);
		p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize * 2);
		p->m_flRoll = roll;
		p->m_flRollDelta = rollDelta;
		p->m_iFlags = 0;
	}
	return emitter;
}

void FX_SmokeSpurts(const Vector &origin, const QAngle &angles, int entityHandle, int attachment, float duration,
	const float *colour)
{
	EffectRefPtr<CSmokeEmitter> emitter = CSmokeEmitter::Create("FX_Smoke", entityHandle, attachment);
	if (!emitter)
		return;
	emitter->SetSortPosition(origin);
	emitter->m_flDeathTime = ParticleEffectTime() + duration;
	AnglesToForward(angles, emitter->m_vSpurtDirection);
	// Three colour channels and the start alpha, all on a 0 to 255 scale.
	for (int c = 0; c < 4; ++c)
		emitter->m_SpurtColour[c] = colour[c];
	emitter->m_flSpurtInterval = kSpurtInterval;
	// Must come last, since the spurt reads the sort position, direction, colour and interval set
	// above.
	emitter->EmitSpurt();
}

void SmokeCallback(const CEffectParams &data)
{
	const float grey[4] = {50.0f, 50.0f, 50.0f, 255.0f};
	// The spurts go on for up to 100 seconds, starting at full alpha.
	FX_SmokeSpurts(data.m_vOrigin, data.m_vAngles, data.m_hEntity, data.m_nAttachmentIndex, 100.0f, grey);
}
