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
// Handles (ModelCacheHandle) number the loaded models from 0; a refused or
// missing model keeps its handle, with no header.
#pragma once

#include <string>
#include <vector>

#include "engine/studio.h"
#include "host/hostapi.h"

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
	// models in code); the path's handle. An existing path keeps its model.
	ModelCacheHandle Add(const char *path, const std::vector<uint8> &bytes);
	// The header of a handle; null for a refused or missing model or a bad handle.
	const StudioHeader *Header(ModelCacheHandle handle) const;
	// The virtual model of a loaded model's header, built on first request;
	// null for a model without included models (or an unknown header).
	const VirtualModel *GetVirtualModel(const StudioHeader *header);
	// The autoplay sequences of a model (merged numbers when it includes others).
	int GetAutoplayList(const StudioHeader *header, const uint16 **list);
	// Frees every model (their headers and virtual models go).
	void Clear();
	int Count() const { return static_cast<int>(m_Models.size()); }

private:
	struct Model
	{
		std::string path;
		std::vector<uint8> bytes;  // empty: refused or missing
		VirtualModel *virtualModel = nullptr;
		bool virtualModelTried = false;
		std::vector<uint16> autoplay;  // the model's own autoplay sequences
	};

	ModelCacheHandle Find(const char *path) const;
	// Keeps a model under its path; `validate`: the bytes are a model file
	// (empty ones too) that the validator must accept.
	ModelCacheHandle Store(const char *path, std::vector<uint8> bytes, bool validate);
	Model *ModelOf(const StudioHeader *header);
	// The file's bytes; false when it cannot be read.
	bool ReadFile(const std::string &path, std::string &bytes) const;

	IFileSystem *m_pFileSystem = nullptr;
	std::vector<Model *> m_Models;
};
