// Material proxies started and bound on a material of random variables with
// a random key block. Lines of the input:
//   "p NAME"            the proxy (by name; default Add), the last one wins
//   "f NAME VALUE"      a float variable of the material
//   "i NAME VALUE"      an integer variable
//   "v NAME X Y Z W"    a vector variable of as many components as given (1-4)
//   "m NAME"            a matrix variable; "s NAME TEXT" a text variable
//   "k KEY TEXT"        a text key of the proxy's block ("x[4]", "[", digits...)
//   "n KEY NUMBER"      a float key; "b KEY" an empty block key
//   "t TIME"            the current time for the binds that follow
//   "B"                 a bind with no bound object; at least one runs
//   "R"                 a bind with a renderable that is no entity
// Whatever the input: Init answers, a bind after a failed or a good Init
// stays inside the variables, and every vector variable keeps 1 to 4
// components.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "engine/edict.h"
#include "engine/imaterialproxy.h"
#include "fakeleafengine.h"
#include "fuzzlines.h"
#include "host/render/materialsystem.h"
#include "spewcapture.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"
#include "vstdlib/random.h"

namespace
{
#define Check(condition)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(condition))                                                                                              \
		{                                                                                                              \
			fprintf(stderr, "fuzz_materialproxy: %s\n", #condition);                                                  \
			abort();                                                                                                   \
		}                                                                                                              \
	} while (0)

CEngineGlobals s_Globals{};
CUniformRandomStream s_Random;
CGaussianRandomStream s_Gaussian(&s_Random);

void Setup()
{
	gpGlobals = &s_Globals;
	random_stream = &s_Random;
	randomgaussian = &s_Gaussian;
	SpewOutputFunc(QuietSpew);
}

float Number(const std::string &text)
{
	return strtof(text.c_str(), nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool s_bSetUp = (Setup(), true);
	(void)s_bSetUp;
	s_Globals.m_flCurTime = 0.0f;
	s_Random.SetSeed(1);

	CHostMaterial material("fuzz/material", "Other textures", "Unlit", false);
	KeyValues *keys = new KeyValues("proxy");
	std::string proxyName = "Add";
	struct Bind
	{
		float time;
		void *object;
	};
	CFakeLeafRenderable renderable;
	std::vector<Bind> binds;
	std::vector<std::string> names;
	for (const std::string &line : FuzzLines(data, size, 64))
	{
		std::string kind, rest, name, value;
		SplitFirstWord(line, kind, rest);
		SplitFirstWord(rest, name, value);
		if (kind.size() == 1 && std::string("fivms").find(kind[0]) != std::string::npos && !name.empty())
			names.push_back(name);
		if (kind == "p")
			proxyName = rest.c_str(); // up to a NUL: the name asked for ends with the suffix
		else if (kind == "f" && !name.empty())
			material.AddVar(name.c_str())->SetFloatValue(Number(value));
		else if (kind == "i" && !name.empty())
			material.AddVar(name.c_str())->SetIntValue(static_cast<int>(strtol(value.c_str(), nullptr, 10)));
		else if (kind == "v" && !name.empty())
		{
			std::vector<std::string> words;
			AppendWords(words, value, 4);
			float vector[4] = {};
			for (size_t i = 0; i < words.size(); ++i)
				vector[i] = Number(words[i]);
			material.AddVar(name.c_str())->SetVecValue(vector, words.empty() ? 1 : static_cast<int>(words.size()));
		}
		else if (kind == "m" && !name.empty())
		{
			float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
			material.AddVar(name.c_str())->SetMatrixValue(matrix);
		}
		else if (kind == "s" && !name.empty())
			material.AddVar(name.c_str())->SetStringValue(value.c_str());
		else if (kind == "k" && !name.empty())
			keys->WriteString(name.c_str(), value.c_str());
		else if (kind == "n" && !name.empty())
			keys->WriteFloat(name.c_str(), Number(value));
		else if (kind == "b" && !name.empty())
			keys->LookupKey(name.c_str(), true);
		else if (kind == "t")
			s_Globals.m_flCurTime = Number(rest);
		else if (kind == "B" || kind == "R")
		{
			IClientRenderable *object = kind == "R" ? &renderable : nullptr;
			binds.push_back({s_Globals.m_flCurTime, object});
		}
	}
	if (binds.empty())
		binds.push_back({1.0f, nullptr});

	void *object = CreateInterface((proxyName + IMATERIALPROXY_INTERFACE_SUFFIX).c_str(), nullptr);
	if (object)
	{
		auto *proxy = static_cast<IMaterialProxy *>(object);
		proxy->Init(&material, keys);
		for (const Bind &bind : binds)
		{
			s_Globals.m_flCurTime = bind.time;
			proxy->OnBind(bind.object);
		}
		proxy->Release();
	}
	for (const std::string &name : names)
	{
		const IMaterialVar *variable = material.FindDefinedVar(name.c_str());
		Check(variable);
		if (variable->GetType() == MATERIAL_VAR_TYPE_VECTOR)
			Check(variable->VectorSize() >= 1 && variable->VectorSize() <= 4);
	}
	keys->Destroy();
	return 0;
}
