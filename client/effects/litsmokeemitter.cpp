/*
 * Moves, fades and lights smoke puffs on the CPU, and passes one directional light through the
 * particle manager to materials that light themselves in a pixel shader. Start resolves the
 * material and binds the lighting to the manager; BeginDraw then publishes the directional light,
 * and DrawParticles sums the light for each puff and draws its quad. The proxy reads the light
 * back from the manager when a material binds, so publishing has to come first, or the proxy picks
 * up whatever light the manager held before. Light sums are kept on a 0..1 scale until ClampColour
 * takes them to 0..255.
 */
#include "client/effects/litsmokeemitter.h"

#include <cmath>
#include <new>

#include "client/core/engineinterfaces.h"
#include "client/effects/effecthelpers.h"
#include "engine/imaterial.h"
#include "engine/imaterialproxy.h"
#include "engine/imaterialvar.h"
#include "tier1/interface.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

// Hands the manager's directional light to "$light_position" (in view space)
// and "$light_color" of pixel-shader smoke materials.
class ParticleSphereProxy : public IMaterialProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override
	{
		// The lookup result is kept only when found is set. Init still succeeds without the
		// variables, and OnBind skips the missing ones one by one.
		bool found = false;
		m_pLightPosition = material ? material->FindVar("$light_position", &found, false) : nullptr;
		if (!found)
			m_pLightPosition = nullptr;
		m_pLightColour = material ? material->FindVar("$light_color", &found, false) : nullptr;
		if (!found)
			m_pLightColour = nullptr;
		return true;
	}
	void OnBind(void *proxyData) override
	{
		// Particle materials are bound with the particle manager.
		if (!proxyData)
			return;
		auto *manager = static_cast<CParticleMgr *>(proxyData);
		ParticleLightInfo light;
		manager->GetDirectionalLight(light);
		if (m_pLightPosition)
		{
			Vector viewPosition;
			// The light is stored in world space; the manager's current model-view matrix takes it
			// to view space on each bind.
			ModelViewTransform(manager->m_mModelView, light.m_vPos, viewPosition);
			m_pLightPosition->SetVecValue(viewPosition.Base(), 3);
		}
		if (m_pLightColour)
		{
			const Vector colour = light.m_vColor * light.m_flIntensity;
			m_pLightColour->SetVecValue(colour.Base(), 3);
		}
	}
	// The proxy frees itself, so it must come from the heap, as CreateParticleSphereProxy makes
	// it.
	void Release() override { delete this; }

private:
	IMaterialVar *m_pLightPosition = nullptr;
	IMaterialVar *m_pLightColour = nullptr;
};

void *CreateParticleSphereProxy()
{
	// The cast to the interface comes before the conversion to void *, so the address handed out
	// is that of the IMaterialProxy part. A failed allocation gives null.
	return static_cast<IMaterialProxy *>(new (std::nothrow) ParticleSphereProxy);
}
InterfaceRegistration s_ParticleSphereProxy(CreateParticleSphereProxy,
	"ParticleSphereProxy" IMATERIALPROXY_INTERFACE_SUFFIX);
} // namespace

void SmokeParticleLighting::Reset()
{
	m_nFrameStamp = -1;
	m_pManager = nullptr;
	m_vAmbientColour.Init(0, 0, 0);
	m_PointLight = ParticleLightInfo();
	m_DirectionalLight = ParticleLightInfo();
	m_bUsesPixelShader = false;
}

void SmokeParticleLighting::Attach(CParticleMgr *manager, IMaterial *material)
{
	m_pManager = manager;
	bool found = false;
	IMaterialVar *var = material ? material->FindVar("$USINGPIXELSHADER", &found, false) : nullptr;
	// A material without the variable counts as not using the pixel shader, so the directional
	// light is then added on the CPU.
	m_bUsesPixelShader = found && var && var->GetIntValue() != 0;
}

void SmokeParticleLighting::PublishDirectionalLight()
{
	if (m_pManager)
		m_pManager->SetDirectionalLight(m_DirectionalLight);
	m_nFrameStamp = gpGlobals ? gpGlobals->m_nFrameCount : 0;
}

void SmokeParticleLighting::AddLight(const Vector &position, const Vector &lightPosition, const Vector &lightColour,
	float intensity, Vector &sum)
{
	// Zero intensity has to leave here: the near case below gives 1000 whatever the intensity, so
	// an unlit light sitting on a particle would otherwise turn it white.
	if (intensity == 0.0f)
		return;
	const Vector delta = position - lightPosition;
	const float distanceSquared = DotProduct(delta, delta);
	// Intensity 200 at distance 10 gives 200 / 100 = 2. The near case keeps the division away from
	// zero.
	const float k = distanceSquared > 0.0001f ? intensity / distanceSquared : 1000.0f;
	sum += lightColour * k;
}

void SmokeParticleLighting::ClampColour(Vector &colour)
{
	float largest = colour.x;
	if (colour.y > largest)
		largest = colour.y;
	if (colour.z > largest)
		largest = colour.z;
	// One factor for all three components keeps their ratios: (2, 1, 0.5) is scaled by 127.5 to
	// (255, 127.5, 63.75), while (0.5, 0.2, 0) is just scaled by 255 and stays dim.
	colour = colour * (largest > 1.0f ? 255.0f / largest : 255.0f);
}

void SmokeParticleLighting::DrawParticle(ParticleDrawContext *context, const Vector &position,
	const Vector &viewPosition, float alpha, float size, const Vector &baseColour)
{
	Vector colour = m_vAmbientColour + baseColour;
	AddLight(position, m_PointLight.m_vPos, m_PointLight.m_vColor, m_PointLight.m_flIntensity, colour);
	// With the pixel shader the proxy supplies this light; adding it here as well would count it
	// twice.
	if (!m_bUsesPixelShader)
		AddLight(position, m_DirectionalLight.m_vPos, m_DirectionalLight.m_vColor, m_DirectionalLight.m_flIntensity,
			colour);
	ClampColour(colour);
	DrawFlatParticleQuad(context, viewPosition, colour, alpha, size);
}

void LitSmokeLightingState::DrawLitParticle(ParticleDrawContext *context, const Vector &position,
	const Vector &viewPosition, float alpha, float size, float angle)
{
	Vector colour = m_vAmbientColour;
	AddLight(position, m_PointLight.m_vPos, m_PointLight.m_vColor, m_PointLight.m_flIntensity, colour);
	if (!m_bUsesPixelShader)
		AddLight(position, m_DirectionalLight.m_vPos, m_DirectionalLight.m_vColor, m_DirectionalLight.m_flIntensity,
			colour);
	ClampColour(colour);
	DrawLitRotatedQuad(context, viewPosition, colour, alpha, size, Vector(0, 0, 0), angle);
}

void CLitSmokeEmitter::Start(const char *materialName, const Vector &position)
{
	m_hMaterial = FindMaterial(materialName);
	if (IMaterial *material = ParticleMaterialOf(m_hMaterial))
		m_Lighting.Attach(ParticleMgr(), material);
	SetSortPosition(position);
	m_bStarted = true;
}

void CLitSmokeEmitter::StepParticles(ParticleSimulateCursor *cursor)
{
	const float t = cursor->m_flFrameTime;
	for (auto *p = static_cast<LitSmokeParticle *>(cursor->GetFirst()); p;
		 p = static_cast<LitSmokeParticle *>(cursor->GetNext()))
	{
		// The successor is stored before the particle can be freed, so the walk does not depend on
		// a freed record.
		cursor->m_pNextParticle = p->m_pNext;
		p->m_flLifetime += t;
		p->m_Pos += p->m_vecVelocity * t;
		if (p->m_flLifetime >= p->m_flDieTime)
			cursor->FreeParticle(p);
	}
}

void CLitSmokeEmitter::DrawParticles(ParticleRenderCursor *cursor)
{
	const Matrix4x4 &modelView = m_ParticleEffect.GetManager()->m_mModelView;
	for (auto *p = static_cast<LitSmokeParticle *>(cursor->GetFirst()); p;)
	{
		// Age as a fraction of the lifetime, which drives colour, alpha and size. It needs a die
		// time above zero.
		const float f = p->m_flLifetime / p->m_flDieTime;
		Vector viewPosition;
		ModelViewTransform(modelView, p->m_Pos, viewPosition);
		// The particle's own colour grows in with age: a component of 204 at half life adds 204 x
		// 0.5 / 255 = 0.4 to the ambient term.
		const Vector base(p->m_uchColor[0] * f / 255.0f, p->m_uchColor[1] * f / 255.0f, p->m_uchColor[2] * f / 255.0f);
		// Half a sine wave: invisible at birth, full m_uchAlpha at half life, and back to nothing
		// at the end, so puffs do not pop in or out.
		const float alpha = sinf(kPi * f) * p->m_uchAlpha;
		const float size = p->m_uchStartSize + f * (p->m_uchEndSize - p->m_uchStartSize);
		m_Lighting.DrawParticle(cursor->GetDrawContext(), p->m_Pos, viewPosition, alpha, size, base);
		// The step to the next particle takes this one's view depth, which is why it stands at the
		// end of the body and not in the loop header.
		p = static_cast<LitSmokeParticle *>(cursor->GetNext(viewPosition.z));
	}
}
