// Detail props without the host: lump bytes built in code, an engine client
// that serves them (with the leaves of fakeleafengine.h: leaf i is the slab
// of x from 100 i to 100 (i + 1)), a material system whose dynamic mesh keeps
// the drawn vertices and counts its batches, and a scope that loads a level
// of detail props into the client's detail and leaf systems and unloads it
// at its end, restoring the engine and material system pointers.
//
//   CDetailLump lump;
//   lump.AddSprite(...); lump.AddObject(...);
//   CDetailTestScope scope(64, lump.Bytes());
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/hlclient.h"
#include "client/view/clientleafsystem.h"
#include "client/view/detailobjectsystem.h"
#include "engine/iengineclient.h"
#include "engine/imaterialsystem.h"
#include "fakeleafengine.h"
#include "particletest.h"
#include "tier1/appsystems.h"

// Writes a detail props lump (version 4 layout) and a lighting lump.
class CDetailLump
{
public:
	struct Object
	{
		Vector m_Origin{0, 0, 0};
		QAngle m_Angles{0, 0, 0};
		uint16 m_nIndex = 0;
		uint16 m_nLeaf = 0;
		uint8 m_Lighting[4] = {255, 255, 255, 0};
		int32 m_nFirstStyle = 0;
		uint8 m_nStyleCount = 0;
		uint8 m_nOrientation = 0;
		uint8 m_nType = 1;
		float m_flScale = 1.0f;
	};

	std::vector<std::string> m_Models;
	std::vector<DetailSpriteRecord> m_Sprites;
	std::vector<Object> m_Objects;
	// Counts written in place of the real ones when not -1.
	int m_nModelCountOverride = -1;
	int m_nSpriteCountOverride = -1;
	int m_nObjectCountOverride = -1;

	std::vector<uint8> Bytes() const
	{
		std::vector<uint8> out;
		Put(out, m_nModelCountOverride != -1 ? m_nModelCountOverride : static_cast<int32>(m_Models.size()));
		for (const std::string &name : m_Models)
		{
			char field[DETAIL_NAME_LENGTH] = {};
			strncpy(field, name.c_str(), sizeof(field) - 1);
			out.insert(out.end(), field, field + sizeof(field));
		}
		Put(out, m_nSpriteCountOverride != -1 ? m_nSpriteCountOverride : static_cast<int32>(m_Sprites.size()));
		for (const DetailSpriteRecord &sprite : m_Sprites)
			Put(out, sprite);
		Put(out, m_nObjectCountOverride != -1 ? m_nObjectCountOverride : static_cast<int32>(m_Objects.size()));
		for (const Object &object : m_Objects)
		{
			const size_t start = out.size();
			Put(out, object.m_Origin);
			Put(out, object.m_Angles);
			Put(out, object.m_nIndex);
			Put(out, object.m_nLeaf);
			out.insert(out.end(), object.m_Lighting, object.m_Lighting + 4);
			Put(out, object.m_nFirstStyle);
			out.push_back(object.m_nStyleCount);
			out.insert(out.end(), 3, 0);
			out.push_back(object.m_nOrientation);
			out.insert(out.end(), 3, 0);
			out.push_back(object.m_nType);
			out.insert(out.end(), 3, 0);
			Put(out, object.m_flScale);
			out.resize(start + DETAIL_OBJECT_RECORD_SIZE);
		}
		return out;
	}

	// A lighting lump of (red, green, blue, exponent, style) records.
	static std::vector<uint8> Lighting(const std::vector<std::array<uint8, 5>> &records)
	{
		std::vector<uint8> out;
		Put(out, static_cast<int32>(records.size()));
		for (const auto &record : records)
			out.insert(out.end(), record.begin(), record.end());
		return out;
	}

	template <typename T> static void Put(std::vector<uint8> &out, const T &value)
	{
		const uint8 *bytes = reinterpret_cast<const uint8 *>(&value);
		out.insert(out.end(), bytes, bytes + sizeof(T));
	}
};

class CDetailTestEngine final : public IEngineClient
{
public:
	explicit CDetailTestEngine(int leafCount) { m_Query.m_nLeafCount = leafCount; }

	bool GetPlayerInfo(int, EnginePlayerInfo *) override { return false; }
	int Cmd_Argc() override { return 0; }
	const char *Cmd_Argv(int) override { return ""; }
	void ClientCmd(const char *) override {}
	void FireEvents() override {}
	void GetViewAngles(QAngle &angles) override { angles.Init(); }
	void SetViewAngles(const QAngle &) override {}
	int GetLocalPlayer() override { return 1; }
	bool IsInGame() override { return true; }
	int GetTickCount() override { return 0; }
	void ServerCmd(const char *, bool) override {}
	int GetLevelLeafCount() override { return m_Query.m_nLeafCount; }
	ISpatialQuery *GetBSPTreeQuery() override { return &m_Query; }

	int GetGameLumpVersion(int id) override
	{
		auto found = m_Lumps.find(id);
		return found == m_Lumps.end() ? 0 : found->second.first;
	}
	int GetGameLumpSize(int id) override
	{
		auto found = m_Lumps.find(id);
		return found == m_Lumps.end() ? 0 : static_cast<int>(found->second.second.size());
	}
	bool LoadGameLump(int id, void *buffer, int size) override
	{
		auto found = m_Lumps.find(id);
		if (found == m_Lumps.end() || size < static_cast<int>(found->second.second.size()))
			return false;
		if (!found->second.second.empty())
			memcpy(buffer, found->second.second.data(), found->second.second.size());
		return true;
	}
	const EngineModel *LoadModel(const char *name, bool) override
	{
		m_LoadedModels.emplace_back(name);
		return m_pModel;
	}
	float LightStyleValue(int style) override
	{
		auto found = m_StyleValues.find(style);
		return found == m_StyleValues.end() ? 1.0f : found->second;
	}
	void ComputeDynamicLighting(const Vector &, const Vector *, Vector &colour) override { colour = m_Dynamic; }

	CFakeLeafQuery m_Query;
	std::map<int, std::pair<int, std::vector<uint8>>> m_Lumps;
	std::map<int, float> m_StyleValues;
	Vector m_Dynamic{0, 0, 0};
	const EngineModel *m_pModel = nullptr;
	std::vector<std::string> m_LoadedModels;
};

// Keeps the drawn vertices (CParticleTestMesh) and the quads each batch was
// begun with (vertices locked / 4).
class CDetailTestMesh final : public IMesh
{
public:
	void SetPrimitiveType(int kind) override { m_Inner.SetPrimitiveType(kind); }
	void LockMesh(int vertexCount, int indexCount, MeshDesc_t &desc) override
	{
		m_Batches.push_back(vertexCount / 4);
		m_Inner.LockMesh(vertexCount, indexCount, desc);
	}
	void UnlockMesh(int vertexCount, int indexCount, MeshDesc_t &desc) override
	{
		m_Written.push_back(vertexCount / 4);
		m_Inner.UnlockMesh(vertexCount, indexCount, desc);
	}
	void GenerateIndices(int kind, int vertexCount, MeshDesc_t &desc) override {}
	void Draw(int firstIndex, int indexCount) override { m_Inner.Draw(firstIndex, indexCount); }

	const std::vector<CParticleTestMesh::Vertex> &Drawn() const { return m_Inner.m_Drawn; }
	CParticleTestMesh m_Inner;
	std::vector<int> m_Batches;
	std::vector<int> m_Written;
};

class CDetailTestMaterials final : public IMaterialSystem
{
public:
	CDetailTestMaterials()
	{
		m_Sprites = Add("detail/detailsprites");
		m_Wireframe = Add("debug/debugspritewireframe");
	}
	CParticleTestMaterial *Add(const char *name)
	{
		auto &slot = m_Materials[name];
		slot = std::make_unique<CParticleTestMaterial>(name, 64, 64);
		return slot.get();
	}
	IMaterial *FindMaterial(const char *name, const char *, bool, const char *) override
	{
		auto found = m_Materials.find(name ? name : "");
		return found == m_Materials.end() ? nullptr : found->second.get();
	}
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *, const char *, bool) override { return nullptr; }
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }
	IMesh *GetDynamicMesh(bool, IMesh *, IMesh *, IMaterial *material) override
	{
		m_pMeshMaterial = material;
		return &m_Mesh;
	}
	void GetMaxToRender(IMesh *, int &maxVertices, int &maxIndices) override
	{
		maxVertices = m_nMaxVertices;
		maxIndices = m_nMaxIndices;
	}
	void PushMatrix() override { ++m_nPushes; }
	void PopMatrix() override { ++m_nPops; }

	std::map<std::string, std::unique_ptr<CParticleTestMaterial>> m_Materials;
	CParticleTestMaterial *m_Sprites = nullptr;
	CParticleTestMaterial *m_Wireframe = nullptr;
	IMaterial *m_pMeshMaterial = nullptr;
	CDetailTestMesh m_Mesh;
	int m_nMaxVertices = 32768;
	int m_nMaxIndices = 3 * 32768;
	int m_nPushes = 0;
	int m_nPops = 0;
};

// Loads a level whose detail props lump (version 4 unless given) and
// lighting lump are the given bytes.
class CDetailTestScope
{
public:
	CDetailTestScope(int leafCount, const std::vector<uint8> &props, const std::vector<uint8> &lighting = {},
		int version = GAMELUMP_DETAIL_PROPS_VERSION)
		: m_Engine(leafCount), m_pSavedEngine(engine), m_pSavedMaterials(g_pActiveMaterialSystem)
	{
		m_Engine.m_Lumps[GAMELUMP_DETAIL_PROPS] = {version, props};
		if (!lighting.empty())
			m_Engine.m_Lumps[GAMELUMP_DETAIL_PROP_LIGHTING] = {0, lighting};
		engine = &m_Engine;
		g_pActiveMaterialSystem = &m_Materials;
		ClientLeafSystem()->OnLevelLoadBeforeEntities();
		DetailObjectSystem()->OnLevelLoadBeforeEntities();
	}
	~CDetailTestScope()
	{
		DetailObjectSystem()->OnLevelUnloadBeforeEntities();
		DetailObjectSystem()->OnLevelUnloadAfterEntities();
		ClientLeafSystem()->OnLevelUnloadAfterEntities();
		// The detail sprite's material was precached into the client's list
		// at load, as a level's are: the level's end gives it back, here
		// before the scope's material system goes with its materials.
		HLClient()->ReleasePrecachedMaterials();
		engine = m_pSavedEngine;
		g_pActiveMaterialSystem = m_pSavedMaterials;
	}
	CDetailTestScope(const CDetailTestScope &) = delete;
	CDetailTestScope &operator=(const CDetailTestScope &) = delete;

	CDetailObjectSystem &System() { return *DetailObjectSystem(); }

	CDetailTestEngine m_Engine;
	CDetailTestMaterials m_Materials;

private:
	IEngineClient *m_pSavedEngine;
	IMaterialSystem *m_pSavedMaterials;
};

// A sprite 16 wide and 16 tall standing on its origin, the whole texture.
inline DetailSpriteRecord DetailTestSprite()
{
	return DetailSpriteRecord{-8.0f, 16.0f, 8.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
}
