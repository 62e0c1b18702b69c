// A material and the proxies a test makes on it through the client's
// interface export ("<name>_IMaterialProxy003"), each started with a key
// block of text keys; everything is released when the test ends.
//
//   class MyTest : public MaterialProxyTest {};
//   IMaterialProxy *proxy = Start("Health", {{"resultVar", "$alpha"}});
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/imaterialproxy.h"
#include "framestexture.h"
#include "host/render/materialsystem.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"

class MaterialProxyTest : public testing::Test
{
protected:
	MaterialProxyTest() : m_Material("fixture/proxy", "Other textures", "Unlit", false) {}
	~MaterialProxyTest() override
	{
		for (IMaterialProxy *proxy : m_Proxies)
			proxy->Release();
		for (KeyValues *keys : m_Keys)
			keys->Destroy();
	}

	static IMaterialProxy *NewProxy(const std::string &name)
	{
		return static_cast<IMaterialProxy *>(
			CreateInterface((name + IMATERIALPROXY_INTERFACE_SUFFIX).c_str(), nullptr));
	}
	// Makes the proxy and runs Init with the keys; null when Init fails.
	IMaterialProxy *Start(const char *name, std::vector<std::pair<const char *, const char *>> keys = {})
	{
		KeyValues *block = new KeyValues(name);
		for (const auto &[key, value] : keys)
			block->WriteString(key, value);
		m_Keys.push_back(block);
		IMaterialProxy *proxy = NewProxy(name);
		EXPECT_NE(proxy, nullptr) << name;
		if (!proxy)
			return nullptr;
		m_Proxies.push_back(proxy);
		return proxy->Init(&m_Material, block) ? proxy : nullptr;
	}
	IMaterialVar *Var(const char *name) { return m_Material.AddVar(name); }
	// A texture that outlives the material (whose variables hold references).
	CFramesTexture *Texture(int frames, const char *name = "")
	{
		return &m_Textures.emplace_back(frames, name);
	}
	float FloatOf(const char *name) { return m_Material.FindDefinedVar(name)->GetFloatValue(); }
	std::vector<float> VecOf(const char *name)
	{
		IMaterialVar *var = m_Material.FindDefinedVar(name);
		std::vector<float> values(static_cast<size_t>(var->VectorSize()));
		var->GetVecValue(values.data(), static_cast<int>(values.size()));
		return values;
	}
	std::vector<float> MatrixOf(const char *name)
	{
		std::vector<float> values(16);
		m_Material.FindDefinedVar(name)->GetMatrixValue(values.data());
		return values;
	}

	std::deque<CFramesTexture> m_Textures;
	CHostMaterial m_Material;
	std::vector<IMaterialProxy *> m_Proxies;
	std::vector<KeyValues *> m_Keys;
};
