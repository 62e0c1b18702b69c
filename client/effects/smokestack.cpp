/*
 * Runs a networked smoke column from its received values to the drawn sprites. A static object
 * fills the receive table at load; the update that reports the entity as created then starts the
 * effect, which attaches the binding, finds the material and sets the spawn timer. From there
 * UpdateEffect spawns particles and prepares the twist and lighting, StepParticles ages, moves and
 * frees them, and DrawParticles passes the recorded sort depths back to its cursor. m_pParticleMgr
 * stays null until the binding is attached, and m_flLifeRate ties ageing, size and alpha together.
 */
#include "client/effects/smokestack.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/particlemgr.h"
#include "engine/imodelinfo.h"
#include "game/clientclass.h"
#include "game_shared/util/gametime.h"
#include "tier1/clamptoint.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_SmokeStackProps[20];
ReceivePropTable s_SmokeStackTable;

#define STACK_OFFSET(field) static_cast<int>(offsetof(C_SmokeStack, field))

// The material's model index arrives one higher, so that "none" is 0.
void ReceiveProxyMaterialMinusOne(const ReceiveProxyData *data, void *, void *out)
{
	*static_cast<int *>(out) = data->m_Value.m_Int - 1;
}

void Vec(ReceiveProp &prop, const char *name, int offset)
{
	MakeReceivePropVector(prop, name, offset, 12, 0, ReceiveProxy_VectorToVector);
}

struct SmokeStackTables
{
	SmokeStackTables()
	{
		ReceiveProp *p = s_SmokeStackProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseParticleEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_SpreadSpeed", STACK_OFFSET(m_SpreadSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_Speed", STACK_OFFSET(m_Speed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_StartSize", STACK_OFFSET(m_StartSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_EndSize", STACK_OFFSET(m_EndSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_Rate", STACK_OFFSET(m_Rate), 4);
		MakeReceivePropFloatDefault(p[n++], "m_JetLength", STACK_OFFSET(m_JetLength), 4);
		MakeReceivePropInteger(p[n++], "m_bEmit", STACK_OFFSET(m_bEmit), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flBaseSpread", STACK_OFFSET(m_flBaseSpread), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flTwist", STACK_OFFSET(m_flTwist), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flRollSpeed", STACK_OFFSET(m_flRollSpeed), 4);
		MakeReceivePropInteger(p[n++], "m_iMaterialModel", STACK_OFFSET(m_iMaterialModel), 4, 0,
			ReceiveProxyMaterialMinusOne);
		Vec(p[n++], "m_AmbientLight.m_vPos", STACK_OFFSET(m_AmbientLight.m_vPos));
		Vec(p[n++], "m_AmbientLight.m_vColor", STACK_OFFSET(m_AmbientLight.m_vColor));
		MakeReceivePropFloatDefault(p[n++], "m_AmbientLight.m_flIntensity", STACK_OFFSET(m_AmbientLight.m_flIntensity),
			4);
		Vec(p[n++], "m_DirLight.m_vPos", STACK_OFFSET(m_DirLight.m_vPos));
		Vec(p[n++], "m_DirLight.m_vColor", STACK_OFFSET(m_DirLight.m_vColor));
		MakeReceivePropFloatDefault(p[n++], "m_DirLight.m_flIntensity", STACK_OFFSET(m_DirLight.m_flIntensity), 4);
		Vec(p[n++], "m_vWind", STACK_OFFSET(m_vWind));
		// Drops the dummy first entry: n is 20 here, so the table gets the 19 entries from
		// baseclass on. s_SmokeStackProps must have room for n entries, so a new property also
		// means a larger array.
		s_SmokeStackTable.Setup(p + 1, n - 1, "DT_SmokeStack");
	}
} s_SmokeStackTables;

CClientClassRecord s_SmokeStackClass("CSmokeStack", CreateNetworkedEntityOf<C_SmokeStack>, nullptr,
	&s_SmokeStackTable);

// -r..r from one full-range draw of vstdlib's stream.
float FullRangeSpread(float r)
{
	// The draw becomes a fraction 0..1, is stretched to 0..2r and shifted down by r: for r = 15, a
	// draw of 0 gives -15 and 32767 gives 15.
	return -r + static_cast<float>(RandomInt(0, 32767)) / 32767.0f * 2.0f * r;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_SmokeStack, s_SmokeStackClass, s_SmokeStackTable)

C_SmokeStack::C_SmokeStack()
{
	SetRenderColour(0, 0, 0, 255);
	m_AmbientLight.m_vPos.Init(0, 0, -100);
	m_AmbientLight.m_vColor.Init(40, 40, 40);
	m_AmbientLight.m_flIntensity = 8000.0f;
	m_DirLight.m_vColor.Init(255, 128, 0);
}

C_SmokeStack::~C_SmokeStack()
{
	// The manager was handed a pointer to the member m_EffectBinding, so it has to let go before
	// that member is destroyed. A stack that never attached has a null manager and nothing to
	// detach.
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(&m_EffectBinding);
}

void C_SmokeStack::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
		static_cast<IPrototypeAppEffect *>(this)->StartEffect(ParticleMgr(), nullptr);
	// Worked out again on each update because the speed or the jet length may have changed. The
	// defaults 30 and 180 give 1/6, a life of six seconds, and a new value applies to living
	// particles too.
	m_flLifeRate = m_Speed / m_JetLength;
}

void C_SmokeStack::RunClientThink()
{
	m_EffectBinding.ClearFlags(BINDING_FLAG_10);
}

bool C_SmokeStack::QueryEditInfo(void **receiveTable, void **object)
{
	*receiveTable = GetReceiveTable();
	*object = this;
	return true;
}

void C_SmokeStack::StartEffect(CParticleMgr *manager, void *)
{
	// A failed attach leaves m_pParticleMgr null, which makes UpdateEffect return at once and the
	// destructor skip the detach.
	if (!manager || !manager->AttachEffect(&m_EffectBinding, this))
		return;

	char name[512] = "unset_material";
	if (m_iMaterialModel != -1 && modelinfoclient)
	{
		if (const EngineModel *model = modelinfoclient->GetModel(m_iMaterialModel))
		{
			std::snprintf(name, sizeof(name), "%s", modelinfoclient->GetModelName(model));
			if (char *suffix = std::strstr(name, ".vmt"))
				*suffix = '\0';
		}
	}
	m_MaterialHandle = manager->FindMaterial(name);

	m_flSpawnInterval = 1.0f / m_Rate;
	m_flTimeToNextSpawn = 0.0f;
	m_pParticleMgr = manager;
	m_flLifeRate = m_Speed / m_JetLength;
	if (IMaterial *material = ParticleMaterialOf(m_MaterialHandle))
		m_Renderer.Attach(manager, material);
	RefreshLighting();

	m_EffectBinding.SetFlags(BINDING_FLAG_10);
	ScheduleClientThink(Now() + kWarmUpTime);
}

void C_SmokeStack::RefreshLighting()
{
	m_Renderer.m_vAmbientColour.Init((m_clrRender & 0xFF) / 255.0f, ((m_clrRender >> 8) & 0xFF) / 255.0f,
		((m_clrRender >> 16) & 0xFF) / 255.0f);
	m_Renderer.m_PointLight = m_AmbientLight;
	m_Renderer.m_DirectionalLight = m_DirLight;
	m_flAlpha = static_cast<float>(m_clrRender >> 24);
}

void C_SmokeStack::UpdateEffect(float frameTime)
{
	if (!m_pParticleMgr)
		return;

	const unsigned int flags = m_EffectBinding.GetFlags();
	if (m_bEmit && (flags & (BINDING_FLAG_10 | BINDING_DRAWN_LAST_FRAME)))
	{
		Vector forward, right, up;
		AnglesToVectors(GetAbsoluteAngles(), &forward, &right, &up);
		const Vector origin = GetAbsoluteOrigin();

		// An interval that is not a positive number would never let the
		// timer consume the frame: nothing is emitted.
		if (!(m_flSpawnInterval > 0.0f))
			m_flTimeToNextSpawn = INFINITY;
		// Spends the frame on spawn intervals and carries the rest over. With an interval of
		// 0.0125, a timer at 0 and a 0.03 s frame, particles come with 0.03, 0.0175 and 0.005 s
		// remaining; the timer then ends at 0.0125 - 0.005 = 0.0075 for the next frame.
		float remaining = frameTime;
		while (remaining >= m_flTimeToNextSpawn)
		{
			remaining -= m_flTimeToNextSpawn;
			m_flTimeToNextSpawn = m_flSpawnInterval;

			// A particle the binding refuses is skipped; the column goes on
			// with the next one.
			auto *particle = static_cast<SmokeStackParticle *>(
				m_EffectBinding.NewParticle(sizeof(SmokeStackParticle), m_MaterialHandle));
			if (!particle)
			{
				// With the manager full, every later particle of this frame
				// would be refused as well: their spawn times pass at once
				// (a huge rate would otherwise loop for millions of them).
				if (m_pParticleMgr->GetLiveParticleCount() >= kMaxParticles)
					remaining = std::fmod(remaining, m_flSpawnInterval);
				continue;
			}
			const float a = static_cast<float>(RandomInt(0, 32767)) / 32767.0f * 2.0f * static_cast<float>(M_PI);
			const Vector position =
				origin + forward * (std::sin(a) * m_flBaseSpread) + right * (std::cos(a) * m_flBaseSpread);
			particle->m_Pos = position;
			const float s1 = FullRangeSpread(m_SpreadSpeed);
			const float s2 = FullRangeSpread(m_SpreadSpeed);
			particle->m_Velocity = up * m_Speed + forward * s1 + right * s2;
			particle->m_vAccel = m_vWind;
			particle->m_Lifetime = 0.0f;
			particle->m_flAngle = 0.0f;
			particle->m_flRollDelta = ParticleRandomFloat(-m_flRollSpeed, m_flRollSpeed);
			// World height serves as the sort key until StepParticles writes the view depth.
			particle->m_flSortPos = position.z;
		}
		m_flTimeToNextSpawn -= remaining;
	}

	// The angle turned this frame, in radians: 90 degrees a second over 0.02 s is 1.8 degrees,
	// about 0.0314. Sine and cosine are taken once here and shared by all particles in
	// StepParticles.
	const float t = (gpGlobals ? gpGlobals->m_flFrameTime : 0.0f) * m_flTwist * static_cast<float>(M_PI) / 180.0f;
	m_bTwisting = t != 0.0f;
	if (m_bTwisting)
	{
		m_TwistRotation[0] = std::cos(t);
		m_TwistRotation[1] = std::sin(t);
		m_TwistRotation[2] = -m_TwistRotation[1];
		m_TwistRotation[3] = m_TwistRotation[0];
	}
	RefreshLighting();
}

void C_SmokeStack::StepParticles(ParticleSimulateCursor *cursor)
{
	const unsigned int flags = m_EffectBinding.GetFlags();
	// With m_bEmit off this test fails, so the particles left over keep ageing and die out even
	// when unseen.
	if (m_bEmit && !(flags & (BINDING_FLAG_10 | BINDING_DRAWN_LAST_FRAME)))
		return;

	const float dt = cursor->m_flFrameTime;
	const Vector origin = GetAbsoluteOrigin();
	const Matrix4x4 &modelView = m_pParticleMgr ? m_pParticleMgr->m_mModelView : Matrix4x4();
	for (auto *p = static_cast<SmokeStackParticle *>(cursor->GetFirst()); p;
		 p = static_cast<SmokeStackParticle *>(cursor->GetNext()))
	{
		// Stored before the particle may be freed, so that the walk need not read the link of a
		// freed record.
		cursor->m_pNextParticle = p->m_pNext;
		p->m_Lifetime += dt;
		// A life fraction that is not below 1 (or not a number) ends it.
		if (!(p->m_Lifetime * m_flLifeRate < 1.0f))
		{
			cursor->FreeParticle(p);
			continue;
		}
		if (m_bTwisting)
		{
			// Turns the offset about the vertical line through the origin. Both differences are
			// read first because each result needs the old pair; the velocity is not turned.
			const float dx = p->m_Pos.x - origin.x;
			const float dy = p->m_Pos.y - origin.y;
			p->m_Pos.x = origin.x + dx * m_TwistRotation[0] + dy * m_TwistRotation[1];
			p->m_Pos.y = origin.y + dx * m_TwistRotation[2] + dy * m_TwistRotation[3];
		}
		// The position uses the old velocity plus half the acceleration term, so the velocity must
		// be updated after it. Swapped, the wind would add 1.5 dt squared instead of 0.5.
		p->m_Pos += p->m_Velocity * dt + p->m_vAccel * (dt * dt * 0.5f);
		p->m_Velocity += p->m_vAccel * dt;
		p->m_flAngle += p->m_flRollDelta * dt;
		Vector view;
		ModelViewTransform(modelView, p->m_Pos, view);
		p->m_flSortPos = view.z;
	}
	m_bWasDrawn = (flags & BINDING_DRAWN_LAST_FRAME) != 0;
}

float C_SmokeStack::ParticleAlphaAt(float t) const
{
	// Shifting by a quarter of the table makes the sine start at its low point. At t = 0 the index
	// is -64, which the double modulo wraps to 192: w = 0. At t = 0.5 it is 64: w = 1. At t = 0.75
	// it is 128: w = 0.5, squared to 0.25, so an alpha of 255 yields about 64.
	const int index = ((ClampToInt(std::round(256.0f * t)) - 64) % 256 + 256) % 256;
	const float w = (1.0f + SineTable[index]) * 0.5f;
	return m_flAlpha * (t > 0.5f ? w * w : w);
}

void C_SmokeStack::DrawParticles(ParticleRenderCursor *cursor)
{
	const Matrix4x4 &modelView = m_pParticleMgr ? m_pParticleMgr->m_mModelView : Matrix4x4();
	for (auto *p = static_cast<SmokeStackParticle *>(cursor->GetFirst()); p;)
	{
		Vector view;
		ModelViewTransform(modelView, p->m_Pos, view);
		const float t = p->m_Lifetime * m_flLifeRate;
		if (std::isfinite(t))
			m_Renderer.DrawLitParticle(cursor->GetDrawContext(), p->m_Pos, view, ParticleAlphaAt(t),
				ParticleSizeAt(t), p->m_flAngle * static_cast<float>(M_PI) / 180.0f);
		p = static_cast<SmokeStackParticle *>(cursor->GetNext(p->m_flSortPos));
	}
}
