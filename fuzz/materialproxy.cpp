// Material proxies started and bound on a material of random variables with
// a random key block. Lines of the input:
//   "p NAME"            the proxy (by name; default Add), the last one wins
//   "f NAME VALUE"      a float variable of the material
//   "i NAME VALUE"      an integer variable
//   "v NAME X Y Z W"    a vector variable of as many components as given (1-4)
//   "m NAME"            a matrix variable; "s NAME TEXT" a text variable
//   "x NAME FRAMES"     a texture variable, its texture of FRAMES frames
//   "k KEY TEXT"        a text key of the proxy's block ("x[4]", "[", digits...)
//   "n KEY NUMBER"      a float key; "b KEY" an empty block key
//   "t TIME"            the current time for the binds that follow
//   "d SECONDS"         the frame time
//   "e o|v X Y Z"       the drawn entity's origin or velocity;
//   "e h|f|r VALUE"     its health, texture frame index, proxy random value
//   "l X Y Z"           a local player there; "a PITCH YAW ROLL" its angles
//   "w X Y Z"           the view's origin; "g R G B" the light at any point
//   "c INDEX CHECKSUM"  a player the engine knows, with a logo checksum
//   "T NAME [error]"    a texture the material system answers by name
//   "B"                 a bind with no bound object; at least one runs
//   "R"                 a bind with a renderable that is no entity
//   "E"                 a bind with the entity; "P INDEX" with a player index;
//   "C SPEED"           a bind with a conveyor of the belt speed
//                       (PlayerLogo is bound with player indices only, the
//                       other proxies with everything else)
// Whatever the input: Init answers, a bind after a failed or a good Init
// stays inside the variables, every vector variable keeps 1 to 4
// components, a texture frame a proxy picks lies inside the texture's frames,
// and once the proxy is released and the material gone no texture keeps a
// reference.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/world/funcconveyor.h"
#include "client/player/baseplayer.h"
#include "client/view/viewrender.h"
#include "engine/edict.h"
#include "engine/imaterialproxy.h"
#include "engine/imaterialsystem.h"
#include "fakeengineclient.h"
#include "fakeleafengine.h"
#include "framestexture.h"
#include "fuzzlines.h"
#include "host/render/materialsystem.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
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

// The textures the input names, answered by name.
class CFuzzTextures final : public IMaterialSystem
{
public:
	IMaterial *FindMaterial(const char *, const char *, bool, const char *) override { return nullptr; }
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *name, const char *, bool) override
	{
		auto found = m_Textures.find(name ? name : "");
		return found == m_Textures.end() ? nullptr : found->second;
	}
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }

	std::map<std::string, ITexture *> m_Textures;
};

CEngineGlobals s_Globals{};
CUniformRandomStream s_Random;
CGaussianRandomStream s_Gaussian(&s_Random);
CFakeEngineClient s_Engine;
CFuzzTextures s_Materials;

void Setup()
{
	gpGlobals = &s_Globals;
	random_stream = &s_Random;
	randomgaussian = &s_Gaussian;
	engine = &s_Engine;
	g_pActiveMaterialSystem = &s_Materials;
	SpewOutputFunc(QuietSpew);
}

float Number(const std::string &text)
{
	return strtof(text.c_str(), nullptr);
}

Vector VectorOf(const std::string &text)
{
	std::vector<std::string> words;
	AppendWords(words, text, 3);
	Vector result(0.0f, 0.0f, 0.0f);
	for (size_t i = 0; i < words.size(); ++i)
		result[static_cast<int>(i)] = Number(words[i]);
	return result;
}

// The frame a texture proxy picked lies inside its texture's frames.
void CheckPickedFrame(CHostMaterial &material, KeyValues *keys, const char *textureKey, const char *frameKey,
	uint32 framesBefore)
{
	const char *textureName = keys->ReadString(textureKey, "");
	const char *frameName = keys->ReadString(frameKey, "");
	const CHostMaterialVar *texture = material.FindDefinedVar(textureName);
	const CHostMaterialVar *frame = material.FindDefinedVar(frameName);
	// A frame variable that is the texture's own, or another the proxy also
	// writes, is not a frame number.
	if (!texture || !frame || texture == frame || !strcasecmp(frameName, "$lighting"))
		return;
	if (texture->GetType() != MATERIAL_VAR_TYPE_TEXTURE || !texture->GetTextureValue() ||
		frame->Changes() == framesBefore)
		return;
	const int frames = texture->GetTextureValue()->GetNumAnimationFrames();
	Check(frames > 0);
	Check(frame->GetType() == MATERIAL_VAR_TYPE_INT);
	Check(frame->GetIntValue() >= 0 && frame->GetIntValue() < frames);
}

uint32 ChangesOf(CHostMaterial &material, KeyValues *keys, const char *key)
{
	const CHostMaterialVar *variable = material.FindDefinedVar(keys->ReadString(key, ""));
	return variable ? variable->Changes() : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool s_bSetUp = (Setup(), true);
	(void)s_bSetUp;
	s_Globals.m_flCurTime = 0.0f;
	s_Globals.m_flFrameTime = 0.015f;
	s_Globals.m_nMaxClients = 4;
	s_Random.SetSeed(1);
	s_Engine.m_Players.clear();
	s_Engine.m_Light = Vector(1.0f, 1.0f, 1.0f);
	s_Materials.m_Textures.clear();
	SetActiveView(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), -1);

	// Textures outlive the material, whose variables hold references on them.
	std::deque<CFramesTexture> textures;
	C_BaseEntity entity;
	C_FuncConveyor conveyor;
	C_BasePlayer local;
	{
		CHostMaterial material("fuzz/material", "Other textures", "Unlit", false);
		KeyValues *keys = new KeyValues("proxy");
		std::string proxyName = "Add";
		struct Bind
		{
			float time;
			void *object;
			bool playerIndex; // a player's index, as only logo materials are bound
		};
		CFakeLeafRenderable renderable;
		std::vector<Bind> binds;
		std::vector<std::string> names;
		for (const std::string &line : FuzzLines(data, size, 64))
		{
			std::string kind, rest, name, value;
			SplitFirstWord(line, kind, rest);
			SplitFirstWord(rest, name, value);
			if (kind.size() == 1 && std::string("fivmsx").find(kind[0]) != std::string::npos && !name.empty())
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
			else if (kind == "x" && !name.empty())
			{
				textures.emplace_back(static_cast<int>(strtol(value.c_str(), nullptr, 10)), name.c_str());
				material.AddVar(name.c_str())->SetTextureValue(&textures.back());
			}
			else if (kind == "T" && !name.empty())
			{
				textures.emplace_back(1, name.c_str());
				textures.back().m_bError = value == "error";
				s_Materials.m_Textures[name] = &textures.back();
			}
			else if (kind == "k" && !name.empty())
				keys->WriteString(name.c_str(), value.c_str());
			else if (kind == "n" && !name.empty())
				keys->WriteFloat(name.c_str(), Number(value));
			else if (kind == "b" && !name.empty())
				keys->LookupKey(name.c_str(), true);
			else if (kind == "t")
				s_Globals.m_flCurTime = Number(rest);
			else if (kind == "d")
				s_Globals.m_flFrameTime = Number(rest);
			else if (kind == "e" && name == "o")
				entity.SetAbsoluteOrigin(VectorOf(value));
			else if (kind == "e" && name == "v")
				entity.m_vecVelocity = VectorOf(value);
			else if (kind == "e" && name == "h")
				entity.m_iHealth = static_cast<int>(strtol(value.c_str(), nullptr, 10));
			else if (kind == "e" && name == "f")
				entity.m_iTextureFrameIndex = static_cast<unsigned char>(strtol(value.c_str(), nullptr, 10));
			else if (kind == "e" && name == "r")
				entity.m_flProxyRandomValue = Number(value);
			else if (kind == "l")
			{
				local.SetAbsoluteOrigin(VectorOf(rest));
				C_BaseEntity::SetLocalPlayerEntity(&local);
			}
			else if (kind == "a")
			{
				const Vector angles = VectorOf(rest);
				local.SetAbsoluteAngles(QAngle(angles.x, angles.y, angles.z));
			}
			else if (kind == "w")
				SetActiveView(VectorOf(rest), QAngle(0.0f, 0.0f, 0.0f), 0);
			else if (kind == "g")
				s_Engine.m_Light = VectorOf(rest);
			else if (kind == "c" && !name.empty())
			{
				EnginePlayerInfo info{};
				info.m_CustomFiles[0] = static_cast<uint32>(strtoul(value.c_str(), nullptr, 0));
				s_Engine.m_Players.emplace_back(static_cast<int>(strtol(name.c_str(), nullptr, 10)), info);
			}
			else if (kind == "B" || kind == "R" || kind == "E")
			{
				void *object = nullptr;
				if (kind == "R")
					object = static_cast<IClientRenderable *>(&renderable);
				else if (kind == "E")
					object = static_cast<IClientRenderable *>(&entity);
				binds.push_back({s_Globals.m_flCurTime, object, false});
			}
			else if (kind == "C")
			{
				conveyor.m_flConveyorSpeed = Number(rest);
				binds.push_back({s_Globals.m_flCurTime, static_cast<IClientRenderable *>(&conveyor), false});
			}
			else if (kind == "P")
				binds.push_back(
					{s_Globals.m_flCurTime, reinterpret_cast<void *>(strtoll(rest.c_str(), nullptr, 0)), true});
		}
		if (binds.empty())
			binds.push_back({1.0f, nullptr, false});

		void *object = CreateInterface((proxyName + IMATERIALPROXY_INTERFACE_SUFFIX).c_str(), nullptr);
		if (object)
		{
			auto *proxy = static_cast<IMaterialProxy *>(object);
			proxy->Init(&material, keys);
			const uint32 toggled = ChangesOf(material, keys, "toggleTextureFrameNumVar");
			const uint32 pupil = ChangesOf(material, keys, "TextureFrameNumVar");
			for (const Bind &bind : binds)
			{
				// The material system binds a player's index to the logo
				// proxy alone; every other proxy gets a renderable or nothing.
				if (bind.playerIndex != (proxyName == "PlayerLogo"))
					continue;
				s_Globals.m_flCurTime = bind.time;
				proxy->OnBind(bind.object);
			}
			if (proxyName == "ToggleTexture")
				CheckPickedFrame(material, keys, "toggleTextureVar", "toggleTextureFrameNumVar", toggled);
			else if (proxyName == "Pupil")
				CheckPickedFrame(material, keys, "TextureVar", "TextureFrameNumVar", pupil);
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
	}
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	for (const CFramesTexture &texture : textures)
		Check(texture.m_nReferences == 0);
	return 0;
}
