#include "client/effects/grenadehopwire.h"

#include <cmath>
#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/particlemgr.h"
#include "client/view/viewrender.h"
#include "client/world/refracttexture.h"
#include "client/world/strider.h"
#include "engine/contents.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialvar.h"
#include "game/clientclass.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"
#include "tier1/mathlib.h"

namespace
{
ReceiveProp s_HopwireProps[1];
ReceivePropTable s_HopwireTable;

struct HopwireTables
{
	HopwireTables()
	{
		MakeReceivePropTable(s_HopwireProps[0], "baseclass", 0, 0, C_BaseGrenade::GetReceiveTable());
		s_HopwireTable.Setup(s_HopwireProps, 1, "DT_GrenadeHopwire");
	}
} s_HopwireTables;

CClientClassRecord s_HopwireClass("CGrenadeHopwire", CreateNetworkedEntityOf<C_GrenadeHopwire>, nullptr,
	&s_HopwireTable);

constexpr int kDustRingPoints = 8;

unsigned char WholeByte(float value)
{
	return static_cast<unsigned char>(std::fmin(std::fmax(value, 0.0f), 255.0f));
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_GrenadeHopwire, s_HopwireClass, s_HopwireTable)

// ---------------------------------------------------------------------------
// The vortex.

C_HopwireExplosion::~C_HopwireExplosion()
{
	m_pSpeckAttractor.Clear();
	m_pCoreEmitter.Clear();
}

void C_HopwireExplosion::Update()
{
	if (C_BaseEntity *owner = m_hFollowed.Get())
		SetEffectOrigin(owner->GetDrawOrigin());
	BaseClass::Update();
}

void C_HopwireExplosion::GetDrawBounds(Vector &mins, Vector &maxs)
{
	const float size = m_blendCoreSize.ValueAt(Now());
	mins.Init(-size, -size, -size);
	maxs.Init(size, size, size);
}

void C_HopwireExplosion::BeginVortex()
{
	m_blendCoreSize.Start(300.0f, 500.0f, 2.0f, TimedRamp::CURVE_SMOOTHSTEP);
	m_blendRefraction.Start(0.0f, 0.1f, 1.5f, TimedRamp::CURVE_SMOOTHSTEP);
	m_tVortexTimer.m_flInterval = kEventInterval;
	m_tVortexTimer.m_flTimeToNext = 0.0f;
}

void C_HopwireExplosion::FadeVortex()
{
	m_blendRefraction.RampFromCurrent(0.0f, 1.0f, TimedRamp::CURVE_SMOOTHSTEP);
}

void C_HopwireExplosion::FollowEntity(C_BaseEntity *entity)
{
	m_hFollowed = entity;
}

void C_HopwireExplosion::SpriteSize(float coreSize, float time, float &width, float &height)
{
	const float s = std::sin(time);
	width = coreSize + 32.0f * s * s;
	height = coreSize + 32.0f * s * std::sin(10.0f * time);
}

bool C_HopwireExplosion::EnsureEmitters()
{
	if (!m_pCoreEmitter)
		m_pCoreEmitter = CSimpleEmitter::Create("hopwirecore");
	if (!m_pCoreEmitter)
		return false;
	if (!m_pSpeckAttractor)
		m_pSpeckAttractor = CParticleAttractor::Create(GetDrawOrigin(), "hopwireattractor");
	return m_pSpeckAttractor.Get() != nullptr;
}

bool C_HopwireExplosion::SpawnEvent()
{
	const Vector origin = GetDrawOrigin();

	// A debris speck drawn to the centre.
	CParticleAttractor *attractor = m_pSpeckAttractor.Get();
	attractor->SetAttractorPosition(origin);
	const Vector speckAt = origin + Vector(ParticleRandomFloat(-256.0f, 256.0f), ParticleRandomFloat(-256.0f, 256.0f),
								  ParticleRandomFloat(-256.0f, 256.0f));
	auto *speck = static_cast<SimpleEmitterParticle *>(attractor->AddParticleAt(sizeof(SimpleEmitterParticle),
		attractor->FindMaterial("effects/fleck_cement1"), speckAt));
	if (!speck)
		return false;
	speck->m_vecVelocity.Init(0, 0, 8);
	speck->m_flDieTime = 0.5f;
	speck->m_flLifetime = 0.0f;
	speck->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
	speck->m_flRollDelta = 1.0f;
	const unsigned char grey = WholeByte(ParticleRandomFloat(128.0f, 200.0f));
	speck->m_uchColor[0] = speck->m_uchColor[1] = speck->m_uchColor[2] = grey;
	speck->m_uchStartAlpha = speck->m_uchEndAlpha = grey;
	speck->m_uchStartSize = static_cast<unsigned char>(ParticleRandomInt(1, 4));
	speck->m_uchEndSize = 0;
	speck->m_iFlags = 0;

	// The glow at the centre.
	CSimpleEmitter *core = m_pCoreEmitter.Get();
	core->SetSortPosition(origin);
	auto *glow = static_cast<SimpleEmitterParticle *>(
		core->AddParticleAt(sizeof(SimpleEmitterParticle), core->FindMaterial("effects/strider_muzzle"), origin));
	if (!glow)
		return false;
	glow->m_vecVelocity.Init(0, 0, 0);
	glow->m_flDieTime = 0.2f;
	glow->m_flLifetime = 0.0f;
	glow->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
	glow->m_flRollDelta = 4.0f;
	const unsigned char glowGrey = static_cast<unsigned char>(ParticleRandomInt(32, 200));
	glow->m_uchColor[0] = glow->m_uchColor[1] = glow->m_uchColor[2] = glowGrey;
	glow->m_uchStartAlpha = 0;
	glow->m_uchEndAlpha = glowGrey;
	glow->m_uchStartSize = 255;
	glow->m_uchEndSize = 0;
	glow->m_iFlags = 0;
	core->SetRenderMargin(0.0f);

	// Now and then a ring of dust sucked in across the ground.
	if (ParticleRandomInt(0, 5) != 1)
		return true;
	const float baseAngle = ParticleRandomFloat(0.0f, 359.0f);
	CTraceResult trace;
	for (int k = 0; k < kDustRingPoints; ++k)
	{
		const float a = (static_cast<float>(k) * 45.0f + baseAngle) * static_cast<float>(M_PI) / 180.0f;
		Vector direction(std::sin(a), std::cos(a), 0.0f);
		VectorNormalize(direction);
		UTIL_TraceLineIgnore(origin, origin - Vector(0, 0, 1024.0f), MASK_SOLID_BRUSHONLY, nullptr, 0, &trace);
		const Vector position = trace.m_vecEnd +
			Vector(ParticleRandomFloat(-4.0f, 4.0f), ParticleRandomFloat(-4.0f, 4.0f), ParticleRandomFloat(-4.0f, 4.0f)) +
			direction * 512.0f;
		const char *material = ParticleRandomInt(0, 1) ? "particle/particle_noisesphere" : "particle/particle_smokegrenade";
		auto *dust = static_cast<SimpleEmitterParticle *>(
			core->AddParticleAt(sizeof(SimpleEmitterParticle), core->FindMaterial(material), position));
		if (!dust)
			continue;
		dust->m_flLifetime = 0.0f;
		dust->m_flDieTime = ParticleRandomFloat(0.25f, 0.5f);
		dust->m_vecVelocity = direction * -ParticleRandomFloat(1000.0f, 1500.0f);
		dust->m_vecVelocity.z += 128.0f;
		dust->m_uchColor[0] = 89;
		dust->m_uchColor[1] = 76;
		dust->m_uchColor[2] = 63;
		dust->m_uchStartSize = static_cast<unsigned char>(ParticleRandomInt(32, 128));
		dust->m_uchEndSize = 200;
		dust->m_uchStartAlpha = WholeByte(ParticleRandomFloat(16.0f, 64.0f));
		dust->m_uchEndAlpha = 0;
		dust->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
		dust->m_flRollDelta = ParticleRandomFloat(-16.0f, 16.0f);
		dust->m_iFlags = 0;
	}
	return true;
}

bool C_HopwireExplosion::SpawnParticles(float frameTime)
{
	float remaining = frameTime;
	// A timer never started (or one whose interval is not a positive
	// number) fires nothing.
	if (!(m_tVortexTimer.m_flInterval > 0.0f))
		return true;
	bool ok = true;
	while (remaining >= m_tVortexTimer.m_flTimeToNext)
	{
		remaining -= m_tVortexTimer.m_flTimeToNext;
		m_tVortexTimer.m_flTimeToNext = m_tVortexTimer.m_flInterval;
		if (!EnsureEmitters() || !SpawnEvent())
		{
			ok = false;
			break;
		}
	}
	m_tVortexTimer.m_flTimeToNext -= ok ? remaining : 0.0f;
	return ok;
}

int C_HopwireExplosion::DrawModelNow(int)
{
	SpawnParticles(gpGlobals ? gpGlobals->m_flFrameTime : 0.0f);

	IMaterialSystem *materials = g_pActiveMaterialSystem;
	if (!materials)
		return 1;
	materials->Flush();
	if (TheViewRender && TheViewRender->GetCurrentRenderView())
		CopyViewToRefractTexture();
	const float now = Now();
	if (IMaterial *pinch = materials->FindMaterial("effects/strider_pinch_dudv", "ClientEffect textures", true, nullptr))
	{
		bool found = false;
		if (IMaterialVar *var = pinch->FindVar("$refractamount", &found, false); var && found)
			var->SetFloatValue(m_blendRefraction.ValueAt(now));
		materials->Bind(pinch, this);
	}
	float width, height;
	SpriteSize(m_blendCoreSize.ValueAt(now), now, width, height);
	const unsigned char white[4] = {255, 255, 255, 255};
	DrawSpriteQuad(GetDrawOrigin() + ActiveViewForward() * 128.0f, width, height, white);
	return 1;
}

// ---------------------------------------------------------------------------
// The grenade.

void C_GrenadeHopwire::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	m_ExplosionEffect.Update();
}

void C_GrenadeHopwire::ReceiveEntityMessage(int classID, CBitReader &message)
{
	if (!GetNetworkClass() || classID != GetNetworkClass()->m_ClassID)
	{
		BaseClass::ReceiveEntityMessage(classID, message);
		return;
	}
	switch (message.ReadByte())
	{
	case 0:
		m_ExplosionEffect.Activate();
		m_ExplosionEffect.FollowEntity(this);
		m_ExplosionEffect.BeginVortex();
		break;
	case 1:
		m_ExplosionEffect.FadeVortex();
		break;
	default:
		break;
	}
}

int C_GrenadeHopwire::DrawModelNow(int flags)
{
	if (m_ExplosionEffect.IsEffectActive())
		return 1;
	return BaseClass::DrawModelNow(flags);
}
