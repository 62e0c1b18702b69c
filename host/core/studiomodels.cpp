/*
 * Loads studio models by path and hands out handles, which are positions in the list of model
 * records. Load first reads the model file, then falls back to a text source that it converts;
 * either way Store makes the record, validates bytes not already checked and indexes the record by
 * folded path and by header address. A model that is missing or refused also gets a record, with
 * empty bytes, so its handle is valid but Header gives null and the work isn't repeated until
 * Clear. Merged views, autoplay lists and animation blocks are found from the header address, and
 * the first and last of these are made on first request. Clear ends the life of handles and
 * headers, but keeps read files, converted sources and spare buffers for later loads.
 */
#include "host/core/studiomodels.h"

#include <cstdio>
#include <ctime>
#include <sys/stat.h>

#include "engine/ifilesystem.h"
#include "host/core/foldedname.h"
#include "host/core/hostfilesystem.h"
#include "host/physics/physicscollision.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"
#include "tier0/dbg.h"

// Clear moves the live records to the spare list, so deleting the spares afterwards frees them
// all.
CHostStudioModels::~CHostStudioModels()
{
	Clear();
	for (Model *model : m_SpareModels)
		delete model;
}

// The result is one shared buffer that the next call overwrites. Use it at once or copy it, as
// Load does for its source key.
const std::string &CHostStudioModels::Folded(const char *name) const
{
	m_FoldedName.assign(name);
	FoldName(m_FoldedName);
	return m_FoldedName;
}

void CHostStudioModels::Clear()
{
	// The spare buffers are bounded: if this round could take them past the limit, the older ones
	// are dropped first.
	if (m_SpareBytes.size() + m_Models.size() > MAX_KEPT_FILES)
		m_SpareBytesNodes.Drop(m_SpareBytes);
	for (Model *model : m_Models)
	{
		// The buffer is filed under the model's path so that loading the same model again can
		// reuse its memory. Its old content doesn't count, as Load assigns over it.
		if (!model->bytes.empty())
			m_SpareBytesNodes.Entry(m_SpareBytes, Folded(model->path.c_str())) = std::move(model->bytes);
		delete model->virtualModel;
		// The record waits for the next map's models, empty but for the
		// room of its name and lists.
		model->bytes = {};
		model->virtualModel = nullptr;
		model->virtualModelTried = false;
		model->autoplay.clear();
		model->blockFile.reset();
		model->blocks.clear();
		model->blockRefused.clear();
		model->collide.reset();
		m_SpareModels.push_back(model);
	}
	m_Models.clear();
	// These keys are addresses inside the buffers just given away, so they must go before such a
	// buffer is filled for another record.
	m_ByHeaderNodes.Drop(m_ByHeader);
	m_ByPathNodes.Drop(m_ByPath);
}

std::vector<uint8> CHostStudioModels::TakeSpareBytes(const std::string &foldedPath)
{
	const auto spare = m_SpareBytes.find(foldedPath);
	if (spare == m_SpareBytes.end())
		return {};
	return m_SpareBytesNodes.Take(m_SpareBytes, spare);
}

// The path must not be null; Load and Add check that first. A record of a failed load is found
// too.
ModelCacheHandle CHostStudioModels::Find(const char *path) const
{
	const auto found = m_ByPath.find(Folded(path));
	return found != m_ByPath.end() ? found->second : MODEL_CACHE_INVALID_HANDLE;
}

void CHostStudioModels::SetFileSystem(IFileSystem *fileSystem)
{
	m_pFileSystem = fileSystem;
	// The cast gives null for a file system of another type, and ReadFile then reads through the
	// interface without keeping files.
	m_pHostFiles = dynamic_cast<CHostFileSystem *>(fileSystem);
	// Kept files and remembered misses were resolved by the previous file system and may not hold
	// for the new one.
	m_KeptFiles.clear();
}

// The result lives in a shared buffer until the next read that uses it. An empty file gives an
// empty string, while null means failure; a short read is a failure too.
const std::string *CHostStudioModels::ReadThroughFileSystem(const std::string &path)
{
	if (!m_pFileSystem)
		return nullptr;
	FileHandle_t file = m_pFileSystem->Open(path.c_str(), "rb", "GAME");
	if (!file)
		return nullptr;
	const unsigned int size = m_pFileSystem->Size(file);
	bool ok = size <= MAX_MODEL_FILE_SIZE;
	if (ok)
	{
		m_ReadBytes.assign(size, '\0');
		ok = (size ? m_pFileSystem->Read(m_ReadBytes.data(), static_cast<int>(size), file) : 0) == static_cast<int>(size);
	}
	m_pFileSystem->Close(file);
	return ok ? &m_ReadBytes : nullptr;
}

namespace
{
// A file modified this recently is read again at every request: a change
// within the same clock step as the read would leave its time as it was.
constexpr time_t KEPT_FILE_SETTLE_SECONDS = 2;

// Device and inode reveal a file replaced by another of the same size and time. The change time
// reveals one rewritten in place whose modification time was then set back.
bool SameFile(const struct stat &st, uint64_t device, uint64_t inode, int64_t size, int64_t modifiedSeconds,
	int64_t modifiedNanoseconds, int64_t changedSeconds, int64_t changedNanoseconds)
{
	return S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_dev) == device &&
		static_cast<uint64_t>(st.st_ino) == inode && static_cast<int64_t>(st.st_size) == size &&
		static_cast<int64_t>(st.st_mtim.tv_sec) == modifiedSeconds &&
		static_cast<int64_t>(st.st_mtim.tv_nsec) == modifiedNanoseconds &&
		static_cast<int64_t>(st.st_ctim.tv_sec) == changedSeconds &&
		static_cast<int64_t>(st.st_ctim.tv_nsec) == changedNanoseconds;
}
} // namespace

// The result points into the kept files or the shared read buffer, so a caller must use or copy it
// before the next read. Files are kept with their disk identity, and a hit costs one stat instead
// of a full read.
const std::string *CHostStudioModels::ReadFile(const std::string &path)
{
	if (!m_pHostFiles || !CHostFileSystem::NormaliseFileName(path.c_str(), m_NormalisedName))
		return ReadThroughFileSystem(path);
	const uint64_t serial = m_pHostFiles->FileSetSerial();
	// A new serial makes earlier path lookups worthless, found or not. Reaching the size limit
	// empties the whole list as well, rather than choosing entries to drop.
	if (serial != m_nKeptFilesSerial || m_KeptFiles.size() >= MAX_KEPT_FILES)
	{
		m_KeptFiles.clear();
		m_nKeptFilesSerial = serial;
	}
	const auto kept = m_KeptFiles.find(path);
	if (kept != m_KeptFiles.end())
	{
		const KeptFile &file = kept->second;
		struct stat st;
		// A remembered miss is answered without looking at the disk; it lasts until the list is
		// emptied.
		if (!file.found)
			return nullptr;
		if (stat(file.diskPath.c_str(), &st) == 0 &&
			SameFile(st, file.device, file.inode, file.size, file.modifiedSeconds, file.modifiedNanoseconds,
				file.changedSeconds, file.changedNanoseconds))
			return &file.bytes;
		m_KeptFiles.erase(kept);
	}

	// The file a read through the file system would open, read from disk.
	std::string diskPath;
	if (!m_pHostFiles->FindFile(path.c_str(), "GAME", diskPath))
	{
		// The default record stands for "not found". The failures further down aren't remembered,
		// so those files are tried again at the next request.
		m_KeptFiles[path] = KeptFile();
		return nullptr;
	}
	FILE *fp = fopen(diskPath.c_str(), "rb");
	if (!fp)
		return nullptr;
	struct stat st;
	KeptFile file;
	// The open file is examined, not its path, so size and identity belong to the bytes read even
	// if the path is replaced meanwhile.
	bool ok = fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode) &&
		static_cast<uint64_t>(st.st_size) <= MAX_MODEL_FILE_SIZE;
	if (ok)
	{
		file.bytes.assign(static_cast<size_t>(st.st_size), '\0');
		ok = file.bytes.empty() || fread(file.bytes.data(), 1, file.bytes.size(), fp) == file.bytes.size();
	}
	fclose(fp);
	if (!ok)
		return nullptr;
	timespec now = {};
	clock_gettime(CLOCK_REALTIME, &now);
	// For a file modified at second 100, a read at 102 isn't kept (100 + 2 >= 102) but one at 103
	// is. A modification time in the future isn't kept either.
	if (st.st_mtim.tv_sec + KEPT_FILE_SETTLE_SECONDS >= now.tv_sec)
	{
		m_ReadBytes = std::move(file.bytes);
		return &m_ReadBytes;
	}
	file.found = true;
	file.diskPath = std::move(diskPath);
	file.device = static_cast<uint64_t>(st.st_dev);
	file.inode = static_cast<uint64_t>(st.st_ino);
	file.size = static_cast<int64_t>(st.st_size);
	file.modifiedSeconds = st.st_mtim.tv_sec;
	file.modifiedNanoseconds = st.st_mtim.tv_nsec;
	file.changedSeconds = st.st_ctim.tv_sec;
	file.changedNanoseconds = st.st_ctim.tv_nsec;
	return &m_KeptFiles.insert_or_assign(path, std::move(file)).first->second.bytes;
}

// An invalid handle comes back only for a null or empty path. To learn whether the model is
// usable, ask Header for the handle.
ModelCacheHandle CHostStudioModels::Load(const char *path)
{
	if (!path || !path[0])
		return MODEL_CACHE_INVALID_HANDLE;
	const ModelCacheHandle known = Find(path);
	if (known != MODEL_CACHE_INVALID_HANDLE)
		return known;

	m_PathName.assign(path);
	if (const std::string *file = ReadFile(m_PathName))
	{
		// The file's bytes are copied because the record must own them: the read buffer or kept
		// file may change at the next read.
		std::vector<uint8> bytes = TakeSpareBytes(Folded(path));
		bytes.assign(file->begin(), file->end());
		return Store(path, std::move(bytes), true);
	}

	// No model file: its source, written here.
	std::string &source = m_SourceName;
	// The extension is exchanged, so "models/crate.mdl" looks for "models/crate.tmdl". A model
	// file that exists but is refused doesn't lead here.
	source.assign(path);
	const size_t dot = source.rfind('.');
	if (dot != std::string::npos)
		source.resize(dot);
	source.append(".tmdl");
	const std::string *file = ReadFile(source);
	if (!file)
	{
		DevWarning("Model %s not found\n", path);
		return Store(path, {}, false);
	}
	// The key needs its own string, since Store below calls Folded again and would overwrite the
	// shared one.
	const std::string &key = m_SourceKey.assign(Folded(source.c_str()));
	const auto written = m_Written.find(key);
	// The whole source text is compared, so an edited source is converted anew. Kept bytes passed
	// validation when they were stored, which is why Store is told to skip it.
	if (written != m_Written.end() && written->second.source == *file)
	{
		std::vector<uint8> bytes = TakeSpareBytes(Folded(path));
		bytes.assign(written->second.bytes.begin(), written->second.bytes.end());
		return Store(path, std::move(bytes), false, written->second.blocks, written->second.collide);
	}
	MdlModel model;
	std::vector<std::string> problems;
	std::vector<uint8> bytes, blocks;
	std::string error;
	if (!ParseTmdl(file->data(), file->size(), source.c_str(), model, problems) ||
		!WriteStudioModel(model, bytes, &error, &blocks))
	{
		Warning("Model %s is refused: %s\n", path, problems.empty() ? error.c_str() : problems[0].c_str());
		return Store(path, {}, false);
	}
	auto blockFile = std::make_shared<const std::vector<uint8>>(std::move(blocks));
	std::shared_ptr<const CollideParts> collide = MakeCollideParts(model);
	// The copy has to be taken before the bytes are moved into Store.
	Written kept{*file, bytes, blockFile, collide};
	const ModelCacheHandle handle = Store(path, std::move(bytes), true, blockFile, collide);
	// The last record is the one Store has just appended. Empty bytes mean validation refused it,
	// and such a result must not be kept because a later hit skips validation.
	if (!m_Models.back()->bytes.empty())
		m_Written[key] = std::move(kept);
	return handle;
}

// The first record of a path wins: if it is known, even as a failed load, the given bytes are
// ignored. Without animBlocks, blocks are read later from the file named in the header.
ModelCacheHandle CHostStudioModels::Add(const char *path, const std::vector<uint8> &bytes,
	const std::vector<uint8> *animBlocks)
{
	if (!path || !path[0])
		return MODEL_CACHE_INVALID_HANDLE;
	const ModelCacheHandle known = Find(path);
	if (known != MODEL_CACHE_INVALID_HANDLE)
		return known;
	return Store(path, bytes, true, animBlocks ? std::make_shared<const std::vector<uint8>>(*animBlocks) : nullptr);
}

std::shared_ptr<const CHostStudioModels::CollideParts> CHostStudioModels::MakeCollideParts(const MdlModel &source)
{
	if (source.collisionBoxes.empty())
		return nullptr;
	auto collide = std::make_shared<CollideParts>();
	for (const auto &box : source.collisionBoxes)
	{
		collide->parts.push_back(std::make_unique<CPhysCollide>(box.first, box.second));
		// Its place in the set: what a saved game names it by (the objects
		// made from it keep copies that carry the number).
		collide->parts.back()->SetCollideIndex(static_cast<int>(collide->list.size()));
		collide->list.push_back(collide->parts.back().get());
	}
	collide->text = source.collisionText;
	// The set points into the list and the text, so it is filled last, when neither will grow or
	// move any more. Sharing the whole object keeps those pointers valid for both the record and
	// the kept conversion.
	collide->set = PhysCollideSet{static_cast<int>(collide->list.size()), collide->list.data(), collide->text.c_str()};
	return collide;
}

// The path must not have a record yet. Empty bytes with validate off record a failure.
ModelCacheHandle CHostStudioModels::Store(const char *path, std::vector<uint8> bytes, bool validate,
	std::shared_ptr<const std::vector<uint8>> animBlocks, std::shared_ptr<const CollideParts> collide)
{
	Model *model = TakeSpareOrNew(m_SpareModels);
	model->path.assign(path);
	model->collide = std::move(collide);
	model->blockFile = std::move(animBlocks);
	if (validate)
	{
		const StudioModelReport report = ValidateStudioModel(bytes.data(), bytes.size());
		if (report.IsValid())
			model->bytes = std::move(bytes);
		else
			Warning("Model %s is refused: %s\n", path, report.problems[0].c_str());
	}
	else
		model->bytes = std::move(bytes);
	if (!model->bytes.empty())
	{
		// The header is taken from the record's own buffer after the move, as its address becomes
		// the key by which later calls find the model.
		const StudioHeader *header = reinterpret_cast<const StudioHeader *>(model->bytes.data());
		for (int i = 0; i < header->m_nLocalSeqCount; i++)
		{
			if (header->LocalSeqAt(i)->m_nFlags & STUDIO_AUTOPLAY)
				model->autoplay.push_back(static_cast<uint16>(i));
		}
		// One slot per block, all empty, meaning not loaded yet.
		model->blocks.resize(static_cast<size_t>(header->m_nAnimBlockCount));
		model->blockRefused.assign(static_cast<size_t>(header->m_nAnimBlockCount), false);
		m_ByHeaderNodes.Entry(m_ByHeader, header) = model;
	}
	// The handle is the list size before the push below, which becomes the record's position;
	// swapping the two lines would make it one too high.
	m_ByPathNodes.Add(m_ByPath, Folded(path), static_cast<ModelCacheHandle>(m_Models.size()));
	m_Models.push_back(model);
	return static_cast<ModelCacheHandle>(m_Models.size() - 1);
}

const PhysCollideSet *CHostStudioModels::CollisionSet(ModelCacheHandle handle) const
{
	if (handle < 0 || handle >= static_cast<ModelCacheHandle>(m_Models.size()))
		return nullptr;
	const Model *model = m_Models[static_cast<size_t>(handle)];
	// A refused model may still hold collision parts, so the bytes are checked as well.
	return model->bytes.empty() || !model->collide ? nullptr : &model->collide->set;
}

const StudioHeader *CHostStudioModels::Header(ModelCacheHandle handle) const
{
	if (handle < 0 || handle >= static_cast<ModelCacheHandle>(m_Models.size()) ||
		m_Models[static_cast<size_t>(handle)]->bytes.empty())
		return nullptr;
	return reinterpret_cast<const StudioHeader *>(m_Models[static_cast<size_t>(handle)]->bytes.data());
}

// The match is by address, so a copy of a header isn't found; null isn't either.
CHostStudioModels::Model *CHostStudioModels::ModelOf(const StudioHeader *header)
{
	const auto found = m_ByHeader.find(header);
	return found != m_ByHeader.end() ? found->second : nullptr;
}

const VirtualModel *CHostStudioModels::GetVirtualModel(const StudioHeader *header)
{
	Model *model = ModelOf(header);
	// The header is read only after its address proved to belong to a live record, so null or a
	// stale address ends here without being followed.
	if (!model || header->m_nIncludeModelCount == 0)
		return nullptr;
	if (!model->virtualModelTried)
	{
		// Set before the build so that a failed merge isn't attempted, and warned about, at each
		// request.
		model->virtualModelTried = true;
		ModelCacheHandle self = MODEL_CACHE_INVALID_HANDLE;
		// The record doesn't store its own handle, so its position is searched for.
		for (size_t i = 0; i < m_Models.size(); ++i)
		{
			if (m_Models[i] == model)
				self = static_cast<ModelCacheHandle>(i);
		}
		// Loading an included model may add to m_Models: `model` stays valid
		// (the list holds pointers).
		std::string problem;
		model->virtualModel = BuildVirtualModel(
			self, header, [this](const char *path) { return Load(path); },
			[this](ModelCacheHandle handle) { return Header(handle); }, &problem);
		if (!problem.empty())
			Warning("Model %s has no merged view: %s\n", model->path.c_str(), problem.c_str());
	}
	return model->virtualModel;
}

// A merged view, if there is one, supplies the list in place of the model's own. Without entries
// of its own or a view the result is 0 and a null list.
int CHostStudioModels::GetAutoplayList(const StudioHeader *header, const uint16 **list)
{
	*list = nullptr;
	const VirtualModel *virtualModel = GetVirtualModel(header);
	if (virtualModel)
	{
		*list = virtualModel->m_AutoplaySequences.Base();
		return virtualModel->m_AutoplaySequences.Count();
	}
	const Model *model = ModelOf(header);
	if (!model || model->autoplay.empty())
		return 0;
	*list = model->autoplay.data();
	return static_cast<int>(model->autoplay.size());
}

// Blocks count from 1 and sit in slot block - 1: with 3 blocks, 1 to 3 are accepted and 0 or 4
// give null. A block is copied out of its file and validated once, then served from memory until
// it is unloaded.
const uint8 *CHostStudioModels::GetAnimBlock(const StudioHeader *header, int block)
{
	Model *model = header ? ModelOf(header) : nullptr;
	if (!model || block < 1 || block > static_cast<int>(model->blocks.size()))
		return nullptr;
	std::vector<uint8> &loaded = model->blocks[static_cast<size_t>(block - 1)];
	if (!loaded.empty())
		return loaded.data();
	if (model->blockRefused[static_cast<size_t>(block - 1)])
		return nullptr;

	// The mark lasts until Clear, so a bad block warns once and isn't read again.
	auto refuse = [&](const char *problem) -> const uint8 * {
		Warning("Animation block %d of model %s is refused: %s\n", block, model->path.c_str(), problem);
		model->blockRefused[static_cast<size_t>(block - 1)] = true;
		return nullptr;
	};
	const uint8 *file = nullptr;
	size_t fileSize = 0;
	// Blocks that came with the record take precedence over a file on disk. In the other case the
	// pointer is into ReadFile's result and is used up before any further read.
	if (model->blockFile)
	{
		file = model->blockFile->data();
		fileSize = model->blockFile->size();
	}
	else if (const std::string *read = ReadFile(header->AnimBlockName()))
	{
		file = reinterpret_cast<const uint8 *>(read->data());
		fileSize = read->size();
	}
	else
		return refuse("its block file cannot be read");
	const StudioAnimBlock where = header->AnimBlockAt(block);
	// With a 150-byte file, 100 to 150 is accepted and 100 to 160 refused. Refusing an empty range
	// also matters because an empty slot means "not loaded".
	if (where.m_nEnd <= where.m_nStart || static_cast<size_t>(where.m_nEnd) > fileSize)
		return refuse("it does not lie inside the block file");
	std::vector<uint8> bytes(file + where.m_nStart, file + where.m_nEnd);
	const StudioModelReport report =
		ValidateAnimationBlock(model->bytes.data(), model->bytes.size(), block, bytes.data(), bytes.size());
	if (!report.IsValid())
		return refuse(report.problems[0].c_str());
	loaded = std::move(bytes);
	return loaded.data();
}

// Pointers from GetAnimBlock are invalid afterwards, and the next request loads the block again.
// Refused blocks stay refused.
void CHostStudioModels::UnloadAnimBlocks()
{
	for (Model *model : m_Models)
	{
		// Swapping with a temporary releases the memory; clear() would keep the capacity.
		for (std::vector<uint8> &block : model->blocks)
			std::vector<uint8>().swap(block);
	}
}

int CHostStudioModels::LoadedAnimBlockCount() const
{
	int count = 0;
	for (const Model *model : m_Models)
	{
		for (const std::vector<uint8> &block : model->blocks)
			count += block.empty() ? 0 : 1;
	}
	return count;
}
