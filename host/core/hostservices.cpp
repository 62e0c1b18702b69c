// The smaller engine services of the host.
#include "host/core/hostservices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "engine/icvar.h"
#include "engine/ienginetrace.h"
#include "engine/ifilesystem.h"
#include "host/core/foldedname.h"
#include "host/net/hostclients.h"
#include "host/physics/physicscollision.h"
#include "host/world/world.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// The name must be longer than the extension, so a bare ".mdl" does not count. For "a.mdl" the
// last 4 of its 5 characters are compared, ignoring case.
bool HasExtension(const char *name, const char *extension)
{
	const size_t length = strlen(name);
	const size_t extensionLength = strlen(extension);
	return length > extensionLength && strcasecmp(name + length - extensionLength, extension) == 0;
}
} // namespace

CHostModelInfo::~CHostModelInfo()
{
	// The model cache and the listener's owner may already be gone.
	m_pModelCache = nullptr;
	m_PrecacheResetListener = nullptr;
	// Moves the precached records over to the spare list, so the loop below finds every record
	// there and deletes it once. With both pointers cleared above, this makes no call into the
	// cache or the listener.
	ResetPrecache();
	for (EngineModel *model : m_SpareModels)
		delete model;
}

// Empties the precache table but keeps its records as spares for PrecacheModel to refill. A model
// pointer obtained earlier may therefore describe a different model later on, so it must not be
// kept across a reset.
void CHostModelInfo::ResetPrecache()
{
	// The listener runs first, while the precached models and their indices can still be looked
	// up.
	if (m_PrecacheResetListener)
		m_PrecacheResetListener();
	m_SpareModels.insert(m_SpareModels.end(), m_Precached.begin(), m_Precached.end());
	m_Precached.clear();
	m_PrecachedByNameNodes.Drop(m_PrecachedByName);
	// Zero means that no base is chosen. The next first precache takes it from the world again,
	// which may have another brush model limit by then.
	m_nFirstPrecached = 0;
	if (m_StudioModels.Count() > 0)
	{
		m_StudioModels.Clear();
		if (m_pModelCache)
			m_pModelCache->MoveFrameUnlockCounter();
	}
}

// Gives a model its index, or returns the one it has when the name is already known as a brush
// model or a precached one. A null or empty name and a full table give -1. A name with an unknown
// extension still takes a slot, with type MODEL_TYPE_BAD.
int CHostModelInfo::PrecacheModel(const char *name)
{
	if (!name || !name[0])
		return -1;
	const int existing = GetModelIndex(name);
	if (existing >= 0)
		return existing;
	// The first model fixes the base for the whole table, and a model's index is the base plus its
	// slot. With a brush model limit of 100 the base is 101, and the third model precached gets
	// 101 + 2 = 103.
	if (m_Precached.empty())
		m_nFirstPrecached = FirstPrecachedIndex();
	// The left side is the index this model would get, so MAX_MODEL_INDEX itself can still be
	// given out.
	if (m_nFirstPrecached + static_cast<int>(m_Precached.size()) > MAX_MODEL_INDEX)
	{
		Warning("Model precache table is full: %s\n", name);
		return -1;
	}
	// A spare record may hold the values of an earlier model, so each field used here is set again
	// below. A field added to the record needs its reset here too.
	EngineModel *model = TakeSpareOrNew(m_SpareModels);
	model->m_nStudioHandle = -1;
	model->m_nFrameCount = 1;
	model->m_Name.assign(name);
	if (HasExtension(name, ".mdl"))
		model->m_nType = MODEL_TYPE_STUDIO;
	else if (HasExtension(name, ".vmt") || HasExtension(name, ".spr"))
		model->m_nType = MODEL_TYPE_SPRITE;
	else
		model->m_nType = MODEL_TYPE_BAD;
	model->m_vecMins.Init();
	model->m_vecMaxs.Init();
	model->m_nBrushModel = -1;
	if (model->m_nType == MODEL_TYPE_STUDIO)
	{
		model->m_nStudioHandle = m_StudioModels.Load(name);
		const StudioHeader *header = m_StudioModels.Header(model->m_nStudioHandle);
		// Without a header the bounds stay zero, and the model keeps its slot and index all the
		// same.
		if (header)
		{
			model->m_vecMins = header->m_vecViewBBMin;
			model->m_vecMaxs = header->m_vecViewBBMax;
		}
	}
	if (model->m_nType == MODEL_TYPE_SPRITE)
		model->m_nFrameCount = ReadSpriteFrameCount(name);
	m_LookupName.assign(name);
	FoldName(m_LookupName);
	// Stores the slot, not the index. This must come before the push_back, while the size still
	// equals the new model's slot.
	m_PrecachedByNameNodes.Add(m_PrecachedByName, m_LookupName, m_Precached.size());
	m_Precached.push_back(model);
	return m_nFirstPrecached + static_cast<int>(m_Precached.size()) - 1;
}

int CHostModelInfo::FirstPrecachedIndex() const
{
	// While models are precached the base must not move, or the indices already given out would
	// point at other models.
	if (m_nFirstPrecached > 0)
		return m_nFirstPrecached;
	// Brush model n is index n + 1; the world's table ends at its limit.
	return (m_pWorld ? m_pWorld->GetBrushModelLimit() : 0) + 1;
}

// Indices from the base up are precached slots, and lower ones go to the world. With nothing
// precached every index is the world's. A slot past the end of the table gives null.
const EngineModel *CHostModelInfo::GetModel(int modelIndex)
{
	if (!m_Precached.empty() && modelIndex >= m_nFirstPrecached)
	{
		const size_t slot = static_cast<size_t>(modelIndex - m_nFirstPrecached);
		return slot < m_Precached.size() ? m_Precached[slot] : nullptr;
	}
	return m_pWorld ? m_pWorld->GetModelByIndex(modelIndex) : nullptr;
}

int CHostModelInfo::GetModelIndex(const char *name)
{
	if (!name)
		return -1;
	// The world's names are asked first, so a brush model wins over a precached model of the same
	// name.
	const int brushIndex = m_pWorld ? m_pWorld->GetModelIndex(name) : -1;
	if (brushIndex >= 0)
		return brushIndex;
	// The folded name is built in a kept string: a lookup allocates nothing
	// once it has held a name as long.
	m_LookupName.assign(name);
	FoldName(m_LookupName);
	const auto found = m_PrecachedByName.find(m_LookupName);
	return found != m_PrecachedByName.end() ? m_nFirstPrecached + static_cast<int>(found->second) : -1;
}

int CHostModelInfo::ReadSpriteFrameCount(const char *name)
{
	// The sprite's material text is materials/<name>; "$frames" gives its
	// frame count. Without the file or the key a sprite has one frame.
	if (!m_pFileSystem || strstr(name, "..") || name[0] == '/' || strchr(name, '\\'))
		return 1;
	std::string &path = m_SpritePath;
	path.assign("materials/").append(name);
	FileHandle_t file = m_pFileSystem->Open(path.c_str(), "rb", "GAME");
	if (!file)
		return 1;
	const unsigned int size = m_pFileSystem->Size(file);
	std::string &text = m_SpriteText;
	// A file above 64 KiB is not read at all and counts as unreadable. A short read fails as well,
	// while an empty file passes and simply has no key.
	bool ok = size <= 65536;
	if (ok)
	{
		text.assign(size, '\0');
		ok = (size ? m_pFileSystem->Read(text.data(), static_cast<int>(size), file) : 0) == static_cast<int>(size);
	}
	m_pFileSystem->Close(file);
	char value[32];
	if (!ok || !FindMaterialVarText(text, "$frames", value, sizeof(value)))
		return 1;
	const long frames = strtol(value, nullptr, 10);
	// Text that is no number parses as 0 and gives one frame, as does a count above 65536; "8"
	// gives 8.
	return frames >= 1 && frames <= 65536 ? static_cast<int>(frames) : 1;
}

int CHostModelInfo::GetModelFrameCount(const EngineModel *model)
{
	// A studio model's frames are its bodies: every combination of its body
	// parts' sub-models.
	if (model && model->m_nType == MODEL_TYPE_STUDIO)
	{
		const StudioHeader *header = m_StudioModels.Header(model->m_nStudioHandle);
		// The sub-model counts are multiplied, a part without any counting as 1: parts with 2, 3
		// and 0 sub-models give 2 * 3 * 1 = 6. The loop stops once the product reaches 0x10000,
		// which keeps it well inside a long long, and the result is capped at that value.
		long long bodies = 1;
		for (int i = 0; header && i < header->m_nBodyPartCount && bodies < 0x10000; ++i)
		{
			const int count = header->BodyPartAt(i)->m_nModelCount;
			bodies *= count > 0 ? count : 1;
		}
		return static_cast<int>(bodies < 0x10000 ? bodies : 0x10000);
	}
	return model && model->m_nFrameCount > 1 ? model->m_nFrameCount : 1;
}

int CHostModelInfo::GetModelType(const EngineModel *model)
{
	return model ? model->m_nType : MODEL_TYPE_BAD;
}

// Either output may be null and is then skipped. A null model gives zero bounds.
void CHostModelInfo::GetModelRenderBounds(const EngineModel *model, float *mins, float *maxs)
{
	for (int i = 0; i < 3; ++i)
	{
		if (mins)
			mins[i] = model ? model->m_vecMins[i] : 0.0f;
		if (maxs)
			maxs[i] = model ? model->m_vecMaxs[i] : 0.0f;
	}
}

const char *CHostModelInfo::GetModelName(const EngineModel *model)
{
	return model ? model->m_Name.c_str() : "";
}

void CHostModelCache::BeginLock()
{
	++m_nLockDepth;
}

void CHostModelCache::EndLock()
{
	// An unmatched EndLock leaves the depth at zero, so the next BeginLock still counts from the
	// right place.
	if (m_nLockDepth == 0)
	{
		Warning("Model cache EndLock without BeginLock\n");
		return;
	}
	--m_nLockDepth;
}

// Returns the previous setting, so that a caller can put it back later. For a kind out of range it
// returns false and changes nothing.
bool CHostModelCache::SetAsyncLoad(int kind, bool enabled)
{
	if (kind < 0 || kind >= ASYNC_LOAD_KINDS)
		return false;
	const bool previous = m_bAsyncLoad[kind];
	m_bAsyncLoad[kind] = enabled;
	return previous;
}

void CHostUploadGameStats::InitConnection()
{
	++m_nInitConnections;
}

// A studio model answers with the first solid of its collision set. Anything else, a null model
// included, is passed to the physics collision together with the world.
const CPhysCollide *CHostModelInfo::GetCollisionModel(int modelIndex)
{
	const EngineModel *model = GetModel(modelIndex);
	if (model && model->m_nType == MODEL_TYPE_STUDIO)
	{
		const PhysCollideSet *collide = m_StudioModels.CollisionSet(model->m_nStudioHandle);
		return collide ? collide->solids[0] : nullptr;
	}
	return m_pPhysicsCollision ? m_pPhysicsCollision->BrushModelCollide(model, m_pWorld) : nullptr;
}

const PhysCollideSet *CHostModelInfo::GetCollisionModelSet(int modelIndex)
{
	const EngineModel *model = GetModel(modelIndex);
	if (model && model->m_nType == MODEL_TYPE_STUDIO)
		return m_StudioModels.CollisionSet(model->m_nStudioHandle);
	return m_pPhysicsCollision ? m_pPhysicsCollision->BrushModelCollideSet(GetModel(modelIndex), m_pWorld) : nullptr;
}

int CHostModelInfo::GetModelContents(int modelIndex)
{
	const EngineModel *model = GetModel(modelIndex);
	if (!model || model->m_nType != MODEL_TYPE_BRUSH || !m_pWorld)
		return 0;
	const std::vector<int32> *brushes = m_pWorld->GetBrushModelBrushes(model->m_nBrushModel);
	// The flags of all the model's brushes are merged: brushes with contents 1 and 2 give 3. A
	// model without brushes gives 0.
	int contents = 0;
	if (brushes)
	{
		for (int32 index : *brushes)
			contents |= m_pWorld->GetBrush(index).m_nContents;
	}
	return contents;
}

namespace
{
// The distinct surface names of a brush model's drawn sides.
std::vector<const std::string *> BrushModelMaterials(const CHostWorld *world, const EngineModel *model)
{
	// These point at the names inside the world's surfaces and are not copies, so they must not be
	// used after the world is emptied or loaded again.
	std::vector<const std::string *> names;
	if (!world || !model || model->m_nType != MODEL_TYPE_BRUSH)
		return names;
	const std::vector<int32> *brushes = world->GetBrushModelBrushes(model->m_nBrushModel);
	if (!brushes)
		return names;
	for (int32 index : *brushes)
	{
		const WorldBrush &brush = world->GetBrush(index);
		for (int side = 0; side < brush.m_nSideCount; ++side)
		{
			const WorldSurface &surface = world->GetSurface(world->GetSide(brush.m_nFirstSide + side).m_nSurface);
			if (surface.m_nFlags & TRACE_SURF_NODRAW)
				continue;
			// Names keep the order in which they are first met. That order is the material index
			// GetModelMaterialName takes, so count and name lookups agree as long as the world
			// stays the same.
			bool known = false;
			for (const std::string *name : names)
				known = known || *name == surface.m_Name;
			if (!known)
				names.push_back(&surface.m_Name);
		}
	}
	return names;
}
} // namespace

int CHostModelInfo::GetModelMaterialCount(const EngineModel *model)
{
	return static_cast<int>(BrushModelMaterials(m_pWorld, model).size());
}

const char *CHostModelInfo::GetModelMaterialName(const EngineModel *model, int index)
{
	const std::vector<const std::string *> names = BrushModelMaterials(m_pWorld, model);
	if (index < 0 || index >= static_cast<int>(names.size()))
		return nullptr;
	// The list is local to this call, but the string belongs to the world's surface, so the
	// pointer remains good after the return.
	return names[static_cast<size_t>(index)]->c_str();
}

bool CHostModelInfo::GetMaterialVarText(const char *material, const char *variable, char *out, int outSize)
{
	if (!m_pFileSystem || !material || !variable || !out || outSize <= 0 || !material[0] ||
		strstr(material, "..") || material[0] == '/' || strchr(material, '\\'))
		return false;
	// The material is named without its extension: "brick/wall" is read from
	// "materials/brick/wall.tmat".
	const std::string path = std::string("materials/") + material + ".tmat";
	FileHandle_t file = m_pFileSystem->Open(path.c_str(), "rb", "GAME");
	if (!file)
		return false;
	const unsigned int size = m_pFileSystem->Size(file);
	std::string text;
	bool ok = size <= 65536;
	if (ok)
	{
		text.assign(size, '\0');
		ok = (size ? m_pFileSystem->Read(text.data(), static_cast<int>(size), file) : 0) == static_cast<int>(size);
	}
	m_pFileSystem->Close(file);
	return ok && FindMaterialVarText(text, variable, out, outSize);
}

// A material counts as translucent when "$translucent" or "$additive" is a nonzero number, or else
// when "$alpha" is below 1: "0.5" counts, "1" does not. One whose file cannot be read is in the
// total but not among the translucent.
void CHostModelInfo::CountTranslucentMaterials(const EngineModel *model, int *translucent, int *total)
{
	*translucent = 0;
	*total = GetModelMaterialCount(model);
	for (int i = 0; i < *total; ++i)
	{
		const char *name = GetModelMaterialName(model, i);
		char value[64];
		bool blended = false;
		for (const char *flag : {"$translucent", "$additive"})
			blended = blended || (GetMaterialVarText(name, flag, value, sizeof(value)) && atoi(value) != 0);
		if (!blended && GetMaterialVarText(name, "$alpha", value, sizeof(value)))
			blended = atof(value) < 1.0;
		if (blended)
			++*translucent;
	}
}

bool CHostModelInfo::IsTranslucent(const EngineModel *model)
{
	int translucent, total;
	CountTranslucentMaterials(model, &translucent, &total);
	return translucent > 0;
}

// True only for a mix: 1 translucent material of 3 gives true, while 3 of 3 gives false although
// IsTranslucent is true.
bool CHostModelInfo::IsTranslucentTwoPass(const EngineModel *model)
{
	int translucent, total;
	CountTranslucentMaterials(model, &translucent, &total);
	return translucent > 0 && translucent < total;
}

// The first match wins and the name is compared without case. In "$alpha" "0.5" the second token
// is copied out because the one before it was the variable. A value too long for the buffer is cut
// to fit. Without a match, or with the variable as the last token, the result is false and the
// buffer is untouched.
bool FindMaterialVarText(const std::string &text, const char *variable, char *out, int outSize)
{
	// Tokens: quoted strings or runs of non-blank characters; "//" comments
	// and braces are skipped. The variable's value is the token after it.
	std::string previous;
	size_t at = 0;
	while (at < text.size())
	{
		const char c = text[at];
		if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}')
		{
			++at;
			continue;
		}
		// Only checked where a token would begin, so an unquoted "a//b" stays one token.
		if (c == '/' && at + 1 < text.size() && text[at + 1] == '/')
		{
			at = text.find('\n', at);
			at = at == std::string::npos ? text.size() : at;
			continue;
		}
		std::string token;
		if (c == '"')
		{
			// A quote that is never closed takes the rest of the text as its token.
			const size_t end = text.find('"', at + 1);
			token = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
			at = end == std::string::npos ? text.size() : end + 1;
		}
		else
		{
			const size_t start = at;
			while (at < text.size() && !strchr(" \t\r\n{}\"", text[at]))
				++at;
			token = text.substr(start, at - start);
		}
		if (!previous.empty() && !strcasecmp(previous.c_str(), variable))
		{
			snprintf(out, static_cast<size_t>(outSize), "%s", token.c_str());
			return true;
		}
		previous = token.empty() ? std::string(" ") : token;
	}
	return false;
}

const StudioHeader *CHostModelInfo::GetStudiomodel(const EngineModel *model)
{
	return model ? m_StudioModels.Header(model->m_nStudioHandle) : nullptr;
}

const VirtualModel *CHostModelInfo::GetVirtualModel(const StudioHeader *header)
{
	return m_StudioModels.GetVirtualModel(header);
}

const StudioHeader *CHostModelInfo::FindStudioHeader(ModelCacheHandle handle)
{
	return m_StudioModels.Header(handle);
}

int CHostModelInfo::GetAutoplayList(const StudioHeader *header, const uint16 **list)
{
	return m_StudioModels.GetAutoplayList(header, list);
}

const uint8 *CHostModelInfo::GetAnimBlock(const StudioHeader *header, int block)
{
	return m_StudioModels.GetAnimBlock(header, block);
}

// A missing file and an empty one both give an empty string, which StartAsyncLoading reports as a
// failure. After a short read the bytes that did arrive are kept.
std::string CHostSceneFileCache::ReadScene(const std::string &name) const
{
	if (!m_pFiles)
		return std::string();
	FileHandle_t file = m_pFiles->Open(name.c_str(), "rb", "GAME");
	if (file == FILESYSTEM_INVALID_HANDLE)
		return std::string();
	std::string bytes(m_pFiles->Size(file), '\0');
	const int read = bytes.empty() ? 0 : m_pFiles->Read(bytes.data(), static_cast<int>(bytes.size()), file);
	m_pFiles->Close(file);
	bytes.resize(read > 0 ? static_cast<size_t>(read) : 0);
	return bytes;
}

// Returns the scene's position in two parallel lists, names and bytes, which must grow together.
// Names are compared exactly, case included. A failed read is kept as an empty entry, so the file
// is not tried again before Reload.
int CHostSceneFileCache::FindOrRead(const char *sceneName)
{
	if (!sceneName || !sceneName[0])
		return -1;
	for (size_t i = 0; i < m_SceneNames.size(); i++)
	{
		if (m_SceneNames[i] == sceneName)
			return static_cast<int>(i);
	}
	m_SceneNames.emplace_back(sceneName);
	m_SceneBytes.push_back(ReadScene(m_SceneNames.back()));
	return static_cast<int>(m_SceneNames.size()) - 1;
}

void CHostSceneFileCache::FindOrLoadScene(const char *sceneName)
{
	FindOrRead(sceneName);
}

void CHostSceneFileCache::OutputStatus()
{
	size_t bytes = 0;
	for (const std::string &scene : m_SceneBytes)
		bytes += scene.size();
	Msg("Scene file cache: %d scenes, %d bytes\n", static_cast<int>(m_SceneNames.size()), static_cast<int>(bytes));
}

// Reads each known scene again in place, so positions stay the same and a file that was missing
// before can now be found.
void CHostSceneFileCache::Reload()
{
	m_nReloads++;
	for (size_t i = 0; i < m_SceneNames.size(); i++)
		m_SceneBytes[i] = ReadScene(m_SceneNames[i]);
}

// The callback runs before this returns, with no loading in the background. The data it gets is
// valid only during the call, because the copy ends with this function.
void CHostSceneFileCache::StartAsyncLoading(ISceneFileCacheCallback *callback, const char *sceneName)
{
	if (!callback)
		return;
	const int index = FindOrRead(sceneName);
	if (index < 0 || m_SceneBytes[static_cast<size_t>(index)].empty())
	{
		callback->OnSceneDataLoaded(sceneName ? sceneName : "", false, 0, nullptr);
		return;
	}
	// A copy: the callback may ask the cache for more files.
	const std::string bytes = m_SceneBytes[static_cast<size_t>(index)];
	// The size is checked first because memcmp reads four bytes, and a scene may be shorter.
	const bool binary = bytes.size() >= 4 && memcmp(bytes.data(), "xvcd", 4) == 0;
	callback->OnSceneDataLoaded(sceneName, binary, bytes.size(), bytes.data());
}

// ---------------------------------------------------------------------------
// Voice routing

namespace
{
// The console command is a plain function without an object, so it reaches the voice server
// through this pointer. The server constructed last is the one it prints.
CHostVoiceServer *s_pVoiceServer = nullptr;

void HostVoiceCommand()
{
	if (s_pVoiceServer)
		s_pVoiceServer->PrintRouting();
}

ConCommand host_voice_command("host_voice", HostVoiceCommand,
	"Print, for each connected client, the clients whose voice it hears", FCVAR_UNLINKED);
} // namespace

CHostVoiceServer::CHostVoiceServer()
{
	s_pVoiceServer = this;
}

CHostVoiceServer::~CHostVoiceServer()
{
	// Takes the command off the console if it is still registered, so it cannot be run on a
	// destroyed server.
	SetClients(nullptr);
	// A server constructed later may have taken the pointer over, and it must then stay.
	if (s_pVoiceServer == this)
		s_pVoiceServer = nullptr;
}

// The command is registered only on the change from no clients to some, and removed on the change
// back. Replacing one client list by another therefore does not register it twice. The pointer is
// stored last because both tests need the old one.
void CHostVoiceServer::SetClients(const CHostClients *clients)
{
	if (clients && !m_pClients)
		GetCVarIF()->RegisterConCommandBase(&host_voice_command);
	else if (!clients && m_pClients)
		GetCVarIF()->UnregisterConCommandBase(&host_voice_command);
	m_pClients = clients;
}

bool CHostVoiceServer::GetClientListening(int receiver, int sender)
{
	if (!InRange(receiver) || !InRange(sender))
		return false;
	// Client numbers start at 1 and bits at 0: sender 3 is bit 2 of the receiver's mask. An
	// invalid number on either side reads as not heard.
	return (m_Hears[receiver] >> (sender - 1)) & 1;
}

bool CHostVoiceServer::SetClientListening(int receiver, int sender, bool listen)
{
	if (!InRange(receiver) || !InRange(sender))
		return false;
	// The 64-bit constant matters for high numbers: sender 40 would need bit 39, which a shifted
	// int does not have.
	const unsigned long long bit = 1ull << (sender - 1);
	if (listen)
		m_Hears[receiver] |= bit;
	else
		m_Hears[receiver] &= ~bit;
	return true;
}

void CHostVoiceServer::PrintRouting() const
{
	if (!m_pClients)
		return;
	for (int receiver = 1; receiver <= MAX_VOICE_CLIENTS; ++receiver)
	{
		if (!m_pClients->IsConnected(receiver))
			continue;
		std::string heard;
		for (int sender = 1; sender <= MAX_VOICE_CLIENTS; ++sender)
		{
			// Uses the same bit layout as GetClientListening: a mask of 5 prints as "hears 1 3".
			if ((m_Hears[receiver] >> (sender - 1)) & 1)
				heard += " " + std::to_string(sender);
		}
		Msg("voice: %d \"%s\" hears%s\n", receiver, m_pClients->GetName(receiver),
			heard.empty() ? " nobody" : heard.c_str());
	}
}
