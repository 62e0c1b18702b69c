// The host's studio models: model files loaded by path, each validated
// before anything reads it, kept until the map ends.
//
// "models/NAME.mdl" is read from the file system ("GAME"); when there is no
// such file, "models/NAME.tmdl" is read and written into model bytes
// (host/TMDL.md). A model the validator refuses is reported once with its
// first problem ("Model %s is refused: %s\n") and has no header; a model
// with neither file is reported at developer level 1. A model that includes
// others gets its virtual model on first request: the included models are
// loaded by their paths the same way.
//
// Animation blocks load on first request: block b of a model is bytes
// [start, end) of the model's block file (the header names it; a model
// written from .tmdl keeps the block file the writer made). A block is
// validated against its model before anything reads it; a block that cannot
// be read or is refused is reported once ("Animation block %d of model %s is
// refused: %s\n") and stays unloaded. Tests may unload every block.
//
// A model written from .tmdl is kept as written (with its block file and
// collision parts) beyond the map: a later map that loads the same source
// text takes those bytes again instead of writing and validating them anew.
// A changed source is written again.
//
// Handles (ModelCacheHandle) number the loaded models from 0; a refused or
// missing model keeps its handle, with no header.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/iphysicscollision.h"
#include "engine/studio.h"
#include "host/core/hostapi.h"

class CPhysCollide;
struct MdlModel;

class IFileSystem;

class HOST_API CHostStudioModels
{
public:
	// Model files larger than this are refused.
	static constexpr unsigned int MAX_MODEL_FILE_SIZE = 16u << 20;

	CHostStudioModels() = default;
	~CHostStudioModels();
	CHostStudioModels(const CHostStudioModels &) = delete;
	CHostStudioModels &operator=(const CHostStudioModels &) = delete;

	void SetFileSystem(IFileSystem *fileSystem) { m_pFileSystem = fileSystem; }

	// The handle of a model path (names ignore case), loading it when new;
	// MODEL_CACHE_INVALID_HANDLE for an empty path.
	ModelCacheHandle Load(const char *path);
	// Takes model bytes under a path as if read from it (tests build their
	// models in code), with the bytes of its block file when it has one; the
	// path's handle. An existing path keeps its model.
	ModelCacheHandle Add(const char *path, const std::vector<uint8> &bytes,
		const std::vector<uint8> *animBlocks = nullptr);
	// The header of a handle; null for a refused or missing model or a bad handle.
	const StudioHeader *Header(ModelCacheHandle handle) const;
	// The virtual model of a loaded model's header, built on first request;
	// null for a model without included models (or an unknown header).
	const VirtualModel *GetVirtualModel(const StudioHeader *header);
	// The autoplay sequences of a model (merged numbers when it includes others).
	int GetAutoplayList(const StudioHeader *header, const uint16 **list);
	// Animation block `block` (1 .. the model's count) of a loaded model,
	// loading it when needed; null when it cannot be loaded.
	const uint8 *GetAnimBlock(const StudioHeader *header, int block);
	// Frees every loaded animation block (they load again on request).
	void UnloadAnimBlocks();
	// How many blocks are loaded now, over every model.
	int LoadedAnimBlockCount() const;
	// The collision data of a model written from .tmdl with "collide" parts
	// (one convex box each) and its "collisiontext"; null for other models.
	const PhysCollideSet *CollisionSet(ModelCacheHandle handle) const;
	// Frees every model (their headers and virtual models go).
	void Clear();
	int Count() const { return static_cast<int>(m_Models.size()); }
	// How many models written from .tmdl are kept for later maps.
	int WrittenCount() const { return static_cast<int>(m_Written.size()); }

private:
	struct Model
	{
		std::string path;
		std::vector<uint8> bytes;  // empty: refused or missing
		VirtualModel *virtualModel = nullptr;
		bool virtualModelTried = false;
		std::vector<uint16> autoplay;  // the model's own autoplay sequences
		bool hasBlockFile = false;     // blockFile holds the block file (else it is read by name)
		std::vector<uint8> blockFile;
		std::vector<std::vector<uint8>> blocks;  // block b at b - 1; empty: not loaded
		std::vector<bool> blockRefused;
		std::vector<std::unique_ptr<CPhysCollide>> collideParts;
		std::vector<const CPhysCollide *> collideList;
		std::string collideText;
		PhysCollideSet collideSet = {0, nullptr, nullptr};
	};

	ModelCacheHandle Find(const char *path) const;
	// Keeps a model under its path; `validate`: the bytes are a model file
	// (empty ones too) that the validator must accept; else they are kept
	// as they are (none for a refused model, or ones accepted before).
	ModelCacheHandle Store(const char *path, std::vector<uint8> bytes, bool validate,
		const std::vector<uint8> *animBlocks = nullptr, const MdlModel *source = nullptr);
	Model *ModelOf(const StudioHeader *header);
	// The file's bytes; false when it cannot be read.
	bool ReadFile(const std::string &path, std::string &bytes) const;

	// A model written from its source and accepted, as the writer left it
	// (the game writes into a loaded model's bytes, never into these).
	struct Written
	{
		std::string source;
		std::vector<uint8> bytes;
		std::vector<uint8> blocks;
		std::vector<std::pair<Vector, Vector>> collisionBoxes;
		std::string collisionText;
	};

	IFileSystem *m_pFileSystem = nullptr;
	std::vector<Model *> m_Models;
	// Each model's handle by its path in lower case (the first stored).
	std::unordered_map<std::string, ModelCacheHandle> m_ByPath;
	// Each loaded model by its header: the game asks by header many times a
	// tick (every bone set-up), so the answer must not walk every model.
	std::unordered_map<const StudioHeader *, Model *> m_ByHeader;
	// By source path in lower case; kept by Clear.
	std::map<std::string, Written> m_Written;
};
