// The shader library's test fixture: a call recorder connected as the
// material system (DirectX level 90) and a parameter array per shader made of
// the host's material variables, one per parameter, all undefined.
//
//   TEST_F(ShaderTest, X) { ShaderParams p(Shader("zyr_gaussx")); p.Var("$PIXELSIZEX")->SetFloatValue(0.5f);
//       Shader("zyr_gaussx")->Draw(p.Array(), 0, nullptr, &m_Calls); }
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/render/materialsystem.h"
#include "shaders/shadercallrecorder.h"
#include "shaders/shaderlibrary.h"
#include <strings.h>

// One material's parameter array for a shader.
class ShaderParams
{
public:
	explicit ShaderParams(IShader *shader)
	{
		for (int i = 0; i < shader->GetParamCount(); ++i)
		{
			m_Vars.push_back(std::make_unique<CHostMaterialVar>(shader->GetParamName(i)));
			m_Array.push_back(m_Vars.back().get());
		}
	}
	IMaterialVar **Array() { return m_Array.data(); }
	// The variable of that name (case ignored), or null.
	CHostMaterialVar *Var(const char *name)
	{
		for (auto &var : m_Vars)
		{
			if (!strcasecmp(var->GetName(), name))
				return var.get();
		}
		return nullptr;
	}
	// Leaves the variable out of the array (a missing variable).
	void Remove(const char *name)
	{
		for (size_t i = 0; i < m_Vars.size(); ++i)
		{
			if (!strcasecmp(m_Vars[i]->GetName(), name))
				m_Array[i] = nullptr;
		}
	}

private:
	std::vector<std::unique_ptr<CHostMaterialVar>> m_Vars;
	std::vector<IMaterialVar *> m_Array;
};

class ShaderTest : public testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(Library()->ConnectInterfaces(CShaderCallRecorder::Factory)); }
	void TearDown() override { Library()->DisconnectInterfaces(); }

	static CShaderLibrary *Library() { return CShaderLibrary::Instance(); }
	// The library's shader of that name (exact), or null.
	static IShader *Shader(const char *name)
	{
		for (int i = 0; i < Library()->CountShaders(); ++i)
		{
			if (!strcmp(Library()->ShaderAt(i)->GetShaderName(), name))
				return Library()->ShaderAt(i);
		}
		return nullptr;
	}

	CShaderCallRecorder m_Calls;
};
