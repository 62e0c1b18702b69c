// The engine services of the host for the client library.
#include "host/core/clientservices.h"
#include "host/core/texttokens.h"

#include "game/ibaseclientdll.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <utility>
#include <vector>

#include "host/core/engineserver.h"
#include "host/core/hostconsole.h"
#include "host/core/hostfilesystem.h"
#include "host/core/journal.h"
#include "host/input/inputsystem.h"
#include "host/sound/sentences.h"
#include "host/vgui/vguicommands.h"
#include "host/net/hostclients.h"
#include "host/net/localclient.h"
#include "host/render/hostframe.h"
#include "host/render/materialsystem.h"
#include "host/render/renderservices.h"
#include "host/render/worldrender.h"
#include "host/sound/wavefile.h"
#include "host/core/hostservices.h"
#include "host/world/world.h"
#include "host/world/worldleaves.h"
#include "tier1/gammatables.h"
#include "tier1/mathlib.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

// The loading-image switch (registered with the local client's entries).
extern ConVar host_loading;
// The pause switch (registered with them too).
extern ConVar host_paused;

// While the local client is in the game it knows the players its newest
// update told it of; otherwise the host's clients answer.
namespace
{
// A player's lasting identity: bots share "BOT", the others are known by
// their name (the host has no accounts).
void FillIdentity(EnginePlayerInfo &info)
{
	// Reads the name and the bot mark from the record, so both must be filled in before this is
	// called.
	if (info.m_bFakePlayer)
		V_CopyString(info.m_szIdentity, "BOT", sizeof(info.m_szIdentity));
	else
	{
		// Cut to the identity's 32 characters.
		V_CopyString(info.m_szIdentity, "PLAYER:", sizeof(info.m_szIdentity));
		// A player named "Ann" becomes "PLAYER:Ann". Two players of the same name would share an
		// identity.
		V_AppendString(info.m_szIdentity, info.m_szName, sizeof(info.m_szIdentity));
	}
}
} // namespace

bool CHostEngineClient::GetPlayerInfo(int clientIndex, EnginePlayerInfo *info)
{
	if (!info)
		return false;
	if (m_pLocalClient && m_pLocalClient->IsInGame())
	{
		int userId = 0;
		std::string name;
		if (!m_pLocalClient->GetKnownPlayer(clientIndex, userId, name))
			return false;
		// The record is cleared only once the player is known, so a false answer leaves the
		// caller's record as it was.
		memset(info, 0, sizeof(*info));
		V_CopyString(info->m_szName, name.c_str(), sizeof(info->m_szName));
		info->m_nUserID = userId;
		// The local client's lookup gives just the id and the name; whether the player is a bot
		// still comes from the host's clients, and without them it reads as false.
		info->m_bFakePlayer = m_pClients && m_pClients->IsFake(clientIndex);
		info->m_CustomFiles[0] = CustomFileOf(clientIndex);
		FillIdentity(*info);
		return true;
	}
	if (!m_pClients || !m_pClients->IsConnected(clientIndex))
		return false;
	memset(info, 0, sizeof(*info));
	V_CopyString(info->m_szName, m_pClients->GetName(clientIndex), sizeof(info->m_szName));
	info->m_nUserID = m_pClients->GetUserId(clientIndex);
	info->m_bFakePlayer = m_pClients->IsFake(clientIndex);
	info->m_CustomFiles[0] = CustomFileOf(clientIndex);
	FillIdentity(*info);
	return true;
}

int CHostEngineClient::GetPlayerForUserID(int userId)
{
	if (m_pLocalClient && m_pLocalClient->IsInGame())
		return m_pLocalClient->GetKnownPlayerForUserId(userId);
	if (!m_pClients)
		return 0;
	// Client indices start at 1, which leaves 0 free to mean that no connected client has the id.
	for (int clientIndex = 1; clientIndex <= CHostClients::MAX_CLIENT_SLOTS; ++clientIndex)
	{
		if (m_pClients->IsConnected(clientIndex) && m_pClients->GetUserId(clientIndex) == userId)
			return clientIndex;
	}
	return 0;
}

bool CHostEngineClient::IsDrawingLoadingImage()
{
	return host_loading.GetInt() != 0;
}

bool CHostEngineClient::IsPaused()
{
	return host_paused.GetInt() != 0;
}

INetChannelInfo *CHostEngineClient::GetNetChannelInfo()
{
	return m_pLocalClient ? m_pLocalClient->GetNetChannelInfo() : nullptr;
}

const TextMessageRecord *CHostEngineClient::TextMessageGet(const char *name)
{
	if (!m_bTitlesRead && m_pFileSystem)
	{
		// Set before the file is opened, so a missing file is tried once and not again at each
		// lookup. Without a file system the flag stays clear and a later call can still read the
		// titles.
		m_bTitlesRead = true;
		if (FileHandle_t file = m_pFileSystem->Open("scripts/titles.txt", "rb", "GAME"))
		{
			std::string text(m_pFileSystem->Size(file), '\0');
			const int read = text.empty() ? 0 : m_pFileSystem->Read(text.data(), static_cast<int>(text.size()), file);
			m_pFileSystem->Close(file);
			// The read may give fewer bytes than the size promised, or fail; the text is cut to
			// what arrived, so the parser does not see the zero filling as part of it.
			text.resize(read > 0 ? static_cast<size_t>(read) : 0);
			m_Titles.Parse(text.c_str());
		}
	}
	return m_Titles.Find(name);
}

void CHostEngineClient::ClientCmd(const char *text)
{
	if (!m_pConsole || !text)
		return;
	// Text and newline go in as one piece, so the command reaches the console complete.
	m_pConsole->AddTypedText((std::string(text) + "\n").c_str());
}

int CHostEngineClient::Cmd_Argc()
{
	return m_pConsole ? m_pConsole->CurrentArgs().ArgC() : 0;
}

const char *CHostEngineClient::Cmd_Argv(int index)
{
	return m_pConsole ? m_pConsole->CurrentArgs().Arg(index) : "";
}

void CHostEngineClient::GetViewAngles(QAngle &angles)
{
	// The object's own angles serve only while there is no local client. SetViewAngles makes the
	// same choice, so a value set is read back from the place it went to; neither call carries
	// angles over when a local client is attached later.
	angles = m_pLocalClient ? m_pLocalClient->GetViewAngles() : m_ViewAngles;
}

void CHostEngineClient::SetViewAngles(const QAngle &angles)
{
	if (m_pLocalClient)
		m_pLocalClient->SetViewAngles(angles);
	else
		m_ViewAngles = angles;
}

int CHostEngineClient::GetLocalPlayer()
{
	const int index = m_pLocalClient ? m_pLocalClient->GetClientIndex() : -1;
	// A missing client and an index not yet given both come out as 0, so callers need a single
	// test for "no local player".
	return index > 0 ? index : 0;
}

void CHostEngineClient::FireEvents()
{
	// Counted even when there is no frame to fire the temporary entities from.
	++m_nFireEventsCalls;
	CClientFrame *frame = m_pLocalClient ? m_pLocalClient->GetFrame() : nullptr;
	if (frame)
		frame->FireTempEntities();
}

bool CHostEngineClient::IsInGame()
{
	return m_pLocalClient && m_pLocalClient->IsInGame();
}

bool CHostEngineClient::IsConnected()
{
	return m_pLocalClient && m_pLocalClient->IsConnected();
}

int CHostEngineClient::GetLevelLeafCount()
{
	return m_pLeaves ? m_pLeaves->LeafCount() : 0;
}

ISpatialQuery *CHostEngineClient::GetBSPTreeQuery()
{
	// A world without leaves gives null, not an empty query, so the caller has to test the pointer
	// before asking it for anything.
	return m_pLeaves && m_pLeaves->LeafCount() > 0 ? m_pLeaves : nullptr;
}

int CHostEngineClient::GetLeavesArea(const int *leaves, int count)
{
	// Without leaf data a list with leaves in it gets -1, and an empty list gets 0.
	return m_pLeaves ? m_pLeaves->LeavesArea(leaves, count) : (count > 0 ? -1 : 0);
}

bool CHostEngineClient::CullBox(const Vector &mins, const Vector &maxs)
{
	return m_pRenderView && m_pRenderView->CullBox(mins, maxs);
}

const Matrix4x4 *CHostEngineClient::WorldToScreenMatrix()
{
	// The matrix is kept in this object and the pointer leads to it, so the next call overwrites
	// what an earlier caller still holds.
	return m_pRenderView && m_pRenderView->WorldToScreen(m_WorldToScreen) ? &m_WorldToScreen : nullptr;
}

bool CHostEngineClient::IsBoxInViewCluster(const Vector &mins, const Vector &maxs)
{
	// Without a render view the visibility tests answer true, while CullBox and IsOccluded answer
	// false: when nothing is known about the view, nothing is hidden.
	return !m_pRenderView || m_pRenderView->IsBoxInViewCluster(mins, maxs);
}

bool CHostEngineClient::DoesBoxTouchAreaFrustum(const Vector &mins, const Vector &maxs, int area)
{
	return !m_pRenderView || m_pRenderView->DoesBoxTouchAreaFrustum(mins, maxs, area);
}

bool CHostEngineClient::IsOccluded(const Vector &mins, const Vector &maxs)
{
	return m_pRenderView && m_pRenderView->IsOccluded(mins, maxs);
}

int CHostEngineClient::DecalIndexByName(const char *name)
{
	return m_pDecals ? m_pDecals->PrecachedDecalIndex(name) : -1;
}

const char *CHostEngineClient::DecalNameByIndex(int index)
{
	return m_pDecals ? m_pDecals->PrecachedDecalName(index) : "";
}

Vector CHostEngineClient::GetLightForPoint(const Vector &point, bool clamp)
{
	if (!m_pWorldRender)
		return IEngineClient::GetLightForPoint(point, clamp);
	float rgb[3];
	m_pWorldRender->LightAtPoint(point, rgb);
	return Vector(rgb[0], rgb[1], rgb[2]);
}

const char *CHostEngineClient::ParseFile(const char *data, char *token, int maxLength)
{
	return HostParseToken(data, token, maxLength);
}

const char *CHostEngineClient::GetMapEntitiesString()
{
	return m_pWorld ? m_pWorld->GetEntityText().c_str() : "";
}

const char *CHostEngineClient::GetLevelName()
{
	return m_pWorld ? m_pWorld->GetMapName().c_str() : "";
}

int CHostEngineClient::GetGameLumpVersion(int lumpId)
{
	const CHostWorld::GameLump *lump = m_pWorld ? m_pWorld->FindGameLump(static_cast<uint32>(lumpId)) : nullptr;
	return lump ? lump->m_nVersion : 0;
}

int CHostEngineClient::GetGameLumpSize(int lumpId)
{
	const CHostWorld::GameLump *lump = m_pWorld ? m_pWorld->FindGameLump(static_cast<uint32>(lumpId)) : nullptr;
	if (!lump || !m_pFileSystem)
		return 0;
	const std::string path = "maps/" + lump->m_File;
	FileHandle_t file = m_pFileSystem->Open(path.c_str(), "rb", "GAME");
	if (!file)
		return 0;
	const unsigned int size = m_pFileSystem->Size(file);
	m_pFileSystem->Close(file);
	// A lump over the limit reports 0, as a missing one does, so a caller that sizes its buffer by
	// this answer does not allocate for it. LoadGameLump applies the same limit again, because the
	// two calls open the file separately.
	if (size > static_cast<unsigned int>(kMaxGameLumpBytes))
	{
		Warning("Game lump %s is larger than %d bytes\n", path.c_str(), kMaxGameLumpBytes);
		return 0;
	}
	return static_cast<int>(size);
}

bool CHostEngineClient::LoadGameLump(int lumpId, void *buffer, int size)
{
	const CHostWorld::GameLump *lump = m_pWorld ? m_pWorld->FindGameLump(static_cast<uint32>(lumpId)) : nullptr;
	if (!lump || !m_pFileSystem || !buffer || size < 0)
		return false;
	const std::string path = "maps/" + lump->m_File;
	FileHandle_t file = m_pFileSystem->Open(path.c_str(), "rb", "GAME");
	if (!file)
		return false;
	const unsigned int fileSize = m_pFileSystem->Size(file);
	// The whole lump must fit: a file of 100 bytes with a buffer of 80 is refused before a byte is
	// read. An empty file succeeds and leaves the buffer untouched.
	bool read = fileSize <= static_cast<unsigned int>(size) && fileSize <= static_cast<unsigned int>(kMaxGameLumpBytes);
	// A short read counts as failure, though the buffer may by then hold part of the lump; its
	// contents mean something only after a true answer.
	if (read && fileSize > 0)
		read = m_pFileSystem->Read(buffer, static_cast<int>(fileSize), file) == static_cast<int>(fileSize);
	m_pFileSystem->Close(file);
	return read;
}

const EngineModel *CHostEngineClient::LoadModel(const char *name, bool prop)
{
	if (!m_pModelInfo || !name || !name[0])
		return nullptr;
	// The name is precached and not merely looked up, so asking for a model can add it to the
	// model table; a negative index means that failed.
	const int index = m_pModelInfo->PrecacheModel(name);
	return index >= 0 ? m_pModelInfo->GetModel(index) : nullptr;
}

// A style is a string of letters played at ten a second and repeated. 'a' gives 0, 'm' gives 12 /
// 12 = 1 and 'z' about 2.08. With three letters at time 1.25 the frame is 12 % 3 = 0, the first
// letter.
float CHostEngineClient::LightStyleValue(int style)
{
	const char *text = m_pDecals ? m_pDecals->GetLightStyle(style) : "";
	const size_t length = strlen(text);
	// An empty style is steady full light; the return also keeps the remainder below from dividing
	// by zero.
	if (length == 0)
		return 1.0f;
	// A missing or negative time counts as 0: a negative remainder turned into size_t would index
	// far outside the text.
	const float time = m_pClientTime && *m_pClientTime > 0.0f ? *m_pClientTime : 0.0f;
	const size_t frame = static_cast<size_t>(static_cast<int64>(time * 10.0f) % static_cast<int64>(length));
	return (text[frame] - 'a') / 12.0f;
}

void CHostEngineClient::ComputeDynamicLighting(const Vector &point, const Vector *normal, Vector &colour)
{
	float rgb[3] = {0.0f, 0.0f, 0.0f};
	if (m_pWorldRender)
		m_pWorldRender->DynamicLightAtPoint(point, normal, rgb);
	colour.Init(rgb[0], rgb[1], rgb[2]);
}

void CHostEngineClient::LinearToGamma(const float *linear, float *gamma)
{
	// Only values above zero reach the conversion; zero and negative ones give 0 directly.
	for (int i = 0; i < 3; ++i)
		gamma[i] = linear[i] > 0.0f ? LinearToGamma22(linear[i]) : 0.0f;
}

bool CHostEngineClient::TraceLineMaterialAndLighting(const Vector &start, const Vector &end, Vector &diffuseLight,
	Vector &baseColour)
{
	// Filled through locals, so a line that finds no surface light leaves the caller's two vectors
	// to the base class's answer.
	float light[3], base[3];
	if (!m_pWorldRender || !m_pWorldRender->SurfaceLightAlongLine(start, end, light, base))
		return IEngineClient::TraceLineMaterialAndLighting(start, end, diffuseLight, baseColour);
	diffuseLight.Init(light[0], light[1], light[2]);
	baseColour.Init(base[0], base[1], base[2]);
	return true;
}

int CHostEngineClient::GetTickCount()
{
	return m_pLocalClient ? m_pLocalClient->GetTickCount() : 0;
}

void CHostEngineClient::ServerCmd(const char *text, bool reliable)
{
	if (m_pLocalClient && text)
		m_pLocalClient->ServerCommand(text);
}

void CHostEngineClient::Con_NPrintf(int position, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	// The argument list can be walked only once, so the formatted text comes back from the journal
	// step and is reused for the local client.
	const std::string text = JournalNotifyLine(position, format, args);
	va_end(args);
	if (m_pLocalClient)
		m_pLocalClient->NoteNumberedLine(text.c_str());
}

void CHostEngineClient::Con_NXPrintf(const ConNPrintInfo *info, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	JournalNotifyLine(info ? info->index : 0, format, args);
	va_end(args);
}

std::string CHostEngineClient::JournalNotifyLine(int line, const char *format, va_list args)
{
	char text[4096];
	// Text longer than the buffer is cut, and both the journal and the caller get the cut form. It
	// is formatted even without a journal, because Con_NPrintf needs the result.
	V_FormatToBufferV(text, sizeof(text), format, args);
	if (m_pJournal)
		m_pJournal->Add("notify").Set("line", line).Set("text", text).Set("source", "client");
	return text;
}

// ---------------------------------------------------------------------------
// The client's model information.

const PhysCollideSet *CHostModelInfoClient::GetCollisionModelSet(int modelIndex)
{
	// This class keeps no model table of its own. Here and in the plain lookups below the question
	// goes to the server's model information, and without it the answer is the one for an unknown
	// model: null, -1, an empty name or the bad type.
	return m_pModelInfo ? m_pModelInfo->GetCollisionModelSet(modelIndex) : nullptr;
}

const StudioHeader *CHostModelInfoClient::GetStudiomodel(const EngineModel *model)
{
	return m_pModelInfo ? m_pModelInfo->GetStudiomodel(model) : nullptr;
}

const VirtualModel *CHostModelInfoClient::GetVirtualModel(const StudioHeader *header)
{
	return m_pModelInfo ? m_pModelInfo->GetVirtualModel(header) : nullptr;
}

const StudioHeader *CHostModelInfoClient::FindStudioHeader(ModelCacheHandle handle)
{
	return m_pModelInfo ? m_pModelInfo->FindStudioHeader(handle) : nullptr;
}

const uint8 *CHostModelInfoClient::GetAnimBlock(const StudioHeader *header, int block)
{
	return m_pModelInfo ? m_pModelInfo->GetAnimBlock(header, block) : nullptr;
}

int CHostModelInfoClient::GetAutoplayList(const StudioHeader *header, const uint16 **list)
{
	// Without model information the caller's list pointer is set to null along with the count of
	// 0, so it does not keep an old value.
	if (m_pModelInfo)
		return m_pModelInfo->GetAutoplayList(header, list);
	*list = nullptr;
	return 0;
}

const EngineModel *CHostModelInfoClient::GetModel(int modelIndex)
{
	return m_pModelInfo ? m_pModelInfo->GetModel(modelIndex) : nullptr;
}

int CHostModelInfoClient::GetModelIndex(const char *name)
{
	return m_pModelInfo ? m_pModelInfo->GetModelIndex(name) : -1;
}

const char *CHostModelInfoClient::GetModelName(const EngineModel *model)
{
	return m_pModelInfo ? m_pModelInfo->GetModelName(model) : "";
}

int CHostModelInfoClient::GetModelType(const EngineModel *model)
{
	return m_pModelInfo ? m_pModelInfo->GetModelType(model) : MODEL_TYPE_BAD;
}

void CHostModelInfoClient::GetModelRenderBounds(const EngineModel *model, Vector &mins, Vector &maxs)
{
	// Zeroed first, so a null model or missing model information gives an empty box, and
	// GetModelRadius then gives 0.
	mins.Init();
	maxs.Init();
	// The callee takes the address of the first component and fills three floats from it, which
	// relies on x, y and z lying side by side in Vector.
	if (m_pModelInfo && model)
		m_pModelInfo->GetModelRenderBounds(model, &mins.x, &maxs.x);
}

int CHostModelInfoClient::GetModelMaterialCount(const EngineModel *model)
{
	if (!m_pWorldRender || !model || model->m_nType != MODEL_TYPE_BRUSH)
		return 0;
	// A null array with room for 0 asks for the number alone; GetModelMaterials makes the same
	// call with an array to fill.
	return m_pWorldRender->BrushModelMaterials(model->m_nBrushModel, nullptr, 0);
}

void CHostModelInfoClient::GetModelMaterials(const EngineModel *model, int count, IMaterial **materials)
{
	if (m_pWorldRender && model && model->m_nType == MODEL_TYPE_BRUSH && materials && count > 0)
		m_pWorldRender->BrushModelMaterials(model->m_nBrushModel, materials, count);
}

float CHostModelInfoClient::GetModelRadius(const EngineModel *model)
{
	Vector mins, maxs;
	GetModelRenderBounds(model, mins, maxs);
	// Half the diagonal of the box: mins (-3, -4, 0) and maxs (3, 4, 0) give a diagonal of 10 and
	// a radius of 5. It is measured about the middle of the box, which need not be the model's
	// origin.
	return (maxs - mins).Length() * 0.5f;
}

// Gives the opacity of a sphere from its width on screen: 255 at the larger size and above, 0 at
// the smaller and below, a straight ramp between. With a 90 degree view, radius 32, distance 1024
// and a screen 1024 wide, the width is 32 pixels; sizes 16 and 48 at scale 1 then give 255 * 16 /
// 32, about 127.
unsigned char CHostModelInfoClient::ScreenFade(float minSize, float maxSize, int screenWidth, const Vector &centre,
	float radius, float fadeScale) const
{
	const CViewSetupRecord *view = m_pRenderView ? m_pRenderView->DrawnView() : nullptr;
	// Equal sizes leave no range to fade over and would make the last division one by zero, so
	// they mean no fading. An orthographic view has no shrinking with distance, so it does not
	// fade either.
	if (fadeScale <= 0.0f || minSize == maxSize || !view || view->ortho)
		return 255;
	// The two sizes may be given in either order.
	const float smaller = std::min(minSize, maxSize) * fadeScale;
	const float larger = std::max(minSize, maxSize) * fadeScale;
	const float distance = (centre - view->origin).Length();
	// pi / 360 halves the field of view and turns degrees into radians in one step.
	const float halfAngle = view->fov * (3.14159265f / 360.0f);
	float sine, cosine;
	MathSinCos(halfAngle, sine, cosine);
	// An eye inside the sphere sees it at full size. The test also keeps a distance of 0 out of
	// the division below when the radius is not negative.
	if (distance <= radius || sine <= 0.0f)
		return 255;
	// Cosine over sine is one over the tangent of the half angle, so a narrower view makes the
	// sphere wider. A screen width of 0 takes the width of the view itself.
	const float width = radius * static_cast<float>(screenWidth > 0 ? screenWidth : view->width) * cosine /
						(distance * sine);
	if (width >= larger)
		return 255;
	if (width <= smaller)
		return 0;
	return static_cast<unsigned char>(255.0f * (width - smaller) / (larger - smaller));
}

unsigned char CHostModelInfoClient::ComputeLevelScreenFade(const Vector &centre, float radius, float fadeScale)
{
	// Level sizes are measured as if the screen were 1024 pixels wide, so the fade does not change
	// with the window's width.
	return ScreenFade(m_flMinScreenFadeSize, m_flMaxScreenFadeSize, 1024, centre, radius, fadeScale);
}

unsigned char CHostModelInfoClient::ComputeViewScreenFade(const Vector &centre, float radius, float fadeScale)
{
	// The 0 makes ScreenFade use the view's real width, so these sizes are in pixels of the view
	// being drawn.
	return ScreenFade(m_flMinViewFadeSize, m_flMaxViewFadeSize, 0, centre, radius, fadeScale);
}

bool CHostModelInfoClient::UsesFrameBufferTexture(const EngineModel *model)
{
	if (!model || !m_pRenderView || !m_pRenderView->MaterialSystem())
		return false;
	if (model->m_nType == MODEL_TYPE_BRUSH)
	{
		IMaterial *materials[64];
		// The count is cut to the array's size before the fetch, so a model with more materials
		// cannot write past its end.
		const int count = std::min(GetModelMaterialCount(model), 64);
		GetModelMaterials(model, count, materials);
		for (int i = 0; i < count; ++i)
		{
			if (materials[i] && materials[i]->NeedsPowerOfTwoFrameBufferTexture())
				return true;
		}
		return false;
	}
	std::string name = GetModelName(model);
	const size_t dot = name.rfind('.');
	// The extension goes only when the dot is in the last part of the path: "models/crate.mdl"
	// becomes "models/crate", while "models/v1.2/crate" stays whole.
	if (dot != std::string::npos && name.find('/', dot) == std::string::npos)
		name.resize(dot);
	IMaterial *material =
		m_pRenderView->MaterialSystem()->FindMaterial(name.c_str(), "Model textures", false, nullptr);
	// The search may answer with the error material; that says nothing about the model, so it
	// counts as not found.
	return material && !material->IsErrorMaterial() && material->NeedsPowerOfTwoFrameBufferTexture();
}

void CHostEngineClient::GetScreenSize(int &width, int &height)
{
	// Both sizes are 0 until a material system is set, so a caller that divides by them must test
	// first.
	width = m_pMaterials ? m_pMaterials->BackBuffer().Width() : 0;
	height = m_pMaterials ? m_pMaterials->BackBuffer().Height() : 0;
}

int CHostEngineClient::GetDXSupportLevel()
{
	return m_pHardwareConfig ? m_pHardwareConfig->GetDXSupportLevel() : 0;
}

void CHostEngineClient::GetUILanguage(char *buffer, int size)
{
	if (buffer && size > 0)
		V_CopyString(buffer, "english", size);
}

const char *CHostEngineClient::Key_LookupBinding(const char *binding)
{
	// Code 0 stands for "no key bound", so an unbound command, like a code without a name, gives
	// null and not an empty string.
	const int code = m_pBindings ? m_pBindings->KeyCodeForBinding(binding) : 0;
	const char *name = code > 0 ? NameOfKeyCode(code) : nullptr;
	if (!name)
		return nullptr;
	// The prefix is dropped and the rest put in lower case: "KEY_SPACE" becomes "space".
	if (strncmp(name, "KEY_", 4) == 0)
		name += 4;
	size_t i = 0;
	// The bound leaves room for the closing zero. The text is kept in this object, so a second
	// lookup overwrites the name the first one returned.
	for (; name[i] && i + 1 < sizeof(m_szKeyName); ++i)
		m_szKeyName[i] = static_cast<char>(tolower(static_cast<unsigned char>(name[i])));
	m_szKeyName[i] = '\0';
	return m_szKeyName;
}

bool CHostEngineClient::GetSentenceCaptionText(int sentenceIndex, char *buffer, int size)
{
	if (!buffer || size <= 0)
		return false;
	// Emptied before the index is checked, so a false answer for an unknown sentence still leaves
	// a terminated string.
	buffer[0] = '\0';
	if (!m_pSentenceStore || sentenceIndex < 0 || sentenceIndex >= m_pSentenceStore->Count())
		return false;
	// The name, then the words of the text, each after one space.
	std::string text = m_pSentenceStore->Name(sentenceIndex);
	const std::string words = m_pSentenceStore->Text(sentenceIndex);
	size_t start = words.find_first_not_of(" \t");
	// Runs of spaces and tabs shrink to one space: the name "HI" with the text "  hello   there"
	// gives "HI hello there". When the last word reaches the end of the text, start becomes npos
	// and the loop stops.
	while (start != std::string::npos)
	{
		const size_t end = words.find_first_of(" \t", start);
		text.append(" ").append(words.substr(start, end == std::string::npos ? std::string::npos : end - start));
		start = end == std::string::npos ? end : words.find_first_not_of(" \t", end);
	}
	V_CopyString(buffer, text.c_str(), size);
	return true;
}

CSpeechSentence *CHostEngineClient::GetSentence(int source)
{
	const auto found = m_Sentences.find(source);
	return found == m_Sentences.end() ? nullptr : found->second.m_pSentence;
}

float CHostEngineClient::GetSentenceLength(int source)
{
	const auto found = m_Sentences.find(source);
	return found == m_Sentences.end() ? 0.0f : found->second.m_flLength;
}

void CHostEngineClient::SetSentence(int source, CSpeechSentence *sentence, float length)
{
	// A null sentence removes the entry, after which GetSentence gives null and the length 0. The
	// table holds the bare pointer and does not free it, so the owner must clear the entry before
	// destroying the sentence.
	if (sentence)
		m_Sentences[source] = SourceSentence{sentence, length};
	else
		m_Sentences.erase(source);
}

bool CHostEngineClient::IsTakingScreenshot()
{
	return m_pFrame && m_pFrame->PendingScreenshots() > 0;
}

void *CHostEngineClient::SaveAllocMemory(size_t count, size_t size)
{
	// Zero counts and sizes are raised to 1, so an empty request still gets a block of its own.
	// calloc clears the memory and gives null when the product overflows.
	void *memory = calloc(count ? count : 1, size ? size : 1);
	if (memory)
		m_SaveMemory.insert(memory);
	return memory;
}

void CHostEngineClient::SaveFreeMemory(void *memory)
{
	// Only a block still in the set is freed, so a pointer from elsewhere, or one already released
	// here, is ignored.
	if (memory && m_SaveMemory.erase(memory))
		free(memory);
}

CHostEngineClient::~CHostEngineClient()
{
	// Blocks not given back die with this object, so no pointer from SaveAllocMemory may be used
	// after it.
	for (void *memory : m_SaveMemory)
		free(memory);
}

void CHostClientEngineTools::Keep(std::vector<std::string> &list, std::string text, size_t limit)
{
	// A full list drops its oldest entries down to half the limit: at a limit of 10, ten entries
	// become five and the new one makes six. Cutting in blocks keeps the costly erase at the front
	// from running for every new entry.
	if (list.size() >= limit)
		list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - limit / 2));
	list.push_back(std::move(text));
}

bool CHostClientEngineTools::PostToolMessage(int toolHandle, KeyValues *message)
{
	// A message is kept as one line, the tool's handle, its name and then key=value pairs, as in
	// "3 select index=7"; a null message leaves the handle alone.
	std::string line = std::to_string(toolHandle);
	if (!message)
	{
		Keep(m_Messages, std::move(line), kMaxMessages);
		return true;
	}
	line += ' ';
	line += message->GetKeyNameText();
	// Only values directly under the message are written; nested sections are passed over.
	for (KeyValues *value = message->FirstValueChild(); value; value = value->NextValueSibling())
	{
		line += ' ';
		line += value->GetKeyNameText();
		line += '=';
		// An address differs from run to run: only its presence is kept.
		if (value->GetValueType() == KeyValues::TYPE_PTR)
			line += value->ReadPointer() ? "(pointer)" : "(null)";
		else
			line += value->ReadString();
	}
	Keep(m_Messages, std::move(line), kMaxMessages);
	return true;
}

void CHostClientEngineTools::AdjustEngineViewport(int &x, int &y, int &width, int &height)
{
	// Without a viewport of its own the camera leaves the caller's numbers as they came in.
	if (!m_Camera.viewport)
		return;
	x = m_Camera.x;
	y = m_Camera.y;
	width = m_Camera.width;
	height = m_Camera.height;
}

bool CHostClientEngineTools::OverrideView(Vector &origin, QAngle &angles, float &fov)
{
	if (!m_Camera.view)
		return false;
	origin = m_Camera.origin;
	angles = m_Camera.angles;
	fov = m_Camera.fov;
	return true;
}

bool CHostClientEngineTools::OverrideMicrophone(Vector &origin, QAngle &angles)
{
	// The microphone has no switch of its own: it follows the camera's view, so sound is heard
	// from where the picture is taken.
	if (!m_Camera.view)
		return false;
	origin = m_Camera.origin;
	angles = m_Camera.angles;
	return true;
}

bool CHostEngineClient::CopyLocalFile(const char *source, const char *destination)
{
	std::string from, to;
	// Both names must pass normalising before they are used; the source is then joined to the
	// write directory by hand, so nothing but the normalised form may go into that path.
	if (!m_pFileSystem || !CHostFileSystem::NormaliseFileName(source, from) ||
		!CHostFileSystem::NormaliseFileName(destination, to))
		return false;
	const std::string &directory = m_pFileSystem->GetWriteDirectory(false);
	if (directory.empty())
		return false;
	// Only the write directory's own file: a peer's download, never a file
	// of the game's search paths.
	FILE *in = fopen((directory + "/" + from).c_str(), "rb");
	if (!in)
		return false;
	// The source is read whole and closed before the destination is opened for writing, so the
	// checks below can still refuse it without touching an existing destination.
	std::vector<uint8> bytes;
	bool tooLarge = false;
	uint8 chunk[4096];
	size_t got;
	while ((got = fread(chunk, 1, sizeof(chunk), in)) > 0)
	{
		// Tested before the chunk is added, so the buffer does not grow past the limit; a file of
		// exactly the limit still passes.
		if (bytes.size() + got > kMaxCopiedFileBytes)
		{
			tooLarge = true;
			break;
		}
		bytes.insert(bytes.end(), chunk, chunk + got);
	}
	fclose(in);
	if (tooLarge)
	{
		Warning("Not copying %s: larger than %u bytes\n", from.c_str(), static_cast<unsigned>(kMaxCopiedFileBytes));
		return false;
	}
	const size_t dot = to.rfind('.');
	float duration = 0.0f;
	// A destination ending in ".wav", in upper or lower case, must hold data that reads as a wave.
	// The duration is needed only for the call.
	if (dot != std::string::npos && strcasecmp(to.c_str() + dot, ".wav") == 0 &&
		!ReadWaveDuration(bytes.data(), bytes.size(), duration))
	{
		Warning("Not copying %s to %s: not a wave file\n", from.c_str(), to.c_str());
		return false;
	}
	const size_t slash = to.rfind('/');
	// The folders have to exist before the file is opened; a name without a slash needs none.
	if (slash != std::string::npos)
		m_pFileSystem->CreateDirHierarchy(to.substr(0, slash).c_str());
	FileHandle_t out = m_pFileSystem->Open(to.c_str(), "wb");
	if (!out)
		return false;
	const int written = bytes.empty() ? 0 : m_pFileSystem->Write(bytes.data(), static_cast<int>(bytes.size()), out);
	m_pFileSystem->Close(out);
	// A partly written file is removed, so a later reader does not take it for the complete one.
	if (written != static_cast<int>(bytes.size()))
	{
		m_pFileSystem->RemoveFile(to.c_str());
		return false;
	}
	return true;
}

void *CHostModelInfoClient::GetModelExtraData(const EngineModel *model)
{
	if (!model || !m_pModelInfo || m_pModelInfo->GetModelType(model) != MODEL_TYPE_SPRITE)
		return nullptr;
	// The client's data for a sprite is made at the first request and the same block is given out
	// afterwards, until ReleaseSpriteData.
	auto found = m_SpriteData.find(model);
	if (found != m_SpriteData.end())
		return found->second.data();
	// While the blocks are being released no new one is made: an insertion would change the table
	// that ReleaseSpriteData is walking.
	if (!m_pClient || m_bReleasingSpriteData)
		return nullptr;
	const int size = m_pClient->GetSpriteDataSize();
	if (size <= 0)
		return nullptr;
	// The block is in the table before the client initialises it, so a request for the same sprite
	// from inside InitSpriteModel finds it and does not start a second one.
	std::vector<uint8> &block = m_SpriteData[model];
	block.assign(static_cast<size_t>(size), 0);
	m_pClient->InitSpriteModel(const_cast<EngineModel *>(model), block.data());
	return block.data();
}

void CHostModelInfoClient::ReleaseSpriteData()
{
	// The flag goes up before the client is called, since its shutdown may ask for sprite data
	// again; existing blocks are still handed out, new ones refused.
	m_bReleasingSpriteData = true;
	if (m_pClient)
	{
		for (auto &entry : m_SpriteData)
			m_pClient->ShutdownSpriteModel(const_cast<EngineModel *>(entry.first));
	}
	// Cleared only after the shutdown calls, which may still need the blocks. Pointers from
	// GetModelExtraData end here, and once the flag is down a new request builds a fresh block.
	m_SpriteData.clear();
	m_bReleasingSpriteData = false;
}
