#include "host/core/studiomodels.h"

#include "engine/ifilesystem.h"
#include "host/core/foldedname.h"
#include "host/physics/physicscollision.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"
#include "tier0/dbg.h"

CHostStudioModels::~CHostStudioModels()
{
	Clear();
}

void CHostStudioModels::Clear()
{
	for (Model *model : m_Models)
	{
		delete model->virtualModel;
		delete model;
	}
	m_Models.clear();
	m_ByHeader.clear();
	m_ByPath.clear();
}

ModelCacheHandle CHostStudioModels::Find(const char *path) const
{
	const auto found = m_ByPath.find(FoldedName(path));
	return found != m_ByPath.end() ? found->second : MODEL_CACHE_INVALID_HANDLE;
}

bool CHostStudioModels::ReadFile(const std::string &path, std::string &bytes) const
{
	if (!m_pFileSystem)
		return false;
	FileHandle_t file = m_pFileSystem->Open(path.c_str(), "rb", "GAME");
	if (!file)
		return false;
	const unsigned int size = m_pFileSystem->Size(file);
	bool ok = size <= MAX_MODEL_FILE_SIZE;
	if (ok)
	{
		bytes.assign(size, '\0');
		ok = (size ? m_pFileSystem->Read(bytes.data(), static_cast<int>(size), file) : 0) == static_cast<int>(size);
	}
	m_pFileSystem->Close(file);
	return ok;
}

ModelCacheHandle CHostStudioModels::Load(const char *path)
{
	if (!path || !path[0])
		return MODEL_CACHE_INVALID_HANDLE;
	const ModelCacheHandle known = Find(path);
	if (known != MODEL_CACHE_INVALID_HANDLE)
		return known;

	std::string file;
	if (ReadFile(path, file))
		return Store(path, std::vector<uint8>(file.begin(), file.end()), true);

	// No model file: its source, written here.
	std::string source = path;
	const size_t dot = source.rfind('.');
	source = (dot == std::string::npos ? source : source.substr(0, dot)) + ".tmdl";
	if (!ReadFile(source, file))
	{
		DevWarning("Model %s not found\n", path);
		return Store(path, {}, false);
	}
	const std::string key = FoldedName(source);
	const auto written = m_Written.find(key);
	if (written != m_Written.end() && written->second.source == file)
	{
		MdlModel collision;
		collision.collisionBoxes = written->second.collisionBoxes;
		collision.collisionText = written->second.collisionText;
		return Store(path, written->second.bytes, false, &written->second.blocks, &collision);
	}
	MdlModel model;
	std::vector<std::string> problems;
	std::vector<uint8> bytes, blocks;
	std::string error;
	if (!ParseTmdl(file.data(), file.size(), source.c_str(), model, problems) ||
		!WriteStudioModel(model, bytes, &error, &blocks))
	{
		Warning("Model %s is refused: %s\n", path, problems.empty() ? error.c_str() : problems[0].c_str());
		return Store(path, {}, false);
	}
	Written kept{std::move(file), bytes, blocks, model.collisionBoxes, model.collisionText};
	const ModelCacheHandle handle = Store(path, std::move(bytes), true, &blocks, &model);
	if (!m_Models.back()->bytes.empty())
		m_Written[key] = std::move(kept);
	return handle;
}

ModelCacheHandle CHostStudioModels::Add(const char *path, const std::vector<uint8> &bytes,
	const std::vector<uint8> *animBlocks)
{
	if (!path || !path[0])
		return MODEL_CACHE_INVALID_HANDLE;
	const ModelCacheHandle known = Find(path);
	return known != MODEL_CACHE_INVALID_HANDLE ? known : Store(path, bytes, true, animBlocks);
}

ModelCacheHandle CHostStudioModels::Store(const char *path, std::vector<uint8> bytes, bool validate,
	const std::vector<uint8> *animBlocks, const MdlModel *source)
{
	Model *model = new Model();
	model->path = path;
	if (source && !source->collisionBoxes.empty())
	{
		for (const auto &box : source->collisionBoxes)
		{
			model->collideParts.push_back(std::make_unique<CPhysCollide>(box.first, box.second));
			// Its place in the set: what a saved game names it by (the
			// objects made from it keep copies that carry the number).
			model->collideParts.back()->SetCollideIndex(static_cast<int>(model->collideList.size()));
			model->collideList.push_back(model->collideParts.back().get());
		}
		model->collideText = source->collisionText;
		model->collideSet = PhysCollideSet{static_cast<int>(model->collideList.size()), model->collideList.data(),
			model->collideText.c_str()};
	}
	if (animBlocks)
	{
		model->hasBlockFile = true;
		model->blockFile = *animBlocks;
	}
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
		const StudioHeader *header = reinterpret_cast<const StudioHeader *>(model->bytes.data());
		for (int i = 0; i < header->m_nLocalSeqCount; i++)
		{
			if (header->LocalSeqAt(i)->m_nFlags & STUDIO_AUTOPLAY)
				model->autoplay.push_back(static_cast<uint16>(i));
		}
		model->blocks.resize(static_cast<size_t>(header->m_nAnimBlockCount));
		model->blockRefused.assign(static_cast<size_t>(header->m_nAnimBlockCount), false);
		m_ByHeader[header] = model;
	}
	m_ByPath.emplace(FoldedName(path), static_cast<ModelCacheHandle>(m_Models.size()));
	m_Models.push_back(model);
	return static_cast<ModelCacheHandle>(m_Models.size() - 1);
}

const PhysCollideSet *CHostStudioModels::CollisionSet(ModelCacheHandle handle) const
{
	if (handle < 0 || handle >= static_cast<ModelCacheHandle>(m_Models.size()))
		return nullptr;
	const Model *model = m_Models[static_cast<size_t>(handle)];
	return model->bytes.empty() || model->collideList.empty() ? nullptr : &model->collideSet;
}

const StudioHeader *CHostStudioModels::Header(ModelCacheHandle handle) const
{
	if (handle < 0 || handle >= static_cast<ModelCacheHandle>(m_Models.size()) ||
		m_Models[static_cast<size_t>(handle)]->bytes.empty())
		return nullptr;
	return reinterpret_cast<const StudioHeader *>(m_Models[static_cast<size_t>(handle)]->bytes.data());
}

CHostStudioModels::Model *CHostStudioModels::ModelOf(const StudioHeader *header)
{
	const auto found = m_ByHeader.find(header);
	return found != m_ByHeader.end() ? found->second : nullptr;
}

const VirtualModel *CHostStudioModels::GetVirtualModel(const StudioHeader *header)
{
	Model *model = ModelOf(header);
	if (!model || header->m_nIncludeModelCount == 0)
		return nullptr;
	if (!model->virtualModelTried)
	{
		model->virtualModelTried = true;
		ModelCacheHandle self = MODEL_CACHE_INVALID_HANDLE;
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

	auto refuse = [&](const char *problem) -> const uint8 * {
		Warning("Animation block %d of model %s is refused: %s\n", block, model->path.c_str(), problem);
		model->blockRefused[static_cast<size_t>(block - 1)] = true;
		return nullptr;
	};
	std::string file;
	if (model->hasBlockFile)
		file.assign(model->blockFile.begin(), model->blockFile.end());
	else if (!ReadFile(header->AnimBlockName(), file))
		return refuse("its block file cannot be read");
	const StudioAnimBlock where = header->AnimBlockAt(block);
	if (where.m_nEnd <= where.m_nStart || static_cast<size_t>(where.m_nEnd) > file.size())
		return refuse("it does not lie inside the block file");
	std::vector<uint8> bytes(file.begin() + where.m_nStart, file.begin() + where.m_nEnd);
	const StudioModelReport report =
		ValidateAnimationBlock(model->bytes.data(), model->bytes.size(), block, bytes.data(), bytes.size());
	if (!report.IsValid())
		return refuse(report.problems[0].c_str());
	loaded = std::move(bytes);
	return loaded.data();
}

void CHostStudioModels::UnloadAnimBlocks()
{
	for (Model *model : m_Models)
	{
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
