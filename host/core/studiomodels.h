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
// With the host's file system, the files read (models, sources, block
// files) are kept beyond the map too, so that a level start neither looks
// their names up nor reads them again: a kept file is used while the file
// system's set of files stays the same (CHostFileSystem::FileSetSerial: a
// file written or removed through it, a search path or the write directory
// changed) and its disk file keeps its identity, size and times. A file
// modified within the last seconds is read again each time (a change in the
// same clock step would not move its time). A name with no file is
// remembered as missing while the serial holds; files appearing on disk
// behind the host's back are seen once it moves.
//
// Handles (ModelCacheHandle) number the loaded models from 0; a refused or
// missing model keeps its handle, with no header.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/iphysicscollision.h"
#include "engine/studio.h"
#include "host/core/hostapi.h"
#include "host/core/keptnodes.h"

class CPhysCollide;
struct MdlModel;

class CHostFileSystem;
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

	// Files are kept across maps only when this is the host's own file
	// system (see above); any other is read every time.
	void SetFileSystem(IFileSystem *fileSystem);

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
	// How many file names are kept (read or found missing) for later maps.
	int KeptFileCount() const { return static_cast<int>(m_KeptFiles.size()); }
	// The most file names kept; past it every kept one is let go.
	static constexpr size_t MAX_KEPT_FILES = 4096;

private:
	// A source model's collision parts (one convex box each, numbered by
	// their place) and its collision text, as the set the game reads. Built
	// once when the source is written, and shared by every map's copy of the
	// model: the game only reads them.
	struct CollideParts
	{
		std::vector<std::unique_ptr<CPhysCollide>> parts;
		std::vector<const CPhysCollide *> list;
		std::string text;
		PhysCollideSet set = {0, nullptr, nullptr};
	};
	// The parts of a written source; null when it has no "collide" part.
	static std::shared_ptr<const CollideParts> MakeCollideParts(const MdlModel &source);

	struct Model
	{
		std::string path;
		std::vector<uint8> bytes;  // empty: refused or missing
		VirtualModel *virtualModel = nullptr;
		bool virtualModelTried = false;
		std::vector<uint16> autoplay;  // the model's own autoplay sequences
		// The block file as the writer made it, shared with the written
		// model it came from (null: the file is read by name).
		std::shared_ptr<const std::vector<uint8>> blockFile;
		std::vector<std::vector<uint8>> blocks;  // block b at b - 1; empty: not loaded
		std::vector<bool> blockRefused;
		// Its collision parts, shared with the written model it came from
		// (null: none).
		std::shared_ptr<const CollideParts> collide;
	};

	ModelCacheHandle Find(const char *path) const;
	// Keeps a model under its path; `validate`: the bytes are a model file
	// (empty ones too) that the validator must accept; else they are kept
	// as they are (none for a refused model, or ones accepted before).
	ModelCacheHandle Store(const char *path, std::vector<uint8> bytes, bool validate,
		std::shared_ptr<const std::vector<uint8>> animBlocks = nullptr,
		std::shared_ptr<const CollideParts> collide = nullptr);
	// A buffer for the bytes of the model of a path (folded): the one its
	// model had last map, to be filled again (empty when there is none).
	std::vector<uint8> TakeSpareBytes(const std::string &foldedPath);
	// The name folded into the kept string (valid until the next fold).
	const std::string &Folded(const char *name) const;
	Model *ModelOf(const StudioHeader *header);
	// The file's bytes (valid until the next read); null when it cannot be
	// read.
	const std::string *ReadFile(const std::string &path);
	// The same, through the file system's handles (nothing kept).
	const std::string *ReadThroughFileSystem(const std::string &path);

	// A model written from its source and accepted, as the writer left it
	// (the game writes into a loaded model's bytes, never into these).
	struct Written
	{
		std::string source;
		std::vector<uint8> bytes;
		std::shared_ptr<const std::vector<uint8>> blocks;
		std::shared_ptr<const CollideParts> collide;
	};

	// A file as read from disk, or a name found missing (see above).
	struct KeptFile
	{
		bool found = false;
		std::string diskPath;
		uint64_t device = 0;
		uint64_t inode = 0;
		int64_t size = 0;
		int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
		int64_t changedSeconds = 0, changedNanoseconds = 0;
		std::string bytes;
	};

	IFileSystem *m_pFileSystem = nullptr;
	CHostFileSystem *m_pHostFiles = nullptr;
	// By the name as asked for (letter case kept: an exact spelling is
	// found before one differing in case).
	std::unordered_map<std::string, KeptFile> m_KeptFiles;
	uint64_t m_nKeptFilesSerial = 0;
	// What the last read of a file not kept gave.
	std::string m_ReadBytes;
	// The bytes of the models freed by Clear, by path in lower case: a
	// level start fills them again with the next map's copies instead of
	// allocating (and faulting in) a block for every model anew.
	std::unordered_map<std::string, std::vector<uint8>> m_SpareBytes;
	std::vector<Model *> m_Models;
	// Each model's handle by its path in lower case (the first stored).
	std::unordered_map<std::string, ModelCacheHandle> m_ByPath;
	// Each loaded model by its header: the game asks by header many times a
	// tick (every bone set-up), so the answer must not walk every model.
	std::unordered_map<const StudioHeader *, Model *> m_ByHeader;
	// What a map's models leave for the next map's: the model records, with
	// the room of their names and lists, and the maps' nodes.
	std::vector<Model *> m_SpareModels;
	CKeptNodes<std::unordered_map<std::string, std::vector<uint8>>> m_SpareBytesNodes;
	CKeptNodes<std::unordered_map<std::string, ModelCacheHandle>> m_ByPathNodes;
	CKeptNodes<std::unordered_map<const StudioHeader *, Model *>> m_ByHeaderNodes;
	// Kept strings for the names a load works with.
	mutable std::string m_FoldedName;
	std::string m_PathName;
	std::string m_SourceName;
	std::string m_SourceKey;
	std::string m_NormalisedName;
	// By source path in lower case; kept by Clear.
	std::map<std::string, Written> m_Written;
};
