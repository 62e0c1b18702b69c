// The entity alpha proxy: "$alpha" from the drawn entity's render colour.
#include <gtest/gtest.h>

#include "client/core/entity/baseentity.h"
#include "client/core/entitymaterialproxy.h"
#include "host/render/materialsystem.h"
#include "tier1/keyvalues.h"

namespace
{
// Both tests drive the alpha proxy through its interface: Init binds it to a material, OnBind
// copies the bound entity's alpha into "$alpha", and Release ends it. The tests own the key values
// and destroy them last.
IMaterialProxy *NewAlphaProxy()
{
	return static_cast<IMaterialProxy *>(CreateAlphaMaterialProxy());
}

TEST(ClientAlphaProxy, SetsAlphaToTheRenderColoursAlphaByteUnscaled)
{
	CHostMaterial material("fixture/alpha", "Other textures", "Unlit", false);
	material.AddVar("$alpha")->SetFloatValue(1.0f);
	KeyValues *keys = new KeyValues("Alpha");
	IMaterialProxy *proxy = NewAlphaProxy();
	ASSERT_TRUE(proxy->Init(&material, keys));

	C_BaseEntity entity;
	const struct
	{
		uint32 colour;
		float alpha;
	} cases[] = {{0x80FFFFFFu, 128.0f}, {0x00123456u, 0.0f}, {0xFF000000u, 255.0f}};
	for (const auto &c : cases)
	{
		entity.m_clrRender = c.colour;
		proxy->OnBind(static_cast<IClientRenderable *>(&entity));
		EXPECT_EQ(material.FindDefinedVar("$alpha")->GetFloatValue(), c.alpha) << std::hex << c.colour;
	}

	// The new alpha of 16 would show if a null bind reused the previous entity; 255 is left from
	// the last case.
	entity.m_clrRender = 0x10FFFFFFu;
	proxy->OnBind(nullptr);
	EXPECT_EQ(material.FindDefinedVar("$alpha")->GetFloatValue(), 0xFF) << "nothing bound changes nothing";
	proxy->Release();
	keys->Destroy();
}

TEST(ClientAlphaProxy, AMaterialWithoutAlphaFailsAndBindingChangesNothing)
{
	CHostMaterial material("fixture/plain", "Other textures", "Unlit", false);
	KeyValues *keys = new KeyValues("Alpha");
	IMaterialProxy *proxy = NewAlphaProxy();
	EXPECT_FALSE(proxy->Init(&material, keys));

	C_BaseEntity entity;
	entity.m_clrRender = 0x80FFFFFFu;
	// Binding after a failed Init must cope with having no variable to write.
	proxy->OnBind(static_cast<IClientRenderable *>(&entity));
	EXPECT_EQ(material.FindDefinedVar("$alpha"), nullptr) << "no variable was given a value";
	proxy->Release();
	keys->Destroy();
}
} // namespace
