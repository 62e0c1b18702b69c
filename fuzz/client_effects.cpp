// The client's particle effects under random input. The input is a series of
// operations (one byte picks the operation, the bytes after it its
// arguments): emitters of every kind made and released, particles added with
// hostile fields (NaN, huge and negative positions, speeds, times and
// sizes), steps with hostile frame times, draws through hostile view
// matrices, the console values the particles read, the singletons, the
// collision probes in a small world, sorting with hostile keys, and the
// manager's detach and shut-down. The named effects (sprays, explosions,
// splashes, ripples, impacts, tracers, sparks and shells) play hostile
// effect records, with and without the local player as the record's entity;
// impact records are read and their surface effects played on hostile
// traces; the effect list's quads and lines are drawn and cleared. Nothing
// may crash, hang or overrun; the live count never passes the limit and
// always equals the particles the effects hold; the effect list never holds
// more than its 256 entries; at the end, with everything detached, no
// particle is left.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectslist.h"
#include "client/effects/emitterkinds.h"
#include "client/effects/impacteffects.h"
#include "client/effects/litsmokeemitter.h"
#include "client/effects/particlecollision.h"
#include "client/effects/particlesingletons.h"
#include "client/effects/simple3demitter.h"
#include "client/effects/timedramp.h"
#include "client/player/baseplayer.h"
#include "engine/edict.h"
#include "engine/ienginetrace.h"
#include "tier1/appsystems.h"
#include "particletest.h"
#include "spewcapture.h"
#include "tier1/convar.h"
#include "tracedworld.h"

// Each input builds one fixture over the process-wide particle manager, decodes its bytes into at
// most 256 operations and tears the fixture down again. A single reader is passed through every
// operation, so what one consumes decides how the following bytes are read. Emitters, singletons,
// console values and the local player persist between operations, and it is their order that
// produces the interesting states. The counts are tested after each operation, and once more when
// the fixture's destructor has run.
extern ConVar r_drawparticles;
extern ConVar particle_simulateoverflow;
extern ConVar cl_particleeffect_aabb_buffer;
extern ConVar cl_particles_show_bbox;

namespace
{
// Hands out the input one byte at a time and never reads past its end. An exhausted reader yields
// zeros, so an operation that starts near the end still completes with defined arguments.
class CReader
{
public:
	CReader(const uint8_t *data, size_t size) : m_pData(data), m_nSize(size) {}
	bool More() const { return m_nPos < m_nSize; }
	// Zero is an ordinary argument too, so callers cannot tell it from the end of the input; only
	// More() does that.
	uint8_t Byte() { return m_nPos < m_nSize ? m_pData[m_nPos++] : 0; }
	// Mostly small values, now and then a hostile one.
	float Value(float scale)
	{
		// One byte gives one float. Kinds 0 to 249 map to -125 to 124 times the scale: with scale
		// 4, byte 130 gives 20 and byte 0 gives -500. The six kinds from 250 up ignore the scale.
		switch (const uint8_t kind = Byte())
		{
		case 250: return -1.0e30f;
		case 251: return 1.0e30f;
		case 252: return std::numeric_limits<float>::quiet_NaN();
		case 253: return std::numeric_limits<float>::infinity();
		case 254: return -1.0f;
		case 255: return 1.0e9f;
		default: return (static_cast<float>(kind) - 125.0f) * scale;
		}
	}
	Vector Point(float scale) { return Vector(Value(scale), Value(scale), Value(scale)); }

private:
	const uint8_t *m_pData;
	size_t m_nSize;
	size_t m_nPos = 0;
};

// The named effects the records go through.
const char *const kNamedEffects[] = {"Explosion", "WaterSurfaceExplosion", "HelicopterMegaBomb", "GlassImpact",
	"watersplash", "gunshotsplash", "waterripple", "bloodspray", "BloodImpact", "RagdollImpact", "Tracer",
	"TracerSound", "VaziduvSparks", "ShellEject", "RifleShellEject", "ShotgunShellEject"};

// A 32-bit value: mostly small, now and then an extreme.
int32_t Integer(uint8_t kind, uint8_t low)
{
	// Three of the eight residues pick an extreme and ignore low; the other five give -16 to 239,
	// so small negative indices turn up as well as plausible ones.
	switch (kind % 8)
	{
	case 0: return std::numeric_limits<int32_t>::min();
	case 1: return std::numeric_limits<int32_t>::max();
	case 2: return -1;
	default: return static_cast<int32_t>(low) - 16;
	}
}

// The hostile texts a console value may be given.
const char *const kConsoleTexts[] = {"0", "1", "-1", "nan", "1e9", "2", "0.5", "-1e30"};

// Owns everything an input touches and puts the replaced global pointers back on destruction. The
// operations are methods that take their arguments from the shared reader and tolerate whatever
// state earlier ones left.
struct EffectsFuzzer
{
	// Declared first so that it is destroyed last: the references, the effect list and the world
	// below all go before it.
	CParticleTestScope m_Scope;
	CTracedWorld m_World{"box -512 -512 -64 512 512 0\nbox 256 -512 0 320 512 256\n"};
	CEngineGlobals m_Globals{};
	// Taken by the member initialiser, which runs before the constructor body points gpGlobals at
	// m_Globals.
	CEngineGlobals *m_pSavedGlobals = gpGlobals;
	CScopedEffectsList m_EffectList;
	IMaterialSystem *m_pSavedMaterials = g_pActiveMaterialSystem;
	// A plain pointer, because the entity is given back through ReleaseObject in the destructor
	// and not deleted.
	C_BasePlayer *m_pLocalPlayer = nullptr;
	std::vector<EffectRefPtr<CSimpleEmitter>> m_Emitters;
	std::vector<EffectRefPtr<CLitSmokeEmitter>> m_Smoke;
	EffectRefPtr<CSimple3DEmitter> m_Shards;
	TimedRamp m_Ramp{};

	EffectsFuzzer()
	{
		gpGlobals = &m_Globals;
		m_Globals.m_flCurTime = 1.0f;
		m_Globals.m_flFrameTime = 0.016f;
		// A running client's tick (the entities' interpolation divides by it).
		m_Globals.m_flIntervalPerTick = 0.015f;
		m_Globals.m_nMaxClients = 2;
		m_Scope.m_Materials.m_Mesh.m_bKeepDrawn = false;
		m_Scope.m_Materials.Add("effects/spark", 64, 32);
		m_Scope.m_Materials.Add("particle/smoke", 0, 0);
		m_Scope.m_Materials.Add("effects/splashwake1", 16, 16);
		g_pActiveMaterialSystem = &m_Scope.m_Materials;
		m_pLocalPlayer = new C_BasePlayer;
		m_pLocalPlayer->InitNetworkedEntity(1, 1);
	}
	~EffectsFuzzer()
	{
		// A named effect may have left the player registered as the local one, so the registration
		// is cleared before the object goes.
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		m_pLocalPlayer->ReleaseObject();
		m_EffectList.m_List.ClearEffects();
		g_pActiveMaterialSystem = m_pSavedMaterials;
		ReleaseParticleSingletons();
		m_Emitters.clear();
		m_Smoke.clear();
		m_Shards.Clear();
		// Restored last, so the releases above still run with the fixture's own clock.
		gpGlobals = m_pSavedGlobals;
	}

	// Returns null when there is no emitter or the chosen entry is empty, so callers must test it.
	// The byte is taken modulo the count, so 7 among 3 emitters picks entry 1. With an empty list
	// no byte is consumed.
	CSimpleEmitter *Pick(CReader &in)
	{
		if (m_Emitters.empty())
			return nullptr;
		return m_Emitters[in.Byte() % m_Emitters.size()].Get();
	}

	// Overwrites the fields after the particle is made, so values no emitter would choose reach
	// the simulation. Lifetime spans -1.25 to 1.24 and die time -6.25 to 6.2 in the ordinary
	// range, so negative ages and particles already past their end both occur. Only the first
	// colour channel is written.
	void FillParticle(CReader &in, SimpleEmitterParticle *p)
	{
		p->m_vecVelocity = in.Point(8.0f);
		p->m_flRoll = in.Value(0.1f);
		p->m_flRollDelta = in.Value(0.1f);
		p->m_flDieTime = in.Value(0.05f);
		p->m_flLifetime = in.Value(0.01f);
		p->m_uchColor[0] = in.Byte();
		p->m_uchStartAlpha = in.Byte();
		p->m_uchEndAlpha = in.Byte();
		p->m_uchStartSize = in.Byte();
		p->m_uchEndSize = in.Byte();
		p->m_iFlags = in.Byte();
	}

	void MakeEmitter(CReader &in)
	{
		// Limits the emitters an input can hold, which bounds the cost of each draw. A full list
		// returns before the kind byte is read.
		if (m_Emitters.size() >= 24)
			return;
		const uint8_t kind = in.Byte() % 6;
		switch (kind)
		{
		case 0: m_Emitters.push_back(CSimpleEmitter::Create("fuzz")); break;
		case 1: m_Emitters.push_back(CEmberEffect::Create("fuzz ember")); break;
		case 2: m_Emitters.push_back(CFireSmokeEffect::Create("fuzz smoke")); break;
		case 3: m_Emitters.push_back(CFireParticle::Create("fuzz fire")); break;
		case 4: m_Emitters.push_back(CParticleAttractor::Create(in.Point(4.0f), "fuzz attractor")); break;
		default:
			// The handle is built from two raw bytes, so it may name no entity at all.
			m_Emitters.push_back(CLocalSpaceEmitter::Create("fuzz local", CBaseHandle(in.Byte(), in.Byte()),
				in.Byte(), in.Byte()));
			break;
		}
		if (m_Emitters.back())
			m_Emitters.back()->SetSortPosition(in.Point(4.0f));
	}

	void AddParticles(CReader &in)
	{
		CSimpleEmitter *emitter = Pick(in);
		if (!emitter)
			return;
		// Up to 255 particles per operation, even if the input ends meanwhile: the rest are then
		// filled from zeros and placed at -500 on each axis.
		const int count = in.Byte();
		ParticleMaterialHandle material = in.Byte() & 1 ? ParticleMgr()->FindMaterial("effects/spark") : nullptr;
		for (int i = 0; i < count; ++i)
		{
			SimpleEmitterParticle *p = emitter->AddDefaultParticle(material, in.Point(4.0f), 1.0f, in.Byte());
			// The emitter gave no particle, so there is nothing to fill and the remaining count is
			// dropped.
			if (!p)
				break;
			FillParticle(in, p);
		}
	}

	void Draw(CReader &in)
	{
		// A nonzero byte keeps the identity entry (indices 0, 5, 10 and 15 are the diagonal), and
		// a zero byte replaces it with a value read next. Most random matrices therefore stay near
		// identity with a few hostile entries, while an exhausted input makes every entry -1.25.
		for (int i = 0; i < 16; ++i)
			m_Scope.m_Materials.m_View[i] = in.Byte() == 0 ? in.Value(0.01f) : (i % 5 == 0 ? 1.0f : 0.0f);
		ParticleMgr()->NextFrameCode();
		for (auto &emitter : m_Emitters)
		{
			if (emitter)
				emitter->GetBinding().DrawModel(1);
		}
		for (auto &smoke : m_Smoke)
			smoke->GetBinding().DrawModel(1);
		if (m_Shards)
			m_Shards->GetBinding().DrawModel(1);
		DrawSingletonEffects(in.Byte() & 1);
		ParticleMgr()->DrawViewModelPassEffects();
		ParticleMgr()->AfterViewsRendered();
	}

	void Smoke(CReader &in)
	{
		// The oldest emitter gives way to the new one, so at most four are held.
		if (m_Smoke.size() >= 4)
			m_Smoke.erase(m_Smoke.begin());
		CLitSmokeEmitter *smoke = new CLitSmokeEmitter("fuzz lit smoke");
		// The list takes its reference before the emitter is started or filled; the raw pointer
		// below relies on that reference.
		m_Smoke.push_back(smoke);
		// The second name is not among the materials the constructor registers, so starting with
		// an unregistered material is covered as well.
		smoke->Start(in.Byte() & 1 ? "particle/smoke" : "particle/missing", in.Point(4.0f));
		ParticleLightInfo light;
		light.m_vPos = in.Point(4.0f);
		light.m_vColor = in.Point(0.01f);
		light.m_flIntensity = in.Value(1.0f);
		smoke->SetPointLight(light);
		smoke->SetDirectionalLight(light);
		const int count = in.Byte() % 32;
		for (int i = 0; i < count; ++i)
		{
			// The cast holds because the size requested is that of the type cast to. The fields
			// are then filled by hand, since this call takes only a size, a material and a
			// position.
			auto *p = static_cast<LitSmokeParticle *>(
				smoke->AddParticleAt(sizeof(LitSmokeParticle), smoke->GetMaterial(), in.Point(4.0f)));
			if (!p)
				break;
			p->m_vecVelocity = in.Point(4.0f);
			p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = in.Byte();
			p->m_uchAlpha = in.Byte();
			p->m_flLifetime = in.Value(0.01f);
			p->m_flDieTime = in.Value(0.05f);
			p->m_uchStartSize = in.Byte();
			p->m_uchEndSize = in.Byte();
		}
	}

	void Shards(CReader &in)
	{
		// Made once and kept until a level change or the end. A later call therefore sets up the
		// collision again while shards from earlier calls may still be flying.
		if (!m_Shards)
			m_Shards = CSimple3DEmitter::Create("fuzz shards");
		if (!m_Shards)
			return;
		const Vector origin = in.Point(2.0f);
		const Vector direction = in.Point(0.01f);
		// An even byte passes no direction; otherwise the vector has arbitrary length and is not
		// normalised.
		m_Shards->m_ParticleCollision.Setup(origin, in.Byte() & 1 ? &direction : nullptr, 0, in.Value(4.0f),
			in.Value(4.0f), in.Value(8.0f), in.Value(0.01f));
		const int count = in.Byte() % 32;
		for (int i = 0; i < count; ++i)
		{
			auto *p = static_cast<Simple3DParticle *>(
				m_Shards->AddParticleAt(sizeof(Simple3DParticle), nullptr, in.Point(2.0f)));
			if (!p)
				break;
			p->m_vecVelocity = in.Point(8.0f);
			p->m_flPitch = in.Value(3.0f);
			p->m_flYaw = in.Value(3.0f);
			p->m_flRoll = in.Value(3.0f);
			p->m_flAngSpeed = in.Value(3.0f);
			p->m_flTimeLeft = in.Value(0.05f);
			p->m_uchSize = in.Byte();
		}
	}

	void Sort(CReader &in)
	{
		CSimpleEmitter *emitter = Pick(in);
		// Sorting needs an existing batch, as the first one is taken below.
		if (!emitter || emitter->GetBinding().GetBatches().Count() == 0)
			return;
		float keys[kMaxParticles];
		// At most 255 * 8 = 2040 keys, so kMaxParticles must not drop below that or the array
		// overflows. The count comes from the input and not from the batch, so the two may
		// disagree.
		const int count = in.Byte() * 8;
		for (int i = 0; i < count; ++i)
			keys[i] = in.Value(10.0f);
		ParticleSortBuckets(emitter->GetBinding().GetBatches()[emitter->GetBinding().GetBatches().Head()], keys,
			count, in.Value(10.0f), in.Value(10.0f));
	}

	void Console(CReader &in)
	{
		// The modulo below must match the number of entries here. A value set here stays for the
		// rest of the input.
		ConVar *vars[] = {&r_drawparticles, &particle_simulateoverflow, &cl_particleeffect_aabb_buffer,
			&cl_particles_show_bbox};
		ConVar *var = vars[in.Byte() % 4];
		var->SetStringValue(kConsoleTexts[in.Byte() % (sizeof(kConsoleTexts) / sizeof(kConsoleTexts[0]))]);
	}

	void Ramp(CReader &in)
	{
		m_Ramp.SetAll(in.Value(1.0f), in.Value(1.0f), in.Value(1.0f), in.Value(1.0f), in.Byte() % 3);
		m_Ramp.RampFromCurrent(in.Value(1.0f), in.Value(0.1f), in.Byte() % 3);
		// The volatile store keeps the evaluation from being optimised away, since nothing else
		// uses the result.
		volatile float value = m_Ramp.ValueAt(in.Value(1.0f));
		(void)value;
	}

	CEffectParams Record(CReader &in)
	{
		CEffectParams data;
		data.m_vOrigin = in.Point(4.0f);
		data.m_vStart = in.Point(4.0f);
		data.m_vNormal = in.Point(0.01f);
		data.m_vAngles.Init(in.Value(3.0f), in.Value(3.0f), in.Value(3.0f));
		data.m_fFlags = Integer(in.Byte(), in.Byte());
		// Three cases: no entity, the fixture's player, or an arbitrary handle that may be stale
		// or out of range.
		switch (in.Byte() % 3)
		{
		case 0: data.m_hEntity = -1; break;
		case 1: data.m_hEntity = static_cast<int32>(m_pLocalPlayer->GetRefEHandle().ToInt()); break;
		default: data.m_hEntity = Integer(in.Byte(), in.Byte()); break;
		}
		data.m_flScale = in.Value(1.0f);
		data.m_flMagnitude = in.Value(1.0f);
		data.m_flRadius = in.Value(1.0f);
		data.m_nAttachmentIndex = Integer(in.Byte(), in.Byte());
		// The cast keeps the low 16 bits, so the smallest integer becomes 0 and the largest
		// becomes -1.
		data.m_nSurfaceProp = static_cast<int16>(Integer(in.Byte(), in.Byte()));
		data.m_nMaterial = Integer(in.Byte(), in.Byte());
		data.m_nDamageType = Integer(in.Byte(), in.Byte());
		data.m_nHitBox = Integer(in.Byte(), in.Byte());
		data.m_nColor = in.Byte();
		return data;
	}

	void NamedEffect(CReader &in)
	{
		const char *name = kNamedEffects[in.Byte() % (sizeof(kNamedEffects) / sizeof(kNamedEffects[0]))];
		// The choice outlasts this call: later operations see the same local player, or none,
		// until the next named effect.
		C_BaseEntity::SetLocalPlayerEntity(in.Byte() & 1 ? m_pLocalPlayer : nullptr);
		DispatchEffect(name, Record(in));
	}

	void Impact(CReader &in)
	{
		const CEffectParams data = Record(in);
		Vector origin, start, shotDirection;
		short surfaceProp = 0;
		int material = 0, damageType = 0, hitbox = 0;
		ReadImpactRecord(data, origin, start, shotDirection, surfaceProp, material, damageType, hitbox);
		// Put together by hand and not traced through the world, so its end, plane and fraction
		// need not agree with each other or with the record.
		CTraceResult trace{};
		trace.m_vecStart = start;
		trace.m_vecEnd = in.Point(4.0f);
		trace.m_Plane.normal = in.Point(0.01f);
		trace.m_flFraction = in.Value(0.01f);
		trace.m_Surface.m_nFlags = static_cast<uint16>(in.Byte() << 8 | in.Byte());
		trace.m_Surface.m_nSurfaceProps = surfaceProp;
		// The material, damage type and hit box read from the record are not passed on; the
		// arguments here are drawn afresh.
		PlayImpactSurfaceEffect(origin, trace, shotDirection, in.Byte(), Integer(in.Byte(), in.Byte()), in.Byte());
	}

	// The live count is always the particles the effects hold.
	void Check()
	{
		int held = 0;
		for (unsigned short i = ParticleMgr()->GetEffects().Head(); i != ParticleMgr()->GetEffects().InvalidIndex();
			 i = ParticleMgr()->GetEffects().Next(i))
			held += ParticleMgr()->GetEffects()[i]->GetParticleCount();
		// Aborts when the live count passes the limit or falls below the sum held by the listed
		// effects. A live count above that sum passes.
		if (ParticleMgr()->GetLiveParticleCount() > kMaxParticles || ParticleMgr()->GetLiveParticleCount() < held)
			abort();
		if (m_EffectList.m_List.Count() > CEffectsList::MAX_EFFECTS)
			abort();
	}

	void Run(CReader &in)
	{
		// The step limit bounds the run time of long inputs; bytes left after it are ignored.
		for (int steps = 0; in.More() && steps < 256; ++steps)
		{
			// The modulo must equal the number of cases, counting the default as 16: byte 33 gives
			// 16, a level change.
			switch (in.Byte() % 17)
			{
			case 0: MakeEmitter(in); break;
			case 1: AddParticles(in); break;
			case 2:
				// The test also guards the modulo, which would divide by zero on an empty list.
				if (!m_Emitters.empty())
					m_Emitters.erase(m_Emitters.begin() + in.Byte() % m_Emitters.size());
				break;
			case 3:
				// The clock advances by a fixed step while the frame time is hostile, so a NaN
				// frame time does not spoil the clock for the rest of the input.
				m_Globals.m_flCurTime += 0.016f;
				m_Globals.m_flFrameTime = in.Value(0.001f);
				ParticleMgr()->Update(m_Globals.m_flFrameTime);
				break;
			case 4: Draw(in); break;
			case 5: Smoke(in); break;
			case 6: Shards(in); break;
			case 7: Sort(in); break;
			case 8: Console(in); break;
			case 9:
				// Nothing pairs the two calls, so creating twice and releasing what was never
				// created are both exercised.
				if (in.Byte() & 1)
					CreateParticleSingletons();
				else
					ReleaseParticleSingletons();
				break;
			case 10:
			{
				// Zeroed first, because FillParticle leaves some fields, such as the other colour
				// channels, untouched.
				SimpleEmitterParticle templ{};
				FillParticle(in, &templ);
				templ.m_Pos = in.Point(4.0f);
				const uint8_t kind = in.Byte();
				const uint8_t sky = in.Byte();
				switch (kind % 4)
				{
				case 0: SingletonAddSimple(templ, nullptr, sky); break;
				case 1: SingletonAddEmber(templ, nullptr, sky); break;
				case 2: SingletonAddFireSmoke(templ, nullptr, sky); break;
				default: SingletonAddFire(templ, nullptr, sky); break;
				}
				break;
			}
			case 11: Ramp(in); break;
			case 12:
				if (CSimpleEmitter *emitter = Pick(in))
				{
					// These settings stay with the emitter and shape the later update and draw
					// steps.
					emitter->GetBinding().SetDrawInViewModelPass(in.Byte() & 1);
					emitter->SetSimulating(in.Byte() & 1);
					emitter->GetBinding().SetRenderMargin(in.Value(1.0f));
				}
				break;
			case 13: NamedEffect(in); break;
			case 14: Impact(in); break;
			case 15: m_EffectList.m_List.DrawEffects(in.Value(0.001f)); break;
			default:
				// Level change as the client makes it: the singletons and the
				// holders let go first, then every effect is detached.
				ReleaseParticleSingletons();
				m_Emitters.clear();
				m_Smoke.clear();
				m_Shards.Clear();
				ParticleMgr()->DetachAllEffects();
				m_EffectList.m_List.ClearEffects();
				break;
			}
			Check();
		}
	}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SpewOutputFunc(QuietSpew);
	// Copied into strings, because the text GetString points to may change once Console sets a new
	// value.
	const std::string saved[4] = {r_drawparticles.GetString(), particle_simulateoverflow.GetString(),
		cl_particleeffect_aabb_buffer.GetString(), cl_particles_show_bbox.GetString()};
	{
		// The inner block ends the fixture's life before the console values are restored and the
		// final count is taken.
		EffectsFuzzer fuzzer;
		CReader in(data, size);
		fuzzer.Run(in);
	}
	// Put back so that no input depends on the one before it and a failure can be reproduced from
	// its own bytes.
	r_drawparticles.SetStringValue(saved[0].c_str());
	particle_simulateoverflow.SetStringValue(saved[1].c_str());
	cl_particleeffect_aabb_buffer.SetStringValue(saved[2].c_str());
	cl_particles_show_bbox.SetStringValue(saved[3].c_str());
	// Everything was detached when the scope ended: no particle is left.
	if (ParticleMgr()->GetLiveParticleCount() != 0)
		abort();
	return 0;
}
