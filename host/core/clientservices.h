// The engine services the host hands to the client library beside the ones
// it shares with the server (console, file system, traces, partition, string
// tables, sounds, model cache, game events, random stream, debug overlay,
// panel hooks, scene-file cache, sound emitter) and beside its rendering
// (host/render/renderservices.h) and input (host/input/inputsystem.h): the
// engine client, the client's view of the model table and the client tool
// hooks, which keep a record of the events the client told them.
#pragma once

#include <cstdarg>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/iclientenginetools.h"
#include "engine/iengineclient.h"
#include "engine/imodelinfo.h"
#include "game_shared/util/matrix4x4.h"
#include "host/core/hostapi.h"
#include "host/core/titletexts.h"

class CHostClients;
class CHostConsole;
class CHostLocalClient;
class IBaseClientDLL;
class CHostJournal;
class CHostMaterialSystem;
class CHostMaterialSystemHardwareConfig;
class CHostFrame;
class CHostFileSystem;
class CEngineServer;
class CHostWorldLeaves;
class CHostRenderView;
class CHostWorldRender;
class CHostWorld;
class CHostModelInfo;
class CHostGameUIFuncs;
class CHostSentences;

// Player information from the host's clients: the name and user id of a
// connected client. The view angles, the local player, whether it is in the
// game, the tick and the commands it sends the server are the local client's
// (net/localclient): without one the angles are kept here, the local player
// is 0, the client is not in the game, the tick is 0 and commands go nowhere.
class HOST_API CHostEngineClient final : public IEngineClient
{
public:
	void SetClients(const CHostClients *clients) { m_pClients = clients; }
	void SetConsole(CHostConsole *console) { m_pConsole = console; }
	void SetLocalClient(CHostLocalClient *localClient) { m_pLocalClient = localClient; }
	// A player's record carries the custom-file checksum SetCustomFile gave
	// its client index (0, no logo, otherwise).
	bool GetPlayerInfo(int clientIndex, EnginePlayerInfo *info) override;
	static constexpr int kMaxCustomFilePlayers = 64;
	void SetCustomFile(int clientIndex, uint32 checksum)
	{
		if (clientIndex >= 1 && clientIndex <= kMaxCustomFilePlayers)
			m_CustomFiles[clientIndex - 1] = checksum;
	}
	int GetPlayerForUserID(int userId) override;
	// "host_loading" is 1.
	bool IsDrawingLoadingImage() override;
	bool IsPaused() override;
	INetChannelInfo *GetNetChannelInfo() override;
	int Cmd_Argc() override;
	const char *Cmd_Argv(int index) override;
	// Added to the host console's text (a newline ends it).
	void ClientCmd(const char *text) override;
	// Runs the local client's due temp entities (CClientFrame::FireTempEntities)
	// and counts the calls.
	void FireEvents() override;
	int FireEventsCalls() const { return m_nFireEventsCalls; }
	void GetViewAngles(QAngle &angles) override;
	void SetViewAngles(const QAngle &angles) override;
	int GetLocalPlayer() override;
	bool IsInGame() override;
	bool IsConnected() override;
	int GetTickCount() override;
	void ServerCmd(const char *text, bool reliable) override;
	// Journaled as "notify" (line, text) with source "client".
	void Con_NPrintf(int position, const char *format, ...) override __attribute__((format(printf, 3, 4)));
	// The same journal entry as Con_NPrintf on the info's line (its time,
	// colour and font are not kept).
	void Con_NXPrintf(const ConNPrintInfo *info, const char *format, ...) override
		__attribute__((format(printf, 3, 4)));
	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }
	// The occlusion limits the client set last (0, 0 before), kept for
	// tests and the occlusion of a future renderer.
	void SetOcclusionParameters(float maxOccludeeArea, float minOccluderArea) override
	{
		m_flMaxOccludeeArea = maxOccludeeArea;
		m_flMinOccluderArea = minOccluderArea;
	}
	float MaxOccludeeArea() const { return m_flMaxOccludeeArea; }
	float MinOccluderArea() const { return m_flMinOccluderArea; }
	// The screen is the material system's back buffer, the support level its
	// hardware configuration's; a screenshot is taken while one awaits the
	// frame.
	void SetRender(CHostMaterialSystem *materials, const CHostMaterialSystemHardwareConfig *config,
		const CHostFrame *frame)
	{
		m_pMaterials = materials;
		m_pHardwareConfig = config;
		m_pFrame = frame;
	}
	void GetScreenSize(int &width, int &height) override;
	int GetDXSupportLevel() override;
	bool IsTakingScreenshot() override;
	// Save memory for the client's saved-game blocks: zero-filled blocks
	// this object owns; any left are freed with it.
	void *SaveAllocMemory(size_t count, size_t size) override;
	void SaveFreeMemory(void *memory) override;
	// The host plays no speech: an audio source's sentence and length are
	// what SetSentence gave it (a test's), none and 0 otherwise.
	CSpeechSentence *GetSentence(int source) override;
	float GetSentenceLength(int source) override;
	void SetSentence(int source, CSpeechSentence *sentence, float length);
	// Within the write directory, through the file system the host sets; a
	// source above kMaxCopiedFileBytes or a ".wav" destination whose source
	// has no readable wave header is refused with a message.
	bool CopyLocalFile(const char *source, const char *destination) override;
	static constexpr size_t kMaxCopiedFileBytes = 1u << 20;
	void SetFileSystem(CHostFileSystem *fileSystem) { m_pFileSystem = fileSystem; }
	// The decal list is the server engine's precached decals (one host runs
	// both): the index it gave the name, -1 without a server engine.
	void SetDecals(const CEngineServer *server) { m_pDecals = server; }
	int DecalIndexByName(const char *name) override;
	const char *DecalNameByIndex(int index) override;
	// The level's leaves (host/world/worldleaves.h); without them the level
	// has none.
	void SetWorldLeaves(CHostWorldLeaves *leaves) { m_pLeaves = leaves; }
	int GetLevelLeafCount() override;
	ISpatialQuery *GetBSPTreeQuery() override;
	int GetLeavesArea(const int *leaves, int count) override;
	// The title texts of scripts/titles.txt, read on the first lookup.
	const TextMessageRecord *TextMessageGet(const char *name) override;
	// The interface's language is "english".
	void GetUILanguage(char *buffer, int size) override;
	// The lowest key the bind table binds to the command (the table given;
	// none without one): its name without "KEY_", lower-cased.
	void SetBindings(CHostGameUIFuncs *bindings) { m_pBindings = bindings; }
	const char *Key_LookupBinding(const char *binding) override;
	// The sentences of the engine's store (none without one).
	void SetSentenceStore(const CHostSentences *sentences) { m_pSentenceStore = sentences; }
	bool GetSentenceCaptionText(int sentenceIndex, char *buffer, int size) override;
	// The box questions of the view being drawn are the render view's
	// (host/render/renderservices.h); without one everything is seen.
	void SetRenderView(CHostRenderView *view) { m_pRenderView = view; }
	bool CullBox(const Vector &mins, const Vector &maxs) override;
	bool IsBoxInViewCluster(const Vector &mins, const Vector &maxs) override;
	bool DoesBoxTouchAreaFrustum(const Vector &mins, const Vector &maxs, int area) override;
	bool IsOccluded(const Vector &mins, const Vector &maxs) override;
	// The render view's world-to-screen matrix (null without a render view or
	// before its first 3-D view).
	const Matrix4x4 *WorldToScreenMatrix() override;
	// Light and surface colours come from the world's drawing (the map's
	// lights and the live dynamic lights); without it the world is fully lit
	// and lines meet nothing.
	void SetWorldRender(CHostWorldRender *worldRender) { m_pWorldRender = worldRender; }
	Vector GetLightForPoint(const Vector &point, bool clamp) override;
	bool TraceLineMaterialAndLighting(const Vector &start, const Vector &end, Vector &diffuseLight,
		Vector &baseColour) override;
	// The map's game lumps (the world's "gamelump" lines, host/TMAP.md):
	// version and size of a lump, and its bytes read from maps/<file> on each
	// load (a lump file above kMaxGameLumpBytes is refused with a message).
	void SetWorld(const CHostWorld *world) { m_pWorld = world; }
	// The level's entity text is the world's.
	const char *GetMapEntitiesString() override;
	const char *GetLevelName() override;
	// Kept: the engine's own drawing goes through the real material system,
	// which draws nothing while in stub mode.
	void DrawThroughMaterialSystem(IMaterialSystem *materials) override { m_pDrawingMaterials = materials; }
	IMaterialSystem *DrawingMaterialSystem() const { return m_pDrawingMaterials; }
	// "." (the search paths' start) once a file system is set.
	const char *GetGameDirectory() override { return m_pFileSystem ? "." : ""; }
	// The host's script tokenizer, as the server engine's.
	const char *ParseFile(const char *data, char *token, int maxLength) override;
	int GetGameLumpVersion(int lumpId) override;
	int GetGameLumpSize(int lumpId) override;
	bool LoadGameLump(int lumpId, void *buffer, int size) override;
	static constexpr int kMaxGameLumpBytes = 64 << 20;
	// Models the client loads by name join the host's model table.
	void SetModelInfo(CHostModelInfo *modelInfo) { m_pModelInfo = modelInfo; }
	const EngineModel *LoadModel(const char *name, bool prop) override;
	// A light style's value is its letter at the client's time (ten letters
	// a second): 'a' 0, 'm' 1, 'z' 2.08; a style the server has not set is 1.
	void SetClientClock(const float *time) { m_pClientTime = time; }
	float LightStyleValue(int style) override;
	// The live dynamic lights at the point (the world's drawing's lights).
	void ComputeDynamicLighting(const Vector &point, const Vector *normal, Vector &colour) override;
	// Each channel to the power 1 / 2.2 (0 for what is not above 0).
	void LinearToGamma(const float *linear, float *gamma) override;
	~CHostEngineClient();

private:
	// Formats a numbered line, journals it and answers its text.
	std::string JournalNotifyLine(int line, const char *format, va_list args);

	std::set<void *> m_SaveMemory;
	struct SourceSentence
	{
		CSpeechSentence *m_pSentence;
		float m_flLength;
	};
	std::map<int, SourceSentence> m_Sentences;
	CHostJournal *m_pJournal = nullptr;
	CHostMaterialSystem *m_pMaterials = nullptr;
	IMaterialSystem *m_pDrawingMaterials = nullptr;
	const CHostMaterialSystemHardwareConfig *m_pHardwareConfig = nullptr;
	const CHostFrame *m_pFrame = nullptr;
	int m_nFireEventsCalls = 0;
	float m_flMaxOccludeeArea = 0.0f;
	float m_flMinOccluderArea = 0.0f;
	QAngle m_ViewAngles{0.0f, 0.0f, 0.0f};
	CHostLocalClient *m_pLocalClient = nullptr;
	const CHostClients *m_pClients = nullptr;
	CHostConsole *m_pConsole = nullptr;
	CHostFileSystem *m_pFileSystem = nullptr;
	CHostTitleTexts m_Titles;
	bool m_bTitlesRead = false;
	const CEngineServer *m_pDecals = nullptr;
	uint32 m_CustomFiles[kMaxCustomFilePlayers] = {};
	uint32 CustomFileOf(int clientIndex) const
	{
		return clientIndex >= 1 && clientIndex <= kMaxCustomFilePlayers ? m_CustomFiles[clientIndex - 1] : 0;
	}
	CHostWorldLeaves *m_pLeaves = nullptr;
	CHostRenderView *m_pRenderView = nullptr;
	Matrix4x4 m_WorldToScreen{};
	CHostWorldRender *m_pWorldRender = nullptr;
	const CHostWorld *m_pWorld = nullptr;
	CHostModelInfo *m_pModelInfo = nullptr;
	const float *m_pClientTime = nullptr;
	CHostGameUIFuncs *m_pBindings = nullptr;
	const CHostSentences *m_pSentenceStore = nullptr;
	char m_szKeyName[32] = {};
};

// The client's view of the host's model table (the server's records, with
// the same studio data, virtual models, animation blocks, autoplay lists and
// collision data). No model the host loads runs material proxies or is
// translucent.
class HOST_API CHostModelInfoClient final : public IModelInfoClient
{
public:
	void SetModelInfo(IModelInfoServer *modelInfo) { m_pModelInfo = modelInfo; }
	// The client library whose sprite blocks the models carry (null: none).
	void SetClientLibrary(IBaseClientDLL *client) { m_pClient = client; }
	// A sprite model's client block: made on first request (the client's
	// GetSpriteDataSize bytes, zeroed, set up by its InitSpriteModel) and
	// kept until ReleaseSpriteData; null for any other model or without a
	// client.
	void *GetModelExtraData(const EngineModel *model) override;
	// Hands every block to the client's ShutdownSpriteModel and frees them
	// (before the models go, and before the client library does).
	void ReleaseSpriteData();
	int SpriteDataCount() const { return static_cast<int>(m_SpriteData.size()); }

	const PhysCollideSet *GetCollisionModelSet(int modelIndex) override;
	const StudioHeader *GetStudiomodel(const EngineModel *model) override;
	const VirtualModel *GetVirtualModel(const StudioHeader *header) override;
	const StudioHeader *FindStudioHeader(ModelCacheHandle handle) override;
	const uint8 *GetAnimBlock(const StudioHeader *header, int block) override;
	int GetAutoplayList(const StudioHeader *header, const uint16 **list) override;

	const EngineModel *GetModel(int modelIndex) override;
	int GetModelIndex(const char *name) override;
	const char *GetModelName(const EngineModel *model) override;
	int GetModelType(const EngineModel *model) override;
	void GetModelRenderBounds(const EngineModel *model, Vector &mins, Vector &maxs) override;
	float GetModelRadius(const EngineModel *model) override;
	int GetModelFrameCount(const EngineModel *model) override
	{
		return m_pModelInfo ? m_pModelInfo->GetModelFrameCount(model) : 1;
	}
	bool ModelHasMaterialProxy(const EngineModel *model) override { return false; }
	void RecomputeTranslucency(const EngineModel *model) override {}
	// The server's model information's answers (a brush model's materials).
	bool IsTranslucent(const EngineModel *model) override
	{
		return m_pModelInfo && m_pModelInfo->IsTranslucent(model);
	}
	bool IsTranslucentTwoPass(const EngineModel *model) override
	{
		return m_pModelInfo && m_pModelInfo->IsTranslucentTwoPass(model);
	}
	// A brush model's distinct face materials (the world render's); none for
	// other models.
	void SetWorldRender(CHostWorldRender *worldRender) { m_pWorldRender = worldRender; }
	int GetModelMaterialCount(const EngineModel *model) override;
	void GetModelMaterials(const EngineModel *model, int count, IMaterial **materials) override;
	// The screen-size fades. A model's width on the screen is the diameter
	// of its sphere (centre, radius) projected at its distance from the view
	// being drawn (the render view's innermost 3-D view, between views the
	// last one): radius x screen width / (distance x tan(fov / 2)), the
	// screen 1024 pixels wide for the level's range and the view's own
	// width for the view's. Against a range (smaller end, larger end, both
	// times the fade scale) the alpha is 255 from the larger end up, 0 down
	// from the smaller, linear in the width between (truncated). 255 without
	// a range (both ends 0, or equal), for a fade scale of 0 or below, with
	// no 3-D view or an orthographic one, and for a view inside the sphere.
	// The ranges are those the client set last (0, 0 before).
	void SetRenderView(CHostRenderView *view) { m_pRenderView = view; }
	void SetLevelScreenFadeRange(float minSize, float maxSize) override
	{
		m_flMinScreenFadeSize = minSize;
		m_flMaxScreenFadeSize = maxSize;
	}
	void SetViewScreenFadeRange(float minimum, float maximum) override
	{
		m_flMinViewFadeSize = minimum;
		m_flMaxViewFadeSize = maximum;
	}
	float MinScreenFadeSize() const { return m_flMinScreenFadeSize; }
	float MaxScreenFadeSize() const { return m_flMaxScreenFadeSize; }
	unsigned char ComputeLevelScreenFade(const Vector &centre, float radius, float fadeScale) override;
	unsigned char ComputeViewScreenFade(const Vector &centre, float radius, float fadeScale) override;
	// A studio model reads the frame buffer when the material its path
	// names (without the extension) does; a brush model when one of its
	// faces' materials does (the "Refract" shader's).
	bool UsesFrameBufferTexture(const EngineModel *model) override;

private:
	IModelInfoServer *m_pModelInfo = nullptr;
	IBaseClientDLL *m_pClient = nullptr;
	CHostWorldRender *m_pWorldRender = nullptr;
	std::map<const EngineModel *, std::vector<uint8>> m_SpriteData;
	bool m_bReleasingSpriteData = false;
	float m_flMinScreenFadeSize = 0.0f;
	float m_flMaxScreenFadeSize = 0.0f;
	float m_flMinViewFadeSize = 0.0f;
	float m_flMaxViewFadeSize = 0.0f;
	CHostRenderView *m_pRenderView = nullptr;
	// The alpha against one range with the screen that many pixels wide (0:
	// the view's own width).
	unsigned char ScreenFade(float minSize, float maxSize, int screenWidth, const Vector &centre, float radius,
		float fadeScale) const;
};

// The client's tool hooks: each event the client reports is kept by name
// ("LevelStartBeforeEntities", ...), in order, and each message it posts as
// a line of text.
class HOST_API CHostClientEngineTools final : public IClientEngineTools
{
public:
	// Each hook the client calls is kept by its name, in order.
	void LevelStartBeforeEntities() override { Keep(m_Events, "LevelStartBeforeEntities", kMaxEvents); }
	void LevelStartAfterEntities() override { Keep(m_Events, "LevelStartAfterEntities", kMaxEvents); }
	void LevelEndBeforeEntities() override { Keep(m_Events, "LevelEndBeforeEntities", kMaxEvents); }
	void LevelEndAfterEntities() override { Keep(m_Events, "LevelEndAfterEntities", kMaxEvents); }
	void PreRender() override { Keep(m_Events, "PreRender", kMaxEvents); }
	void PostRender() override { Keep(m_Events, "PostRender", kMaxEvents); }
	// Kept as one line: the handle, the message's name, then each of its
	// values as " key=value" in order. Answers true.
	bool PostToolMessage(int toolHandle, KeyValues *message) override;
	// No tool drives a camera in this host unless one is set: then the view,
	// the listener and the viewport are the camera's.
	bool IsThirdPersonCamera() override { return m_Camera.thirdPerson; }
	void AdjustEngineViewport(int &x, int &y, int &width, int &height) override;
	bool OverrideView(Vector &origin, QAngle &angles, float &fov) override;
	bool OverrideMicrophone(Vector &origin, QAngle &angles) override;

	// A tool's camera.
	struct ToolCamera
	{
		bool thirdPerson = false;
		bool view = false; // replaces the main view and places the listener
		Vector origin{0.0f, 0.0f, 0.0f};
		QAngle angles{0.0f, 0.0f, 0.0f};
		float fov = 90.0f;
		bool viewport = false; // replaces the viewport's rectangle
		int x = 0, y = 0, width = 0, height = 0;
	};
	void SetCamera(const ToolCamera &camera) { m_Camera = camera; }

	// The hooks called and the messages posted, oldest first: the newest
	// at most kMaxEvents and kMaxMessages of them (when a list reaches its
	// limit its older half goes), so a client that draws for days keeps as
	// much as one that drew a minute.
	static constexpr size_t kMaxEvents = 256;
	static constexpr size_t kMaxMessages = 4096;
	const std::vector<std::string> &GetEvents() const { return m_Events; }
	void ClearEvents() { m_Events.clear(); }
	const std::vector<std::string> &GetMessages() const { return m_Messages; }
	void ClearMessages() { m_Messages.clear(); }

private:
	static void Keep(std::vector<std::string> &list, std::string text, size_t limit);

	std::vector<std::string> m_Events;
	std::vector<std::string> m_Messages;
	ToolCamera m_Camera;
};
