/*
 * Plays the blood stream, large funnel, particle line and sparks effects, and holds the simple
 * renderer that the first and third use. An effect starts from a receiver's PostDataUpdate, from a
 * C_TempEntsSystem operation or from a replayed tool record, and these paths meet in the TE_Play
 * functions. The blood stream and the line create a CTEParticleRenderer, fill it once through
 * AddParticle and release their reference; StepParticles and DrawParticles then carry the
 * particles. The receive tables are built during static initialization, with the base table linked
 * into the derived ones.
 */
#include "client/effects/teparticles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "client/core/receivetable.h"
#include "client/effects/tetable.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effecthelpers.h"
#include "client/effects/simpleemitter.h"
#include "client/effects/tempentreplay.h"
#include "client/effects/tempentssystem.h"
#include "engine/irecipientfilter.h"
#include "game/clientclass.h"
#include "tier1/color.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/mathlib.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

extern ConVar sv_gravity;

namespace
{
// The most a blood stream's amount can be (its field's eight bits).
constexpr int kMaxBloodAmount = 255;
// Distance between the particles of a particle line.
constexpr float kShowLineStep = 3.0f;

struct RampColour
{
	unsigned char r, g, b;
};
const RampColour kFireRamp[6] = {{223, 171, 39}, {191, 119, 47}, {91, 91, 91}, {75, 75, 75}, {63, 63, 63},
	{47, 47, 47}};
const RampColour kExplosionRamp1[8] = {{255, 243, 227}, {223, 171, 39}, {191, 119, 47}, {127, 59, 43},
	{99, 47, 31}, {75, 35, 19}, {47, 23, 11}, {175, 103, 35}};
const RampColour kExplosionRamp2[8] = {{255, 243, 227}, {239, 203, 31}, {223, 171, 39}, {207, 143, 43},
	{191, 119, 47}, {175, 99, 47}, {143, 67, 51}, {115, 55, 35}};
const RampColour kBlobRamp[9] = {{255, 255, 255}, {255, 247, 199}, {255, 243, 147}, {255, 243, 27},
	{239, 203, 31}, {223, 171, 39}, {207, 143, 43}, {127, 59, 43}, {35, 19, 7}};

void SetRampColour(TEClassicParticle *particle, const RampColour &colour)
{
	particle->SetColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f);
}

unsigned char FractionToByte(float fraction)
{
	// NaN and out-of-range fractions are held to 0..1 before the conversion.
	if (!(fraction > 0.0f))
		return 0;
	// The factor 255.9 lets 1.0 reach 255 while the cut to an integer cannot pass it; 0.5 gives
	// 127.95, stored as 127.
	return static_cast<unsigned char>(std::min(fraction, 1.0f) * 255.9f);
}

// Advances the ramp by rate steps a second; answers the new step.
int AdvanceRamp(TEClassicParticle *particle, float frameTime, float rate)
{
	// m_nRamp counts in 1024ths of a step, so that frames shorter than a step add up: at rate 5 a
	// frame of 0.125 s adds 640, leaving step 0, and the next makes 1280, step 1. The clamp keeps
	// the sum within an unsigned short, which caps the step at 63.
	const int increment = static_cast<int>(frameTime * rate * 1024.0f);
	const int ramp = std::clamp(particle->m_nRamp + increment, 0, 0xFFFF);
	particle->m_nRamp = static_cast<unsigned short>(ramp);
	return ramp / 1024;
}

ReceiveProp s_ParticleSystemProps[4];
ReceivePropTable s_ParticleSystemTable;
ReceiveProp s_BloodStreamProps[8];
ReceivePropTable s_BloodStreamTable;
ReceiveProp s_LargeFunnelProps[4];
ReceivePropTable s_LargeFunnelTable;
ReceiveProp s_ShowLineProps[3];
ReceivePropTable s_ShowLineTable;
ReceiveProp s_SparksProps[5];
ReceivePropTable s_SparksTable;

// The constructor fills the tables as this file's statics are initialized. The object must stay
// below the arrays and tables it fills, because statics in one file are initialized in order of
// declaration; the base table is set up first since the other four link to it.
struct ParticleSystemTables
{
	ParticleSystemTables()
	{
		ReceiveProp *p = s_ParticleSystemProps;
		int n = 0;
		n = AddTempEntityFields(s_ParticleSystemProps, n,
			{TE_PROPS_PARTICLESYSTEM(TE_RECEIVE_PROP, C_TEParticleSystem)});
		s_ParticleSystemTable.Setup(p, n, "DT_TEParticleSystem");

		p = s_BloodStreamProps;
		n = 0;
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, &s_ParticleSystemTable);
		n = AddTempEntityFields(s_BloodStreamProps, n, {TE_PROPS_BLOODSTREAM(TE_RECEIVE_PROP, C_TEBloodStream)});
		s_BloodStreamTable.Setup(p, n, "DT_TEBloodStream");

		p = s_LargeFunnelProps;
		n = 0;
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, &s_ParticleSystemTable);
		n = AddTempEntityFields(s_LargeFunnelProps, n, {TE_PROPS_LARGEFUNNEL(TE_RECEIVE_PROP, C_TELargeFunnel)});
		s_LargeFunnelTable.Setup(p, n, "DT_TELargeFunnel");

		p = s_ShowLineProps;
		n = 0;
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, &s_ParticleSystemTable);
		n = AddTempEntityFields(s_ShowLineProps, n, {TE_PROPS_SHOWLINE(TE_RECEIVE_PROP, C_TEShowLine)});
		s_ShowLineTable.Setup(p, n, "DT_TEShowLine");

		p = s_SparksProps;
		n = 0;
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, &s_ParticleSystemTable);
		n = AddTempEntityFields(s_SparksProps, n, {TE_PROPS_SPARKS(TE_RECEIVE_PROP, C_TESparks)});
		s_SparksTable.Setup(p, n, "DT_TESparks");
	}
} s_ParticleSystemTables;

CClientClassRecord s_ParticleSystemRecord("CTEParticleSystem", C_TEParticleSystem::CreateDynamic, nullptr,
	&s_ParticleSystemTable);
} // namespace

// ---------------------------------------------------------------------------
// The base class

CClientClassRecord *C_TEParticleSystem::GetNetworkClass()
{
	return &s_ParticleSystemRecord;
}

ReceivePropTable *C_TEParticleSystem::GetReceiveTable()
{
	return &s_ParticleSystemTable;
}

IClientNetworkable *C_TEParticleSystem::CreateDynamic(int entityIndex, int serialNumber)
{
	C_TEParticleSystem *entity = new (std::nothrow) C_TEParticleSystem;
	if (!entity)
		return nullptr;
	entity->JoinDynamicList(entityIndex, serialNumber);
	return static_cast<IClientNetworkable *>(entity);
}

// ---------------------------------------------------------------------------
// The classic particle renderer

void TEClassicParticle::SetColor(float r, float g, float b)
{
	m_uchColor[0] = FractionToByte(r);
	m_uchColor[1] = FractionToByte(g);
	m_uchColor[2] = FractionToByte(b);
}

void TEClassicParticle::SetAlpha(float a)
{
	m_uchColor[3] = FractionToByte(a);
}

// The renderer is handed out with a reference added for the caller, who must call ReleaseReference
// once the particles are in. Returns null when the allocation fails.
CTEParticleRenderer *CTEParticleRenderer::Create(const char *debugName, const Vector &origin)
{
	CTEParticleRenderer *renderer = new (std::nothrow) CTEParticleRenderer(debugName);
	if (!renderer)
		return nullptr;
	renderer->SetAutoDelete(true);
	renderer->SetSortPosition(origin);
	renderer->AddReference();
	return renderer;
}

TEClassicParticle *CTEParticleRenderer::AddParticle()
{
	if (!m_hMaterial)
		m_hMaterial = FindMaterial("particle/particledefault");
	auto *particle = static_cast<TEClassicParticle *>(m_ParticleEffect.NewParticle(sizeof(TEClassicParticle),
		m_hMaterial));
	if (!particle)
		return nullptr;
	// These defaults leave a particle black, fully transparent and with no time to live, so
	// StepParticles frees it at the first step of positive length unless the caller sets
	// m_flLifetime; it also needs an alpha to be seen.
	particle->m_Pos = m_vSortOrigin;
	particle->m_vecVelocity.Init(0.0f, 0.0f, 0.0f);
	particle->m_flLifetime = 0.0f;
	particle->m_nType = TE_PARTICLE_STATIC;
	particle->m_nRamp = 0;
	for (unsigned char &c : particle->m_uchColor)
		c = 0;
	return particle;
}

void CTEParticleRenderer::StepParticle(TEClassicParticle *p, float t)
{
	// A twentieth of sv_gravity for this frame, which the types below scale. At sv_gravity 800 and
	// t 0.01 it is 0.4, so the gravity type's factor of 20 restores the full 8 units per second,
	// while rain takes 3.2 and voxels 1.6.
	const float gravity = t * sv_gravity.GetFloat() * 0.05f;
	switch (p->m_nType)
	{
	case TE_PARTICLE_GRAVITY:
		p->m_vecVelocity.z -= gravity * 20.0f;
		break;
	case TE_PARTICLE_SLOWGRAVITY:
		p->m_vecVelocity.z = gravity;
		break;
	case TE_PARTICLE_FIRE:
	{
		// Five steps a second through six colours give a fire particle about 1.2 seconds at most,
		// even if its lifetime is longer. Past the last colour the lifetime goes below zero, and
		// StepParticles frees the particle at its next step, after this frame's move.
		const int step = AdvanceRamp(p, t, 5.0f);
		if (step < 6)
			SetRampColour(p, kFireRamp[step]);
		else
			p->m_flLifetime = -1.0f;
		p->m_vecVelocity.z += gravity;
		break;
	}
	case TE_PARTICLE_EXPLODE:
	{
		const int step = AdvanceRamp(p, t, 10.0f);
		if (step < 8)
			SetRampColour(p, kExplosionRamp1[step]);
		else
			p->m_flLifetime = -1.0f;
		// This type gains speed, 4 percent for a t of 0.01, while the next one loses 1 percent;
		// their ramps run out after about 0.8 and 0.53 seconds.
		p->m_vecVelocity += p->m_vecVelocity * (t * 4.0f);
		p->m_vecVelocity.z -= gravity;
		break;
	}
	case TE_PARTICLE_EXPLODE2:
	{
		const int step = AdvanceRamp(p, t, 15.0f);
		if (step < 8)
			SetRampColour(p, kExplosionRamp2[step]);
		else
			p->m_flLifetime = -1.0f;
		p->m_vecVelocity -= p->m_vecVelocity * t;
		p->m_vecVelocity.z -= gravity;
		break;
	}
	case TE_PARTICLE_BLOB:
	case TE_PARTICLE_BLOB2:
	{
		int step = AdvanceRamp(p, t, 10.0f);
		// Blobs start their ramp again in place of dying, so only the lifetime ends them; the nine
		// colours repeat about every 0.9 seconds.
		if (step >= 9)
		{
			p->m_nRamp = 0;
			step = 0;
		}
		SetRampColour(p, kBlobRamp[step]);
		p->m_vecVelocity.x -= p->m_vecVelocity.x * t * 0.5f;
		p->m_vecVelocity.y -= p->m_vecVelocity.y * t * 0.5f;
		p->m_vecVelocity.z -= gravity * 5.0f;
		// The draw is made anew at every step, so a blob flickers: zero shows it at alpha 204, any
		// other result hides it. Both types share this case, so the change of type does not alter
		// its motion.
		if (ParticleRandomInt(0, 3) != 0)
		{
			p->m_nType = TE_PARTICLE_BLOB;
			p->m_uchColor[3] = 0;
		}
		else
		{
			p->m_nType = TE_PARTICLE_BLOB2;
			p->m_uchColor[3] = 204;
		}
		break;
	}
	case TE_PARTICLE_VOXEL:
		p->m_vecVelocity.z -= gravity * 4.0f;
		break;
	case TE_PARTICLE_RAIN:
		p->m_vecVelocity.z -= gravity * 8.0f;
		break;
	default:
		break;
	}
}

void CTEParticleRenderer::StepParticles(ParticleSimulateCursor *cursor)
{
	const float t = cursor->m_flFrameTime;
	for (auto *p = static_cast<TEClassicParticle *>(cursor->GetFirst()); p;
		 p = static_cast<TEClassicParticle *>(cursor->GetNext()))
	{
		// The successor is stored before p can be freed, since p->m_pNext must not be read
		// afterwards.
		cursor->m_pNextParticle = p->m_pNext;
		p->m_flLifetime -= t;
		if (p->m_flLifetime < 0.0f)
		{
			cursor->FreeParticle(p);
			continue;
		}
		StepParticle(p, t);
		p->m_Pos += p->m_vecVelocity * t;
	}
}

void CTEParticleRenderer::DrawParticles(ParticleRenderCursor *cursor)
{
	const Matrix4x4 &modelView = m_ParticleEffect.GetManager()->m_mModelView;
	for (auto *p = static_cast<TEClassicParticle *>(cursor->GetFirst()); p;)
	{
		Vector viewPosition;
		ModelViewTransform(modelView, p->m_Pos, viewPosition);
		const Vector colour(p->m_uchColor[0] / 255.9f, p->m_uchColor[1] / 255.9f, p->m_uchColor[2] / 255.9f);
		DrawRotatedParticleQuad(cursor->GetDrawContext(), viewPosition, colour, p->m_uchColor[3] / 255.9f,
			m_flParticleSize, 0.0f);
		// The cursor advances here rather than in the loop header because it is given this
		// particle's view depth, cut to a whole number.
		p = static_cast<TEClassicParticle *>(cursor->GetNext(truncf(viewPosition.z)));
	}
}

// ---------------------------------------------------------------------------
// The effects

void TE_PlayBloodStream(const Vector &origin, const Vector &direction, int r, int g, int b, int a, int amount)
{
	// The record carries the arguments as given, before any clamping, so a replay passes through
	// the same limits below.
	if (KeyValues *record = BeginTempEntityRecord(15, "TE_BloodStream"))
	{
		WriteTempEntityVector(record, "origin", origin);
		WriteTempEntityVector(record, "direction", direction);
		record->WriteColor("color", Color(r, g, b, a));
		record->WriteInt("amount", amount);
		PostTempEntityRecord(record);
	}

	CTEParticleRenderer *renderer = CTEParticleRenderer::Create("TEBloodStream", origin);
	if (!renderer)
		return;
	Vector dir = direction;
	VectorNormalize(dir);
	// The amount is a count from the network: held to its field's range
	// before it becomes a speed or a number of drops.
	amount = std::clamp(amount, 0, kMaxBloodAmount);
	// The colour bytes as fractions of 255.
	const float red = std::clamp(r, 0, 255) / 255.0f;
	const float green = std::clamp(g, 0, 255) / 255.0f;
	const float blue = std::clamp(b, 0, 255) / 255.0f;
	const float alpha = std::clamp(a, 0, 255) / 255.0f;

	// The stream: 100 particles, each a little slower and bending down more.
	float arc = 0.05f;
	int speed = amount;
	for (int i = 0; i < 100; ++i)
	{
		if (TEClassicParticle *p = renderer->AddParticle())
		{
			p->m_flLifetime = 2.0f;
			p->m_nType = TE_PARTICLE_RAIN;
			p->m_Pos = origin;
			p->SetColor(ParticleRandomFloat(0.7f, 1.0f) * red, green, blue);
			p->SetAlpha(alpha);
			p->m_vecVelocity = Vector(dir.x, dir.y, dir.z - arc) * static_cast<float>(speed);
		}
		// Stepped outside the test above, so a failed AddParticle does not change the path of the
		// particles after it.
		arc -= 0.005f;
		// Subtracting a tiny amount and cutting to an integer lowers the speed by a whole unit:
		// 200 becomes just under 200 and then 199, while 0 stays 0. This relies on the clamp to
		// 255, since from 256 up a float is too coarse to hold the difference.
		speed = static_cast<int>(static_cast<float>(speed) - 0.00001f);
	}

	// The drops, each with two companions.
	arc = 0.075f;
	// Integer division: an amount of 4 gives no drops, while 255 gives 51, or 153 particles with
	// the companions.
	for (int i = 0; i < amount / 5; ++i)
	{
		TEClassicParticle *p = renderer->AddParticle();
		if (!p)
			break;
		p->m_flLifetime = 3.0f;
		p->m_nType = TE_PARTICLE_VOXEL;
		p->m_Pos = origin;
		const float dropArc = arc;
		arc -= 0.005f;
		const float n = ParticleRandomFloat(0.0f, 1.0f);
		const float scale = n * 1.7f;
		// The random n enters twice, in scale and in dropSpeed, so low speeds are commoner than
		// high ones: with amount 200, an n of 0.5 gives 0.85 * 100 = 85 and an n of 1 gives 340.
		const float dropSpeed = static_cast<float>(static_cast<int>(static_cast<float>(amount) * n));
		const float redFactor = ParticleRandomFloat(0.7f, 1.0f);
		p->SetColor(redFactor * red, green, blue);
		p->SetAlpha(alpha);
		p->m_vecVelocity = Vector(dir.x, dir.y, dir.z - dropArc) * (scale * dropSpeed);
		for (int j = 0; j < 2; ++j)
		{
			TEClassicParticle *c = renderer->AddParticle();
			if (!c)
				break;
			c->m_flLifetime = 3.0f;
			c->m_nType = TE_PARTICLE_VOXEL;
			c->m_Pos = origin + Vector(ParticleRandomFloat(-1.0f, 1.0f), ParticleRandomFloat(-1.0f, 1.0f),
									   ParticleRandomFloat(-1.0f, 1.0f));
			// Companions share the drop's scale and speed and start within one unit of the origin
			// on each axis, so they keep near it; arc has already moved on to the next drop's
			// value.
			c->m_vecVelocity = Vector(dir.x, dir.y, dir.z - arc) * (scale * dropSpeed);
			c->SetColor(redFactor, green, blue);
			c->SetAlpha(alpha);
		}
	}
	renderer->ReleaseReference();
}

void TE_PlayLargeFunnel(const Vector &origin, bool reversed)
{
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("TELargeFunnel");
	if (!emitter)
		return;
	emitter->SetSortPosition(origin);
	ParticleMaterialHandle material = emitter->FindMaterial("sprites/flare6");
	// The grid has 22 positions a side, from -256 to 248, so 484 particles are asked for.
	for (int x = -256; x < 256; x += 24)
	{
		for (int y = -256; y < 256; y += 24)
		{
			auto *p = static_cast<SimpleEmitterParticle *>(
				emitter->AddParticleAt(sizeof(SimpleEmitterParticle), material, origin));
			if (!p)
				continue;
			const Vector offset(static_cast<float>(x), static_cast<float>(y), ParticleRandomFloat(100.0f, 800.0f));
			// The quarter velocity times the 4 second life covers the whole offset: a height of
			// 400 gives 100 units a second. Reversed particles leave the origin and fade out; the
			// others start at the offset and reach the origin as they fade in.
			if (reversed)
			{
				p->m_Pos = origin;
				p->m_vecVelocity = offset * 0.25f;
				p->m_uchStartAlpha = 255;
				p->m_uchEndAlpha = 0;
			}
			else
			{
				p->m_Pos = origin + offset;
				p->m_vecVelocity = (origin - p->m_Pos) * 0.25f;
				p->m_uchStartAlpha = 0;
				p->m_uchEndAlpha = 255;
			}
			p->m_flDieTime = 4.0f;
			p->m_flLifetime = 0.0f;
			p->m_flRoll = static_cast<float>(x);
			p->m_flRollDelta = 0.0f;
			p->m_iFlags = 0;
			const bool green = ParticleRandomInt(0, 10) < 5;
			p->m_uchColor[0] = green ? 0 : 255;
			p->m_uchColor[1] = 255;
			p->m_uchColor[2] = green ? 0 : 255;
			p->m_uchStartSize = p->m_uchEndSize = green ? 4 : 15;
		}
	}
}

void TE_PlayShowLine(Vector &current, const Vector &end)
{
	Vector step = end - current;
	const float length = VectorNormalize(step);
	step = step * kShowLineStep;
	// One particle every 3 units: the count is worked out in floats and held
	// to the particle pool before it becomes an integer (a line of any
	// length, or NaN, cannot loop for ever).
	const float wanted = length > 0.0f ? std::ceil(length / kShowLineStep) : 0.0f;
	const int count = static_cast<int>(std::min(wanted, static_cast<float>(kMaxParticles)));
	// Checked before the renderer is created, so that a line of no length allocates nothing.
	if (count <= 0)
		return;
	CTEParticleRenderer *renderer = CTEParticleRenderer::Create("TEShowLine", current);
	if (!renderer)
		return;
	for (int i = 0; i < count; ++i)
	{
		TEClassicParticle *p = renderer->AddParticle();
		if (!p)
			break;
		p->m_vecVelocity.Init(0.0f, 0.0f, 0.0f);
		p->m_flLifetime = 30.0f;
		p->SetColor(0.0f, 1.0f, 1.0f);
		p->SetAlpha(1.0f);
		p->m_nType = TE_PARTICLE_STATIC;
		p->m_Pos = current;
		current += step;
	}
	renderer->ReleaseReference();
}

void TE_PlaySparks(const Vector &origin, int magnitude, int trailLength, const Vector *direction)
{
	if (g_pClientEffects)
		g_pClientEffects->Sparks(origin, magnitude, trailLength, direction);
	if (KeyValues *record = BeginTempEntityRecord(7, "TE_Sparks"))
	{
		WriteTempEntityVector(record, "origin", origin);
		// A record cannot carry a null pointer, so an absent direction is written as the zero
		// vector.
		WriteTempEntityVector(record, "direction", direction ? *direction : Vector(0.0f, 0.0f, 0.0f));
		record->WriteInt("magnitude", magnitude);
		record->WriteInt("traillength", trailLength);
		PostTempEntityRecord(record);
	}
}

namespace
{
Vector ReadRecordComponents(KeyValues *record, const char *x, const char *y, const char *z)
{
	return Vector(record->ReadFloat(x), record->ReadFloat(y), record->ReadFloat(z));
}
} // namespace

// Goes straight to the play function, so the filter is not needed. TriggerTempEntity switches
// recording off before it calls a replay, which keeps this one from posting a new record.
static void ReplayBloodStream(KeyValues *record, IRecipientFilter & /*filter*/)
{
	const Vector origin = ReadRecordComponents(record, "originx", "originy", "originz");
	const Vector direction = ReadRecordComponents(record, "directionx", "directiony", "directionz");
	const Color colour = record->ReadColor("color");
	TE_PlayBloodStream(origin, direction, colour[0], colour[1], colour[2], colour[3], record->ReadInt("amount"));
}


// ---------------------------------------------------------------------------
// The receivers

C_TEBloodStream g_TEBloodStream;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBloodStream, "CTEBloodStream", g_TEBloodStream, &s_BloodStreamTable)
C_TELargeFunnel g_TELargeFunnel;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TELargeFunnel, "CTELargeFunnel", g_TELargeFunnel, &s_LargeFunnelTable)
C_TEShowLine g_TEShowLine;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEShowLine, "CTEShowLine", g_TEShowLine, &s_ShowLineTable)
C_TESparks g_TESparks;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TESparks, "CTESparks", g_TESparks, &s_SparksTable)

ReceivePropTable *C_TEBloodStream::GetReceiveTable()
{
	return &s_BloodStreamTable;
}

ReceivePropTable *C_TELargeFunnel::GetReceiveTable()
{
	return &s_LargeFunnelTable;
}

ReceivePropTable *C_TEShowLine::GetReceiveTable()
{
	return &s_ShowLineTable;
}

ReceivePropTable *C_TESparks::GetReceiveTable()
{
	return &s_SparksTable;
}

void C_TEBloodStream::PostDataUpdate(int /*updateType*/)
{
	TE_PlayBloodStream(m_vecOrigin, m_vecDirection, r, g, b, a, m_nAmount);
}

void C_TELargeFunnel::PostDataUpdate(int /*updateType*/)
{
	TE_PlayLargeFunnel(m_vecOrigin, m_nReversed != 0);
}

void C_TEShowLine::PostDataUpdate(int /*updateType*/)
{
	// The line walks the receiver's own origin to its end.
	TE_PlayShowLine(m_vecOrigin, m_vecEnd);
}

void C_TESparks::PostDataUpdate(int /*updateType*/)
{
	TE_PlaySparks(m_vecOrigin, m_nMagnitude, m_nTrailLength, &m_vecDir);
}

// ---------------------------------------------------------------------------
// The temp-entity system's operations

void C_TempEntsSystem::BloodStream(IRecipientFilter &filter, float /*delay*/, const Vector *origin,
	const Vector *direction, int r, int g, int b, int a, int amount)
{
	// A null origin or direction ends the call here, because the play function takes references.
	if (SuppressTempEntity(filter) || !origin || !direction)
		return;
	TE_PlayBloodStream(*origin, *direction, r, g, b, a, amount);
}

void C_TempEntsSystem::LargeFunnel(IRecipientFilter &filter, float /*delay*/, const Vector *position, int modelIndex,
	int reversed)
{
	if (SuppressTempEntity(filter) || !position)
		return;
	// Fills the global receiver, so its earlier field values are overwritten; the model index is
	// stored, but TE_PlayLargeFunnel does not take it.
	g_TELargeFunnel.m_vecOrigin = *position;
	g_TELargeFunnel.m_nModelIndex = modelIndex;
	g_TELargeFunnel.m_nReversed = reversed;
	g_TELargeFunnel.PostDataUpdate(0);
}

void C_TempEntsSystem::ShowLine(IRecipientFilter &filter, float /*delay*/, const Vector *start, const Vector *end)
{
	if (SuppressTempEntity(filter) || !start || !end)
		return;
	// The origin must be set at every call, because playing the line moves m_vecOrigin.
	g_TEShowLine.m_vecOrigin = *start;
	g_TEShowLine.m_vecEnd = *end;
	g_TEShowLine.PostDataUpdate(0);
}

void C_TempEntsSystem::Sparks(IRecipientFilter &filter, float /*delay*/, const Vector *position, int magnitude,
	int trailLength, const Vector *direction)
{
	// Only the position is required: a null direction is passed on, and TE_PlaySparks allows for
	// it when it writes the record.
	if (SuppressTempEntity(filter) || !position)
		return;
	TE_PlaySparks(*position, magnitude, trailLength, direction);
}

namespace
{
// The replay of the tool record "TE_BloodStream".
CTempEntityReplayRegistration s_BloodStreamRegistration(15, ReplayBloodStream);
} // namespace
