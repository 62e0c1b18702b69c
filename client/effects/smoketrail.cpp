/*
 * Lays two kinds of smoke behind moving entities and answers the "RPGShotDown" effect. A static
 * object fills both receive tables; the update that reports a trail as created then starts it,
 * which attaches its binding, makes an emitter and finds the two smoke materials. C_SmokeTrail
 * spawns puffs by time and spreads them over the frame's path, while C_RocketTrail spawns them by
 * distance from its last position and adds a tail flash and, when damaged, embers. Both trails'
 * emitters share one alpha fade and one roll step. C_SmokeTrail also describes itself to the tool
 * framework during recording.
 */
#include "client/effects/smoketrail.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

#include "client/animation/baseanimating.h"
#include "client/core/clienttools.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/core/toolframework.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/emitterkinds.h"
#include "client/effects/particlemgr.h"
#include "client/effects/teexplosions.h"
#include "game/clientclass.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/recipientfilter.h"
#include "tier1/clamptoint.h"
#include "tier1/color.h"
#include "tier1/keyvalues.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Index i here matches m_MaterialHandle[i] in both trails, and the recorder's two emitters use the
// same pair, so a change of order or count touches all of them.
const char *const kSmokeMaterials[2] = {"particle/particle_smokegrenade", "particle/particle_noisesphere"};

ReceiveProp s_SmokeTrailProps[17];
ReceivePropTable s_SmokeTrailTable;
ReceiveProp s_RocketTrailProps[18];
ReceivePropTable s_RocketTrailTable;

void Vec(ReceiveProp &prop, const char *name, int offset)
{
	MakeReceivePropVector(prop, name, offset, 12, 0, ReceiveProxy_VectorToVector);
}

#define SMOKE_OFFSET(field) static_cast<int>(offsetof(C_SmokeTrail, field))
#define ROCKET_OFFSET(field) static_cast<int>(offsetof(C_RocketTrail, field))

// Fills both tables in one constructor. In each, entry 0 is a dummy that Setup skips by starting
// at p + 1 with n - 1 entries; a new property needs room in its array as well as a line here. The
// object is declared after the arrays and tables so that they are already constructed when it
// writes to them.
struct SmokeTrailTables
{
	SmokeTrailTables()
	{
		ReceiveProp *p = s_SmokeTrailProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseParticleEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_SpawnRate", SMOKE_OFFSET(m_SpawnRate), 4);
		Vec(p[n++], "m_StartColor", SMOKE_OFFSET(m_StartColor));
		Vec(p[n++], "m_EndColor", SMOKE_OFFSET(m_EndColor));
		MakeReceivePropFloatDefault(p[n++], "m_ParticleLifetime", SMOKE_OFFSET(m_ParticleLifetime), 4);
		MakeReceivePropFloatDefault(p[n++], "m_StopEmitTime", SMOKE_OFFSET(m_StopEmitTime), 4);
		MakeReceivePropFloatDefault(p[n++], "m_MinSpeed", SMOKE_OFFSET(m_MinSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_MaxSpeed", SMOKE_OFFSET(m_MaxSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_MinDirectedSpeed", SMOKE_OFFSET(m_MinDirectedSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_MaxDirectedSpeed", SMOKE_OFFSET(m_MaxDirectedSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_StartSize", SMOKE_OFFSET(m_StartSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_EndSize", SMOKE_OFFSET(m_EndSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_SpawnRadius", SMOKE_OFFSET(m_SpawnRadius), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bEmit", SMOKE_OFFSET(m_bEmit));
		MakeReceivePropInteger(p[n++], "m_nAttachment", SMOKE_OFFSET(m_nAttachment), 4);
		MakeReceivePropFloatDefault(p[n++], "m_Opacity", SMOKE_OFFSET(m_Opacity), 4);
		s_SmokeTrailTable.Setup(p + 1, n - 1, "DT_SmokeTrail");

		p = s_RocketTrailProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseParticleEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_SpawnRate", ROCKET_OFFSET(m_SpawnRate), 4);
		Vec(p[n++], "m_StartColor", ROCKET_OFFSET(m_StartColor));
		Vec(p[n++], "m_EndColor", ROCKET_OFFSET(m_EndColor));
		MakeReceivePropFloatDefault(p[n++], "m_ParticleLifetime", ROCKET_OFFSET(m_ParticleLifetime), 4);
		MakeReceivePropFloatDefault(p[n++], "m_StopEmitTime", ROCKET_OFFSET(m_StopEmitTime), 4);
		MakeReceivePropFloatDefault(p[n++], "m_MinSpeed", ROCKET_OFFSET(m_MinSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_MaxSpeed", ROCKET_OFFSET(m_MaxSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_StartSize", ROCKET_OFFSET(m_StartSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_EndSize", ROCKET_OFFSET(m_EndSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_SpawnRadius", ROCKET_OFFSET(m_SpawnRadius), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bEmit", ROCKET_OFFSET(m_bEmit));
		MakeReceivePropInteger(p[n++], "m_nAttachment", ROCKET_OFFSET(m_nAttachment), 4);
		MakeReceivePropFloatDefault(p[n++], "m_Opacity", ROCKET_OFFSET(m_Opacity), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bDamaged", ROCKET_OFFSET(m_bDamaged));
		MakeReceivePropFloatDefault(p[n++], "m_flFlareScale", ROCKET_OFFSET(m_flFlareScale), 4);
		s_RocketTrailTable.Setup(p + 1, n - 1, "DT_RocketTrail");
	}
} s_SmokeTrailTables;

CClientClassRecord s_SmokeTrailClass("SmokeTrail", CreateNetworkedEntityOf<C_SmokeTrail>, nullptr, &s_SmokeTrailTable);
CClientClassRecord s_RocketTrailClass("RocketTrail", CreateNetworkedEntityOf<C_RocketTrail>, nullptr,
	&s_RocketTrailTable);

ClientEffectRegistration s_RPGShotDownEffect("RPGShotDown", RPGShotDownCallback);

// -r..r from one full-range draw of vstdlib's stream.
float FullRangeSpread(float r)
{
	return -r + 2.0f * r * static_cast<float>(RandomInt(0, 32767)) / 32767.0f;
}

Vector FullRangeVector(float r)
{
	// Three statements rather than three arguments: C++ leaves the order of argument evaluation
	// open, and this fixes which draw goes to x, y and z. The result fills a cube, so its length
	// can reach r times the square root of 3.
	const float x = FullRangeSpread(r);
	const float y = FullRangeSpread(r);
	const float z = FullRangeSpread(r);
	return Vector(x, y, z);
}

// 0..1, NaN to 0.
float Unit(float value)
{
	return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

// A colour channel 0..1 (held there) as a byte.
unsigned char ChannelByte(float value)
{
	return ParticleByte(Unit(value) * 255.0f);
}

// The alpha of both trails' puffs: clamp(RandomFloat(0.75 o, 1.25 o)) x 255.
unsigned char PuffAlpha(float opacity)
{
	// For opacity 0.5 the fraction lies in 0.375..0.625, an alpha of about 96 to 159. For opacity
	// 1 it lies in 0.75..1.25, and draws above 1 are held at 255.
	return ParticleByte(Unit(ParticleRandomFloat(0.75f * opacity, 1.25f * opacity)) * 255.0f);
}

template <class T>
EffectRefPtr<T> MakeAutoDeleting(T *emitter)
{
	// A failed nothrow allocation passes through as an empty reference, which the StartEffect
	// methods test before use.
	if (emitter)
		emitter->SetAutoDelete(true);
	return EffectRefPtr<T>(emitter);
}

float SineFadeAlpha(const SimpleEmitterParticle *particle)
{
	// Zero at birth, the start alpha at half life, zero again at death; the end alpha is not read.
	// A start alpha of 128 at a quarter of the life gives sin(45 degrees) x 128 / 255, about
	// 0.355.
	return std::sin(particle->m_flLifetime / particle->m_flDieTime * static_cast<float>(M_PI)) *
		particle->m_uchStartAlpha / 255.0f;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_SmokeTrail, s_SmokeTrailClass, s_SmokeTrailTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_RocketTrail, s_RocketTrailClass, s_RocketTrailTable)

// ---------------------------------------------------------------------------
// The puffs

float SmokeTrailRollStep(SimpleEmitterParticle *particle, float frameTime)
{
	// The roll advances by the old speed, then the speed decays. At 0.025 s a frame the factor is
	// 0.8, so a speed of 1 goes to 0.8, 0.64, 0.512 and then, as 0.41 is under the floor, stays at
	// 0.5. The floor keeps the sign, and a speed of exactly 0 becomes -0.5, so a puff does not
	// stop turning.
	particle->m_flRoll += particle->m_flRollDelta * frameTime;
	particle->m_flRollDelta *= 1.0f - 8.0f * frameTime;
	if (std::fabs(particle->m_flRollDelta) < 0.5f)
		particle->m_flRollDelta = particle->m_flRollDelta > 0.0f ? 0.5f : -0.5f;
	return particle->m_flRoll;
}

EffectRefPtr<CSmokeParticle> CSmokeParticle::Create(const char *debugName)
{
	return MakeAutoDeleting(new (std::nothrow) CSmokeParticle(debugName));
}

float CSmokeParticle::ParticleAlpha(const SimpleEmitterParticle *particle)
{
	return SineFadeAlpha(particle);
}

float CSmokeParticle::StepRoll(SimpleEmitterParticle *particle, float frameTime)
{
	return SmokeTrailRollStep(particle, frameTime);
}

Vector CSmokeParticle::ParticleColour(const SimpleEmitterParticle *particle)
{
	const float k = 1.0f - particle->m_flLifetime / particle->m_flDieTime;
	return Vector(particle->m_uchColor[0] / 255.0f * k, particle->m_uchColor[1] / 255.0f * k,
		particle->m_uchColor[2] / 255.0f * k);
}

EffectRefPtr<CRocketTrailParticle> CRocketTrailParticle::Create(const char *debugName)
{
	return MakeAutoDeleting(new (std::nothrow) CRocketTrailParticle(debugName));
}

float CRocketTrailParticle::ParticleAlpha(const SimpleEmitterParticle *particle)
{
	return SineFadeAlpha(particle);
}

float CRocketTrailParticle::StepRoll(SimpleEmitterParticle *particle, float frameTime)
{
	return SmokeTrailRollStep(particle, frameTime);
}

// ---------------------------------------------------------------------------
// C_SmokeTrail

C_SmokeTrail::~C_SmokeTrail()
{
	CClientTools *tools = ClientTools();
	// An id of -1 means the emitter was not announced to the tools, so there is nothing to switch
	// off. This must come before the reference is cleared, as the id is read from the emitter.
	if (tools && tools->IsRecordingMode() && m_pSmokeEmitter && m_pSmokeEmitter->GetToolRecordingId() != -1)
	{
		KeyValues *message = new KeyValues("ParticleSystem_ActivateEmitter");
		message->WriteInt("id", m_pSmokeEmitter->GetToolRecordingId());
		message->WriteInt("emitter", 0);
		message->WriteInt("active", 0);
		message->WriteFloat("time", Now());
		ToolFrameworkClient_PostMessage(0, message);
		message->Destroy();
	}
	// The manager was given a pointer to m_EffectBinding, so it must let go before that member
	// dies. StartEffect sets m_pParticleMgr only after attaching, so null means there is nothing
	// to detach.
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(&m_EffectBinding);
	m_pSmokeEmitter.Clear();
}

void C_SmokeTrail::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
		static_cast<IPrototypeAppEffect *>(this)->StartEffect(ParticleMgr(), nullptr);
}

void C_SmokeTrail::SetSpawnRate(float rate)
{
	m_SpawnRate = rate;
	// A rate of 100 gives 0.01 s between puffs. Zeroing the timer makes the first puff due at
	// once, and also lifts the infinite timer that UpdateEffect sets when the interval is not
	// positive.
	m_flSpawnInterval = 1.0f / rate;
	m_flTimeToNextSpawn = 0.0f;
}

void C_SmokeTrail::StartEffect(CParticleMgr *manager, void *)
{
	if (!manager || !manager->AttachEffect(&m_EffectBinding, this))
		return;
	m_pParticleMgr = manager;
	m_pSmokeEmitter = CSmokeParticle::Create("smokeTrail");
	// Without an emitter the binding stays attached: UpdateEffect returns on the empty reference,
	// and the destructor still detaches.
	if (!m_pSmokeEmitter)
		return;
	m_pSmokeEmitter->SetSortPosition(GetAbsoluteOrigin());
	m_pSmokeEmitter->SetFadeDistances(64.0f, 128.0f);
	for (int i = 0; i < 2; ++i)
		m_MaterialHandle[i] = m_pSmokeEmitter->FindMaterial(kSmokeMaterials[i]);
	SetSpawnRate(m_SpawnRate);
}

void C_SmokeTrail::UpdateEffect(float frameTime)
{
	CSmokeParticle *emitter = m_pSmokeEmitter.Get();
	if (!emitter || !m_bEmit)
		return;
	if (m_StopEmitTime != 0.0f && m_StopEmitTime <= Now())
		return;

	const Vector velocity = CurrentAbsVelocity();
	// Steps back to where the entity stood at the start of the frame, taking its velocity as
	// constant, so that puffs can be spread along the path instead of clumping at the origin.
	const Vector start = GetAbsoluteOrigin() - velocity * frameTime;
	Vector forward;
	GetDirectionVectors(&forward, nullptr, nullptr);

	// An interval that is not a positive number (a rate that is negative,
	// or not a number) would never let the timer consume the frame: no
	// puffs at all.
	if (!(m_flSpawnInterval > 0.0f))
	{
		m_flTimeToNextSpawn = INFINITY;
		return;
	}
	// t is the frame time left after each puff. With a 0.025 s frame, an interval of 0.01, a timer
	// at 0 and a speed of 1000, t runs 0.025, 0.015, 0.005 and the puffs lie 0, 10 and 20 units
	// along a path of 25, before the random offset. The timer ends at 0.01 - 0.005 = 0.005.
	float t = frameTime;
	while (m_flTimeToNextSpawn <= t)
	{
		t -= m_flTimeToNextSpawn;
		m_flTimeToNextSpawn = m_flSpawnInterval;

		Vector position = start + FullRangeVector(m_SpawnRadius);
		position += velocity * (frameTime - t);
		const ParticleMaterialHandle material = m_MaterialHandle[ParticleRandomInt(0, 1)];
		auto *puff = static_cast<SimpleEmitterParticle *>(
			emitter->AddParticleAt(sizeof(SimpleEmitterParticle), material, position));
		if (!puff)
		{
			// The emitter is full: the rest of the frame's puffs go too.
			t = 0.0f;
			break;
		}
		puff->m_flLifetime = 0.0f;
		puff->m_flDieTime = m_ParticleLifetime;
		puff->m_vecVelocity = FullRangeVector(1.0f) * ParticleRandomFloat(m_MinSpeed, m_MaxSpeed);
		puff->m_vecVelocity += forward * ParticleRandomFloat(m_MinDirectedSpeed, m_MaxDirectedSpeed);

		// Dividing by the largest channel lets k brighten or darken without changing the hue:
		// (0.4, 0.2, 0) has the normal (1, 0.5, 0), and k = 0.2 gives (0.6, 0.3, 0). For black the
		// division is skipped and the puff stays black.
		const float largest = std::fmax(m_StartColor.x, std::fmax(m_StartColor.y, m_StartColor.z));
		const Vector normal = largest > 0.0f ? m_StartColor / largest : Vector(0, 0, 0);
		const float k = ParticleRandomFloat(-0.2f, 0.2f);
		for (int i = 0; i < 3; ++i)
			puff->m_uchColor[i] = ChannelByte(m_StartColor[i] + k * normal[i]);
		puff->m_uchStartSize = ParticleByte(m_StartSize);
		puff->m_uchEndSize = ParticleByte(m_EndSize);
		puff->m_uchStartAlpha = PuffAlpha(m_Opacity);
		puff->m_uchEndAlpha = 0;
		puff->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		puff->m_flRollDelta = ParticleRandomFloat(-1.0f, 1.0f);
		puff->m_iFlags = 0;
	}
	// What is left of the frame counts towards the next puff. After a refusal t is 0, so the timer
	// keeps a whole interval.
	m_flTimeToNextSpawn -= t;
}

// After the base class's work this announces the smoke to the tools while they record: the first
// call that gets through describes the whole emitter, and later ones only report whether it is
// active.
void C_SmokeTrail::ClearToolRecordingState(KeyValues *message)
{
	BaseClass::ClearToolRecordingState(message);
	CClientTools *tools = ClientTools();
	if (!tools || !tools->IsRecordingMode() || !m_pSmokeEmitter)
		return;
	// The description ties the puffs to an attachment of the parent, so without a parent that
	// animates nothing is sent.
	C_BaseEntity *parent = GetMoveParentEntity();
	if (!parent || !parent->AsAnimating())
		return;

	const float now = Now();
	const bool active = m_bEmit && (m_StopEmitTime == 0.0f || m_StopEmitTime > now);
	CSmokeParticle *emitter = m_pSmokeEmitter.Get();
	if (emitter->GetToolRecordingId() != -1)
	{
		KeyValues *activate = new KeyValues("ParticleSystem_ActivateEmitter");
		activate->WriteInt("id", emitter->GetToolRecordingId());
		activate->WriteInt("emitter", 0);
		activate->WriteInt("active", active ? 1 : 0);
		activate->WriteFloat("time", now);
		ToolFrameworkClient_PostMessage(0, activate);
		activate->Destroy();
		return;
	}

	const int id = ParticleMgr()->NextToolParticleEffectId();
	// Once the id is stored, the branch above handles later calls, and the destructor knows that
	// there is something to switch off.
	emitter->SetToolRecordingId(id);
	KeyValues *create = new KeyValues("ParticleSystem_Create");
	create->WriteString("name", "C_SmokeTrail");
	create->WriteInt("id", id);
	create->WriteFloat("time", now);

	KeyValues *random = create->CreateKey("DmeRandomEmitter");
	random->WriteInt("count", ClampToInt(m_SpawnRate));
	random->WriteFloat("duration", -1.0f);
	random->WriteInt("active", active ? 1 : 0);

	KeyValues *first = random->CreateKey("emitter1");
	first->WriteFloat("randomamount", 0.5f);
	KeyValues *sprites = first->CreateKey("DmeSpriteEmitter");
	sprites->WriteString("material", kSmokeMaterials[0]);

	KeyValues *initializers = sprites->CreateKey("initializers");
	KeyValues *position = initializers->CreateKey("DmePositionPointToEntityInitializer");
	// The entity index travels as a pointer-sized value, widened through intptr_t first; it is a
	// number and must not be dereferenced.
	position->WritePointer("entindex", reinterpret_cast<void *>(static_cast<intptr_t>(parent->EntityIndex())));
	position->WriteInt("attachmentIndex", m_nAttachment);
	position->WriteFloat("randomDist", m_SpawnRadius);
	const Vector &parentOrigin = parent->GetAbsoluteOrigin();
	position->WriteFloat("startx", parentOrigin.x);
	position->WriteFloat("starty", parentOrigin.y);
	position->WriteFloat("startz", parentOrigin.z);

	KeyValues *lifetime = initializers->CreateKey("DmeRandomLifetimeInitializer");
	lifetime->WriteFloat("minLifetime", m_ParticleLifetime);
	lifetime->WriteFloat("maxLifetime", m_ParticleLifetime);

	KeyValues *velocity = initializers->CreateKey("DmeAttachmentVelocityInitializer");
	velocity->WritePointer("entindex", reinterpret_cast<void *>(static_cast<intptr_t>(EntityIndex())));
	velocity->WriteFloat("minAttachmentSpeed", m_MinDirectedSpeed);
	velocity->WriteFloat("maxAttachmentSpeed", m_MaxDirectedSpeed);
	velocity->WriteFloat("minRandomSpeed", m_MinSpeed);
	velocity->WriteFloat("maxRandomSpeed", m_MaxSpeed);

	KeyValues *roll = initializers->CreateKey("DmeRandomRollInitializer");
	roll->WriteFloat("minRoll", 0.0f);
	roll->WriteFloat("maxRoll", 360.0f);

	KeyValues *rollSpeed = initializers->CreateKey("DmeRandomRollSpeedInitializer");
	rollSpeed->WriteFloat("minRollSpeed", -1.0f);
	rollSpeed->WriteFloat("maxRollSpeed", 1.0f);

	KeyValues *colour = initializers->CreateKey("DmeRandomValueColorInitializer");
	colour->WriteColor("startColor",
		Color(ChannelByte(m_StartColor.x), ChannelByte(m_StartColor.y), ChannelByte(m_StartColor.z), 255));
	colour->WriteFloat("minStartValueDelta", -0.2f);
	colour->WriteFloat("maxStartValueDelta", 0.2f);
	colour->WriteColor("endColor", Color(0, 0, 0, 255));

	KeyValues *alpha = initializers->CreateKey("DmeRandomAlphaInitializer");
	alpha->WriteInt("minStartAlpha", 0);
	alpha->WriteInt("maxStartAlpha", 0);
	// 191.25 is 0.75 x 255 and 318.75 is 1.25 x 255, the same spread as in PuffAlpha; at opacity 1
	// the upper bound is held at 255.
	alpha->WriteInt("minEndAlpha", std::clamp(ClampToInt(m_Opacity * 191.25f), 0, 255));
	alpha->WriteInt("maxEndAlpha", std::clamp(ClampToInt(m_Opacity * 318.75f), 0, 255));

	KeyValues *size = initializers->CreateKey("DmeRandomSizeInitializer");
	size->WriteFloat("minStartSize", m_StartSize);
	size->WriteFloat("maxStartSize", m_StartSize);
	size->WriteFloat("minEndSize", m_EndSize);
	size->WriteFloat("maxEndSize", m_EndSize);

	KeyValues *updaters = sprites->CreateKey("updaters");
	updaters->CreateKey("DmePositionVelocityUpdater");
	updaters->CreateKey("DmeRollUpdater");
	KeyValues *attenuate = updaters->CreateKey("DmeRollSpeedAttenuateUpdater");
	// The decay of SmokeTrailRollStep written for one step of 1/30 s: 1 - 8 / 30 = 0.7333. The
	// least speed of 0.5 is the floor used there, so a change to one needs the same change in the
	// other.
	attenuate->WriteFloat("attenuation", 0.73333335f);
	attenuate->WriteFloat("attenuationTme", 0.033333335f);
	attenuate->WriteFloat("minRollSpeed", 0.5f);
	updaters->CreateKey("DmeAlphaSineUpdater");
	updaters->CreateKey("DmeColorUpdater");
	updaters->CreateKey("DmeSizeUpdater");

	// The second emitter: the same sprites of the other material.
	KeyValues *second = random->CreateKey("emitter2");
	second->WriteFloat("randomamount", 0.5f);
	// Copied only now that the initializers and updaters are complete; anything added to sprites
	// later would be absent from the second emitter. The copy joins the tree, so destroying create
	// frees it too.
	KeyValues *copy = sprites->Duplicate();
	copy->WriteString("material", kSmokeMaterials[1]);
	second->AppendChild(copy);

	ToolFrameworkClient_PostMessage(0, create);
	create->Destroy();
}

// ---------------------------------------------------------------------------
// C_RocketTrail

C_RocketTrail::~C_RocketTrail()
{
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(&m_EffectBinding);
	m_pRocketEmitter.Clear();
}

void C_RocketTrail::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
		static_cast<IPrototypeAppEffect *>(this)->StartEffect(ParticleMgr(), nullptr);
}

void C_RocketTrail::StartEffect(CParticleMgr *manager, void *)
{
	if (!manager || !manager->AttachEffect(&m_EffectBinding, this))
		return;
	m_pParticleMgr = manager;
	m_pRocketEmitter = CRocketTrailParticle::Create("smokeTrail");
	if (!m_pRocketEmitter)
		return;
	m_pRocketEmitter->SetSortPosition(GetAbsoluteOrigin());
	m_pRocketEmitter->SetFadeDistances(64.0f, 128.0f);
	for (int i = 0; i < 2; ++i)
		m_MaterialHandle[i] = m_pRocketEmitter->FindMaterial(kSmokeMaterials[i]);
	m_flSpawnInterval = 1.0f / m_SpawnRate;
	m_flTimeToNextSpawn = 0.0f;
	// Seeds the distance measure; otherwise the first update would lay puffs from whatever
	// position the member held before.
	m_vecLastPosition = GetAbsoluteOrigin();
}

void C_RocketTrail::UpdateEffect(float frameTime)
{
	CRocketTrailParticle *emitter = m_pRocketEmitter.Get();
	// A frame time of 0, as when the game is paused, would otherwise add a new flash on every
	// rendered frame though nothing moves.
	if (!emitter || !gpGlobals || gpGlobals->m_flFrameTime == 0.0f)
		return;
	const Vector origin = GetAbsoluteOrigin();

	// The flash at the tail, eight sprites shrinking backwards.
	EffectRefPtr<CSimpleEmitter> flash = CSimpleEmitter::Create("MuzzleFlash");
	// Leaving early keeps m_vecLastPosition, so the next full update lays its puffs over the path
	// of both frames.
	if (!flash)
		return;
	flash->SetSortPosition(origin);
	Vector forward;
	AnglesToVectors(GetAbsoluteAngles(), &forward, nullptr, nullptr);
	const Vector back = -forward;
	const float flashScale = ParticleRandomFloat(m_flFlareScale - 0.5f, m_flFlareScale + 0.5f);
	for (int i = 1; i <= 8; ++i)
	{
		char name[32];
		std::snprintf(name, sizeof(name), "effects/muzzleflash%d", ParticleRandomInt(1, 4));
		const Vector position = origin + back * (static_cast<float>(i) * m_flFlareScale * 2.0f);
		auto *sprite = static_cast<SimpleEmitterParticle *>(
			flash->AddParticleAt(sizeof(SimpleEmitterParticle), flash->FindMaterial(name), position));
		if (!sprite)
			return; // the flash goes with its holder; the last position stays
		sprite->m_flLifetime = 0.0f;
		sprite->m_flDieTime = 0.01f;
		sprite->m_vecVelocity.Init(0, 0, 0);
		sprite->m_uchColor[0] = sprite->m_uchColor[1] = sprite->m_uchColor[2] = 255;
		sprite->m_uchStartAlpha = 255;
		sprite->m_uchEndAlpha = 128;
		// The factor (12 - i) / 9 falls from 11/9 at the first sprite to 4/9 at the eighth: with
		// flashScale 1 the sizes go from about 6.1..7.3 down to 2.2..2.7.
		const float size = ParticleRandomFloat(5.0f, 6.0f) * static_cast<float>(12 - i) / 9.0f * flashScale;
		sprite->m_uchStartSize = sprite->m_uchEndSize = ParticleByte(size);
		sprite->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		sprite->m_flRollDelta = 0.0f;
		sprite->m_iFlags = 0;
	}

	if (m_bEmit)
	{
		Vector move = origin - m_vecLastPosition;
		// move becomes a unit vector and its old length is returned, so puffs are spaced by
		// distance, at about half the start size. A start size of 8 and a move of 100 give 25
		// puffs with a step of 4. kMaxPuffsPerFrame caps the count, and a very long move then gets
		// wider steps.
		const float length = VectorNormalize(move);
		// Held before converting: a start size of 0 makes the count infinite.
		const int count = std::clamp(ClampToInt(length / (m_StartSize / 2.0f)), 0, kMaxPuffsPerFrame);
		const float step = count > 0 ? length / static_cast<float>(count) : 0.0f;
		for (int i = 1; i <= count; ++i)
		{
			// Counting from 1 puts the last puff on the current origin and none on the old
			// position, where the previous frame's puffs ended.
			const Vector position = m_vecLastPosition + move * (step * static_cast<float>(i));
			const ParticleMaterialHandle material = m_MaterialHandle[ParticleRandomInt(0, 1)];
			auto *puff = static_cast<SimpleEmitterParticle *>(
				emitter->AddParticleAt(sizeof(SimpleEmitterParticle), material, position));
			if (!puff)
				continue;
			puff->m_flLifetime = 0.0f;
			puff->m_flDieTime =
				m_ParticleLifetime + ParticleRandomFloat(0.9f * m_ParticleLifetime, 1.1f * m_ParticleLifetime);
			puff->m_vecVelocity = FullRangeVector(1.0f) * ParticleRandomFloat(m_MinSpeed, m_MaxSpeed);
			// One factor for all three channels keeps the hue until a channel passes 1 and is
			// held: 0.9 x 1.25 becomes 255.
			const float shade = ParticleRandomFloat(0.75f, 1.25f);
			for (int c = 0; c < 3; ++c)
				puff->m_uchColor[c] = ChannelByte(m_StartColor[c] * shade);
			puff->m_uchStartSize = ParticleByte(m_StartSize * ParticleRandomFloat(0.75f, 1.25f));
			puff->m_uchEndSize = ParticleByte(m_EndSize * ParticleRandomFloat(1.0f, 1.25f));
			puff->m_uchStartAlpha = PuffAlpha(m_Opacity);
			puff->m_uchEndAlpha = 0;
			puff->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
			puff->m_flRollDelta = ParticleRandomFloat(-8.0f, 8.0f);
			puff->m_iFlags = 0;
		}
	}

	if (m_bDamaged)
	{
		EffectRefPtr<CEmberEffect> embers = CEmberEffect::Create("C_RocketTrail::damaged");
		if (embers)
		{
			embers->SetSortPosition(origin);
			char name[32];
			std::snprintf(name, sizeof(name), "sprites/flamelet%d", ParticleRandomInt(1, 4));
			// Looked up once, so the eight embers of a frame share one flamelet. If the ember
			// emitter cannot be made, only the embers are left out.
			const ParticleMaterialHandle flame = emitter->FindMaterial(name);
			for (int i = 0; i < 8; ++i)
			{
				const Vector position = origin + FullRangeVector(8.0f);
				auto *ember = static_cast<SimpleEmitterParticle *>(
					embers->AddParticleAt(sizeof(SimpleEmitterParticle), flame, position));
				if (!ember)
					continue;
				ember->m_flLifetime = 0.0f;
				ember->m_flDieTime = 0.25f;
				ember->m_vecVelocity = FullRangeVector(1.0f) * ParticleRandomFloat(32.0f, 128.0f);
				const float shade = ParticleRandomFloat(0.75f, 1.25f);
				for (int c = 0; c < 3; ++c)
					ember->m_uchColor[c] = ChannelByte(m_StartColor[c] * shade);
				ember->m_uchStartSize = 8;
				ember->m_uchEndSize = 32;
				ember->m_uchStartAlpha = 255;
				ember->m_uchEndAlpha = 0;
				ember->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
				ember->m_flRollDelta = ParticleRandomFloat(-8.0f, 8.0f);
				ember->m_iFlags = 0;
			}
		}
	}
	// Set only at the end, since the puff loop measures from the old value. It also advances while
	// m_bEmit is off, so switching on again does not lay smoke across the gap.
	m_vecLastPosition = origin;
}

// ---------------------------------------------------------------------------
// "RPGShotDown"

void RPGShotDownCallback(const CEffectParams &params)
{
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 0, "Missile.ShotDown", &params.m_vOrigin);

	// The fields are filled before TurnOn lists the overlay. After a successful TurnOn this
	// function lets go of the pointer; otherwise it is still the owner and has to delete it.
	CExplosionOverlay *overlay = new CExplosionOverlay;
	overlay->m_flAge = 0.0f;
	overlay->m_vPos = params.m_vOrigin;
	overlay->m_nSprites = 1;
	overlay->m_vBaseColors[0].Init(1.0f, 0.9f, 0.7f);
	overlay->m_Sprites[0].m_vColor = overlay->m_vBaseColors[0];
	overlay->m_Sprites[0].m_flHorzSize = 0.01f;
	overlay->m_Sprites[0].m_flVertSize = 0.005f;
	overlay->TurnOn();
	// A full overlay list refuses it: nobody would delete it.
	if (!overlay->IsListed())
		delete overlay;
}
