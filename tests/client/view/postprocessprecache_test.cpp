// The post-processing materials are held for a level on DirectX 90 hardware.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "client/view/postprocessprecache.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "tier1/appsystems.h"

namespace
{
// Only a balance is kept: a reference taken adds one, one given back subtracts one, and reaching
// zero frees nothing, so the test can hold materials on the stack and read the count after a
// release.
class CCountedMaterial final : public IMaterial
{
public:
	void IncrementReferenceCount() override { ++m_nReferences; }
	void DecrementReferenceCount() override { --m_nReferences; }
	bool IsErrorMaterial() const override { return m_bError; }
	int m_nReferences = 0;
	bool m_bError = false;
};

// Two of the materials exist, one of them the error material.
class CTwoMaterials final : public IMaterialSystem
{
public:
	// The group is noted before the lookup, so a name without a material leaves an entry too. The
	// map is keyed by name, so a name asked for twice still counts once.
	IMaterial *FindMaterial(const char *name, const char *group, bool, const char *) override
	{
		m_Groups[name] = group;
		auto found = m_Materials.find(name);
		return found == m_Materials.end() ? nullptr : found->second;
	}
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *, const char *, bool) override { return nullptr; }
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }

	std::map<std::string, IMaterial *> m_Materials;
	std::map<std::string, std::string> m_Groups;
};

class CLevelHardware final : public IMaterialSystemHardwareConfig
{
public:
	int GetDXSupportLevel() const override { return m_nLevel; }
	bool SupportsPixelShaders_2_0() const override { return true; }
	HDRType_t GetHDRType() const override { return HDR_TYPE_NONE; }
	int MaxBlendMatrices() const override { return 4; }
	int m_nLevel = 90;
};
} // namespace

TEST(PostProcessingPrecache, DirectX90HardwareHoldsTheMaterialsThatExistForTheLevel)
{
	CCountedMaterial camera, broken;
	broken.m_bError = true;
	CTwoMaterials materials;
	materials.m_Materials["dev/camfx_camera"] = &camera;
	materials.m_Materials["dev/motion"] = &broken;
	CLevelHardware hardware;
	IMaterialSystem *savedMaterials = g_pActiveMaterialSystem;
	IMaterialSystemHardwareConfig *savedHardware = g_pMaterialSystemHardwareConfig;
	g_pActiveMaterialSystem = &materials;
	g_pMaterialSystemHardwareConfig = &hardware;

	CPostProcessingEffectsPrecache precache;
	precache.Cache(true);
	// The size has to be read before the operator[] below, which would itself insert a missing
	// name.
	EXPECT_EQ(materials.m_Groups.size(), 23u);
	EXPECT_EQ(materials.m_Groups["dev/downsample"], "ClientEffect textures");
	// Two materials can be found but one is held: the null answers and the error material take no
	// reference.
	EXPECT_EQ(precache.HeldCount(), 1);
	EXPECT_EQ(camera.m_nReferences, 1);
	EXPECT_EQ(broken.m_nReferences, 0);
	precache.Cache(false);
	EXPECT_EQ(camera.m_nReferences, 0);

	// Below level 90 nothing is taken.
	hardware.m_nLevel = 81;
	// The camera's count is back at 0 here, so a reference taken at level 81 would show as 1.
	precache.Cache(true);
	EXPECT_EQ(precache.HeldCount(), 0);
	EXPECT_EQ(camera.m_nReferences, 0);
	// The checks above are EXPECTs, which carry on after a failure, so the globals are put back
	// before the local fakes go out of scope.
	g_pActiveMaterialSystem = savedMaterials;
	g_pMaterialSystemHardwareConfig = savedHardware;
}
