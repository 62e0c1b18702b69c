/*
 * Keeps a table of self-drawing effects, which it owns from QueueEffect until RemoveEffectAt
 * deletes them, and makes bullet tracers and near-miss sounds. The used slots run from 0 without
 * gaps, so queueing appends and removal fills the hole with the last entry. The player's tracer
 * goes straight into the table, the other through FX_QueueDiscreteLine. Near-miss sounds share one
 * timer, so a sound of one kind holds back the others. The creation flag is only stored and
 * returned here; QueueEffect does not test it.
 */
#include "client/effects/effectslist.h"

#include <algorithm>

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/fxlines.h"
#include "client/view/viewrender.h"
#include "engine/edict.h"
#include "engine/ienginesound.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/geometry.h"
#include "tier1/mathlib.h"
#include "tier1/appsystems.h"
#include "vstdlib/random.h"

namespace
{
CEffectsList s_EffectsList;
bool s_bEffectCreationAllowed = false;

// The rate limiter of the near-miss sounds: reset before each level's
// entities.
class CBulletWhizTimer final : public CAutoGameSystem
{
public:
	CBulletWhizTimer() : CAutoGameSystem("CBulletWhizTimer") {}
	// A time left from the last level would mute near misses until the new level's clock passed
	// it, if that clock starts lower.
	void OnLevelLoadBeforeEntities() override { m_flNextWhizTime = 0.0f; }

	float m_flNextWhizTime = 0.0f;
};
CBulletWhizTimer s_BulletWhizTimer;

float RandomFloatOrLow(float low, float high)
{
	// Without a random stream the low bound stands in, so a tracer is then 64 units long.
	return random_stream ? random_stream->RandomFloat(low, high) : low;
}

// The signed distance along the unit direction `direction2` from `origin2`
// to its point nearest the line through origin1 along direction1 (0 for
// parallel lines).
float ClosestApproachAlongSecond(const Vector &origin1, const Vector &direction1, const Vector &origin2,
	const Vector &direction2)
{
	const Vector w = origin1 - origin2;
	const float a = DotProduct(direction1, direction1);
	const float b = DotProduct(direction1, direction2);
	const float c = DotProduct(direction2, direction2);
	const float d = DotProduct(direction1, w);
	const float e = DotProduct(direction2, w);
	const float denominator = a * c - b * b;
	// For unit directions the denominator is the squared sine of the angle between the lines, so
	// lines within about 0.001 radians count as parallel. The test for zero catches a direction of
	// no length, where both sides of the first comparison are 0.
	if (denominator < 1.0e-6f * a * c || denominator == 0.0f)
		return 0.0f;
	return (a * e - b * d) / denominator;
}
} // namespace

IEffectsList *clienteffects = &s_EffectsList;

void CEffectsList::QueueEffect(CClientSideEffect *effect)
{
	if (!effect)
		return;
	if (m_nEffects >= MAX_EFFECTS)
	{
		// The name is read here, before the entry is deleted.
		DevWarning(1, "No room for effect %s\n", effect->GetEffectName());
		// The caller handed the entry over: it is released here, not
		// leaked with its material references.
		effect->ReleaseEffect();
		delete effect;
		return;
	}
	m_pEffects[m_nEffects++] = effect;
}

void CEffectsList::RemoveEffectAt(int index)
{
	if (index < 0 || index >= m_nEffects)
		return;
	CClientSideEffect *effect = m_pEffects[index];
	// The table is put in order before the entry is released, so code run by ReleaseEffect sees a
	// valid list. Removing index 1 of 5 moves entry 4 into slot 1 and clears slot 4.
	--m_nEffects;
	if (m_nEffects > 0 && index != m_nEffects)
		m_pEffects[index] = m_pEffects[m_nEffects];
	m_pEffects[m_nEffects] = nullptr;
	if (effect)
	{
		effect->ReleaseEffect();
		delete effect;
	}
}

void CEffectsList::DrawEffects(double frameTime)
{
	CallJournal_RecordFrame("CEffectsList::DrawEffects");
	// An effect queued by a RenderFrame lands above i, so its first draw waits for the next pass.
	for (int i = m_nEffects - 1; i >= 0; --i)
	{
		CClientSideEffect *effect = m_pEffects[i];
		if (!effect)
			continue;
		effect->RenderFrame(frameTime);
		// Asked after drawing, so even an effect with a very short life is rendered once.
		if (!effect->IsStillActive())
			RemoveEffectAt(i);
	}
}

void CEffectsList::ClearEffects()
{
	CallJournal_Record("CEffectsList::ClearEffects");
	for (int i = m_nEffects - 1; i >= 0; --i)
	{
		if (m_pEffects[i])
			RemoveEffectAt(i);
	}
}

void SetEffectCreationAllowed(bool allowed)
{
	s_bEffectCreationAllowed = allowed;
}

bool IsEffectCreationAllowed()
{
	return s_bEffectCreationAllowed;
}

void FX_Tracer(const Vector &start, const Vector &end, int speed, bool whiz)
{
	CVProfScope scope("FX_Tracer", 0, "Particle/Effect Rendering");
	Vector direction = end - start;
	const float distance = VectorNormalize(direction);
	if (distance >= 256.0f)
	{
		// With length 100, distance 1000 and speed 5000 the lifetime below is 1100 / 5000 = 0.22
		// seconds.
		const float length = RandomFloatOrLow(64.0f, 128.0f);
		const float scale = RandomFloatOrLow(0.75f, 0.9f);
		// The tail reaches the end as the line dies.
		const float lifetime = (length + distance) / static_cast<float>(speed);
		FX_QueueDiscreteLine(start, direction, static_cast<float>(speed), length, distance, scale, lifetime,
			"effects/spark");
	}
	if (whiz)
		FX_TracerWhizSound(start, end, 1);
}

void FX_PlayerTracer(const Vector &start, const Vector &end)
{
	CVProfScope scope("FX_PlayerTracer", 0, "Particle/Effect Rendering");
	Vector direction = end - start;
	const float distance = VectorNormalize(direction);
	if (distance < 256.0f)
		return;
	// The offset runs from -24 + 8 = -16 to 64 + 8 = 72. At the shortest distance, 256, the line
	// reaches at most 72 + 153.6 = 225.6 units, so it stops short of the end.
	const Vector tracerStart = start + direction * (RandomFloatOrLow(-24.0f, 64.0f) + 8.0f);
	const Vector tracerEnd = tracerStart + direction * (RandomFloatOrLow(0.1f, 0.6f) * distance);
	const float scale = RandomFloatOrLow(0.5f, 0.75f);
	clienteffects->QueueEffect(new CFXStaticLine("Tracer", tracerStart, tracerEnd, scale, 0.01f, "effects/spark", 0));
}

float NextBulletWhizTime()
{
	return s_BulletWhizTimer.m_flNextWhizTime;
}

void FX_TracerWhizSound(const Vector &start, const Vector &end, int kind)
{
	const char *entry = nullptr;
	float radius = 72.0f;
	float rearmLow = 0.1f;
	float rearmHigh = 0.1f;
	Vector listener = PrimaryViewOrigin();
	switch (kind)
	{
	case 1:
	{
		entry = "Bullets.DefaultNearmiss";
		radius = 24.0f;
		// The listener comes down towards a bullet passing below the view.
		Vector bullet = end - start;
		VectorNormalize(bullet);
		const float s = ClosestApproachAlongSecond(start, bullet, listener, Vector(0.0f, 0.0f, -1.0f));
		listener.z -= 24.0f * std::clamp(s, 0.0f, 1.0f);
		break;
	}
	case 2:
		entry = "Bullets.GunshipNearmiss";
		break;
	case 4:
		entry = "Bullets.StriderNearmiss";
		break;
	case 16:
		entry = "Underwater.BulletImpact";
		radius = 48.0f;
		rearmLow = 0.3f;
		rearmHigh = 0.6f;
		break;
	default:
		return;
	}
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	// An unknown kind has already returned, and a bullet too soon or too far returns before the
	// timer is set, so none of these delays the next sound.
	if (now < s_BulletWhizTimer.m_flNextWhizTime)
		return;
	if (DistanceToSegmentSquared(listener, start, end, nullptr) >= radius * radius)
		return;
	SoundScriptParams script;
	if (soundemitterbase && enginesound && soundemitterbase->GetParametersForSound(entry, script, GENDER_NONE))
	{
		Vector direction = end - start;
		VectorNormalize(direction);
		CLocalPlayerFilter filter;
		enginesound->EmitSound(filter, 0, CHAN_STATIC, script.m_szSoundName, script.m_flVolume, script.m_nSoundLevel,
			0, script.m_nPitch, &start, &direction, nullptr, true, 0.0f, -1);
	}
	// Set even when no sound could be played. After kind 16 at time 10, near misses of all kinds
	// wait until 10.3 to 10.6.
	s_BulletWhizTimer.m_flNextWhizTime = now + RandomFloatOrLow(rearmLow, rearmHigh);
}

const char *const PrecacheEffectsTest::MATERIAL_NAMES[MATERIAL_COUNT] = {
	"effects/spark", "effects/gunshiptracer", "effects/bluespark"};

void PrecacheEffectsTest::Cache(bool precache)
{
	if (!g_pActiveMaterialSystem)
		return;
	for (const char *name : MATERIAL_NAMES)
	{
		IMaterial *material = g_pActiveMaterialSystem->FindMaterial(name, "ClientEffect textures", true, nullptr);
		// Skipped in both directions, so no reference is dropped on a material that was passed
		// over when loading, as long as the lookup answers alike.
		if (!material || material->IsErrorMaterial())
			continue;
		if (precache)
			material->IncrementReferenceCount();
		else
			material->DecrementReferenceCount();
	}
}

namespace
{
PrecacheEffectsTest s_TracerMaterials;

// Registers the list from a constructor at load; s_TracerMaterials is defined first because
// objects in one file are built in order of definition.
struct CTracerMaterialsRegistration
{
	CTracerMaterialsRegistration() { GetClientEffectPrecacheSystem()->RegisterEffect(&s_TracerMaterials); }
} s_TracerMaterialsRegistration;
} // namespace
