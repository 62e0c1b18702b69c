#include "client/animation/animatedtextureproxy.h"

#include <cmath>
#include <new>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/entitymaterialproxy.h"
#include "engine/imaterial.h"
#include "engine/imaterialvar.h"
#include "engine/itexture.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"

namespace
{
template <class T>
void *CreateProxy()
{
	return static_cast<IMaterialProxy *>(new (std::nothrow) T);
}

// The proxies of this family, and the entity alpha proxy, as the material
// system asks for them.
InterfaceRegistration s_AlphaProxy(CreateAlphaMaterialProxy, "Alpha" IMATERIALPROXY_INTERFACE_SUFFIX);
InterfaceRegistration s_AnimatedEntityProxy(CreateProxy<CAnimatedEntityTextureProxy>,
	"AnimatedEntityTexture" IMATERIALPROXY_INTERFACE_SUFFIX);
InterfaceRegistration s_AnimatedOffsetProxy(CreateProxy<CAnimatedOffsetTextureProxy>,
	"AnimatedOffsetTexture" IMATERIALPROXY_INTERFACE_SUFFIX);
InterfaceRegistration s_AnimatedProxy(CreateProxy<CAnimatedTextureProxy>,
	"AnimatedTexture" IMATERIALPROXY_INTERFACE_SUFFIX);

// The whole frames in time x rate, modulo the frame count (the product may
// be far beyond any integer's range).
int FrameAt(float time, float rate, int frames)
{
	const double whole = std::trunc(static_cast<double>(time) * static_cast<double>(rate));
	return static_cast<int>(std::fmod(whole, static_cast<double>(frames)));
}
} // namespace

CBaseAnimatedTextureProxy::~CBaseAnimatedTextureProxy()
{
	m_pTextureVar = nullptr;
	m_pFrameNumVar = nullptr;
}

bool CBaseAnimatedTextureProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	if (!material || !keyValues)
		return false;
	bool found = false;
	m_pTextureVar = material->FindVar(keyValues->ReadString("animatedTextureVar", ""), &found);
	if (!found)
		return false;
	m_pFrameNumVar = material->FindVar(keyValues->ReadString("animatedTextureFrameNumVar", ""), &found);
	if (!found)
		return false;
	m_flFrameRate = keyValues->ReadFloat("animatedTextureFrameRate", 15.0f);
	m_bWrap = keyValues->ReadInt("animationNoWrap", 0) == 0;
	return true;
}

void CBaseAnimatedTextureProxy::OnBind(void *boundObject)
{
	if (!m_pTextureVar || !m_pFrameNumVar || m_pTextureVar->GetType() != MATERIAL_VAR_TYPE_TEXTURE)
		return;
	ITexture *texture = m_pTextureVar->GetTextureValue();
	const int frames = texture ? texture->GetNumAnimationFrames() : 0;
	if (frames <= 0)
		return;

	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	float elapsed = now - AnimationStartTime(boundObject);
	float previous = elapsed - frameTime;
	if (elapsed < 0.0f)
		elapsed = 0.0f;
	if (previous < 0.0f)
		previous = 0.0f;

	const int frame = FrameAt(elapsed, m_flFrameRate, frames);
	const int previousFrame = FrameAt(previous, m_flFrameRate, frames);
	// The animation passed its last frame since the previous bind: a
	// one-shot animation tells only in its first pass.
	if (previousFrame > frame && (m_bWrap || previous * m_flFrameRate < static_cast<float>(frames)))
		AnimationWrapped(boundObject);
	// A one-shot animation holds its last frame from the end of its first
	// pass on, not only on the bind that passed it.
	const bool held = !m_bWrap && elapsed * m_flFrameRate >= static_cast<float>(frames);
	m_pFrameNumVar->SetIntValue(held ? frames - 1 : frame);
}

float CAnimatedEntityTextureProxy::AnimationStartTime(void *boundObject)
{
	C_BaseEntity *entity = BindArgToEntity(boundObject);
	return entity ? entity->GetAuxFloat() : 0.0f;
}

void CAnimatedEntityTextureProxy::AnimationWrapped(void *boundObject)
{
	if (C_BaseEntity *entity = BindArgToEntity(boundObject))
		entity->SpareHookN();
}

void CAnimatedOffsetTextureProxy::OnBind(void *boundObject)
{
	if (C_BaseEntity *entity = BindArgToEntity(boundObject))
		m_flFrameOffset = entity->GetAuxFloat();
	CBaseAnimatedTextureProxy::OnBind(boundObject);
}
