#include "client/view/rendertargets.h"

#include <cstdio>

#include "engine/imaterialsystem.h"
#include "engine/itexture.h"
#include "tier1/appsystems.h"

namespace
{
constexpr const char *kRenderTargetGroup = "RenderTargets";
constexpr int kFullFrameCount = 4;
constexpr int kTeenyCount = 3;

// A counted reference to a render target, tied to the material system that
// answered it: when the library is connected to another material system (or
// to none) the old one and its textures are gone, so the reference is
// forgotten rather than released.
class CTargetRef
{
public:
	CTargetRef() = default;
	CTargetRef(const CTargetRef &) = delete;
	CTargetRef &operator=(const CTargetRef &) = delete;
	~CTargetRef() { Release(); }

	ITexture *Get()
	{
		if (m_pOwner != g_pActiveMaterialSystem)
			Forget();
		return m_pTexture;
	}
	void Assign(ITexture *texture)
	{
		Release();
		m_pTexture = texture;
		m_pOwner = g_pActiveMaterialSystem;
		if (m_pTexture)
			m_pTexture->IncrementReferenceCount();
	}
	void Release()
	{
		if (m_pTexture && m_pOwner == g_pActiveMaterialSystem)
			m_pTexture->DecrementReferenceCount();
		Forget();
	}

private:
	void Forget()
	{
		m_pTexture = nullptr;
		m_pOwner = nullptr;
	}

	ITexture *m_pTexture = nullptr;
	IMaterialSystem *m_pOwner = nullptr;
};

CTargetRef s_PowerOfTwoFB;
CTargetRef s_CameraTarget;
CTargetRef s_FullFrameFB[kFullFrameCount];
CTargetRef s_WaterReflection;
CTargetRef s_WaterRefraction;
CTargetRef s_SmallHdr0;
CTargetRef s_SmallHdr1;
CTargetRef s_SmallFB0;
CTargetRef s_SmallFB1;

// The material system the release routine was handed to (null: not yet).
IMaterialSystem *s_pReleaseRegisteredWith = nullptr;

// Fills an empty reference from the material system and answers what it holds.
ITexture *Lookup(CTargetRef &reference, const char *name)
{
	if (!reference.Get() && g_pActiveMaterialSystem)
	{
		reference.Assign(g_pActiveMaterialSystem->FindTexture(name, kRenderTargetGroup, true));
		// The first texture found registers the release of them all.
		if (reference.Get())
			RegisterRenderTargetRelease();
	}
	return reference.Get();
}
} // namespace

void RegisterRenderTargetRelease()
{
	if (!g_pActiveMaterialSystem || s_pReleaseRegisteredWith == g_pActiveMaterialSystem)
		return;
	g_pActiveMaterialSystem->AddReleaseFunc(ReleaseRenderTargets);
	s_pReleaseRegisteredWith = g_pActiveMaterialSystem;
}

ITexture *GetPowerOfTwoFrameBufferTexture()
{
	return Lookup(s_PowerOfTwoFB, "_rt_PowerOfTwoFB");
}

ITexture *GetCameraRenderTarget()
{
	return Lookup(s_CameraTarget, "_rt_Camera");
}

ITexture *GetFullFrameTexture(int index)
{
	if (index < 0 || index >= kFullFrameCount)
		return nullptr;
	if (index == 0)
		return Lookup(s_FullFrameFB[0], "_rt_FullFrameFB");
	char name[32];
	snprintf(name, sizeof(name), "_rt_FullFrameFB%d", index);
	return Lookup(s_FullFrameFB[index], name);
}

ITexture *GetWaterReflectionTarget()
{
	return Lookup(s_WaterReflection, "_rt_WaterReflection");
}

ITexture *GetWaterRefractionTarget()
{
	return Lookup(s_WaterRefraction, "_rt_WaterRefraction");
}

ITexture *GetSmallHdrTarget0()
{
	return Lookup(s_SmallHdr0, "_rt_SmallHDR0");
}

ITexture *GetSmallHdrTarget1()
{
	return Lookup(s_SmallHdr1, "_rt_SmallHDR1");
}

ITexture *GetSmallFrameTarget0()
{
	return Lookup(s_SmallFB0, "_rt_SmallFB0");
}

ITexture *GetSmallFrameTarget1()
{
	return Lookup(s_SmallFB1, "_rt_SmallFB1");
}

namespace
{
// The teeny targets' references, built on the first call and released with
// the library.
CTargetRef *TeenyTargets()
{
	static CTargetRef s_Teeny[kTeenyCount];
	return s_Teeny;
}
} // namespace

ITexture *GetTeenyTarget(int index)
{
	if (index < 0 || index >= kTeenyCount)
		return nullptr;
	char name[32];
	snprintf(name, sizeof(name), "_rt_TeenyFB%d", index);
	return Lookup(TeenyTargets()[index], name);
}

void ReleaseRenderTargets()
{
	s_PowerOfTwoFB.Release();
	s_CameraTarget.Release();
	s_WaterReflection.Release();
	s_WaterRefraction.Release();
	s_SmallFB0.Release();
	s_SmallFB1.Release();
	for (CTargetRef &reference : s_FullFrameFB)
		reference.Release();
}

void ReleaseAllRenderTargets()
{
	ReleaseRenderTargets();
	s_SmallHdr0.Release();
	s_SmallHdr1.Release();
	for (int i = 0; i < kTeenyCount; ++i)
		TeenyTargets()[i].Release();
	s_pReleaseRegisteredWith = nullptr;
}
