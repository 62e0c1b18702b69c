// CHLClient: the client library's engine-facing object ("VClient013"). The
// engine calls InitLibrary once after loading the library and
// ShutdownLibrary once before unloading it; between them it drives the
// client through the other operations, by slot.
//
// Start-up binds every engine service the client uses in a fixed order
// (the first group through the foundation library, then the twenty the
// client requires, then the input system, the video interface and the
// scene-file cache; a missing required one, a missing colour-correction
// system or a missing hardware configuration ends start-up), registers the
// console variables, starts the particle manager and the panel system,
// takes the drawing surface, adds the eleven game systems ("CGameStringPool"
// first) and starts them between the client mode's initialisation and its
// enabling, then starts the view, input, the global panels, voice and
// client physics, and creates the client world entity. A step that fails
// makes InitLibrary answer false at once, leaving what was set up in place
// (the engine unloads the library). Shutdown undoes it in reverse.
//
// The level hooks, the frame stages and the HUD update run their steps in
// order; the input, view and saved-game operations hand over to the
// subsystems that own them.
#pragma once

#include "game/ibaseclientdll.h"
#include "engine/basehandle.h"
#include "tier1/utlvector.h"

class IMaterial;
class INetworkStringTable;

class CHLClient final : public IBaseClientDLL
{
public:
	CHLClient();

	bool InitLibrary(InterfaceFactory appSystemFactory, InterfaceFactory physicsFactory,
		CEngineGlobals *globals) override;
	void ShutdownLibrary() override;

	// The level hooks: each runs once between a load and an unload (the
	// level-started flag).
	void LoadLevelBeforeEntities(const char *mapName) override;
	void LoadLevelAfterEntities() override;
	void UnloadLevel() override;
	// The head of the network class records.
	CClientClassRecord *GetClientClassList() override;
	// The HUD and the voice status re-initialise for the new video mode.
	bool ResetHudForVideoMode() override;
	void ProcessHudInput(bool active) override;
	// Voice, the HUD, the game systems' frame update (bones of normal
	// entities allowed meanwhile), panel animations, finished temp entities.
	void UpdateHud(bool active) override;
	void ResetHud() override;
	// The HUD message element shows the title (null: resets it).
	void ShowHudText(const char *messageName) override;
	// The input's mouse operations.
	void ActivateMouse() override;
	void DeactivateMouse() override;
	void ReportMouseButtons(int bits) override;
	void AccumulateMouse() override;
	void ClearMouseState() override;
	// A button of the input's named list: whether it is held; false for an
	// unknown name.
	bool IsButtonDown(const char *name, bool &down) override;
	int FilterKeyEvent(int down, int keyNumber, const char *binding) override;
	// Input's command building and mouse sampling, each inside the model
	// cache's lock with bones of normal entities allowed meanwhile.
	void BuildUserCommand(int sequenceNumber, float inputSampleTime, bool active) override;
	void SampleMouseBetweenCommands(float frameTime, bool active) override;
	// The input's command coding (CInput::WriteCommandDelta, EncodeCommand,
	// DecodeCommand).
	bool WriteUserCommandDelta(CBitWriter *buffer, int from, int to, bool isNewCommand) override;
	void EncodeUserCommand(CBitWriter *buffer, int slot) override;
	void DecodeUserCommand(CBitReader *buffer, int slot) override;
	// The view draws a rectangle that has a width and a height.
	void RenderFrame(const ClientRect &rect) override;
	// The view renderer draws a view (RenderView).
	void RenderViewSetup(const CViewSetupRecord &view, int clearFlags, bool drawViewModel) override;
	// The view effects take a given fade.
	void StartScreenFade(ScreenFadeRecord *fade) override;
	void SetCrosshairAngles(const QAngle &angles) override {}
	// A sprite model's client block (of GetSpriteDataSize bytes, made by
	// the engine) is set up from the model's file, and freed at its end.
	void InitSpriteModel(EngineModel *model, void *data) override;
	void ShutdownSpriteModel(EngineModel *model) override;
	// The bytes of the client's sprite record (CSpriteModelData).
	int GetSpriteDataSize() override;
	// The voice status's report of a talker (talking as a boolean).
	void UpdateVoiceStatus(int entityIndex, int talking) override;
	// Keeps the engine's "VguiScreen", "Materials", "EffectDispatch",
	// "InfoPanel" and "Scenes" tables; "Materials" precaches each new
	// material, "Scenes" hands each new scene to the scene-file cache.
	void HookStringTable(const char *tableName) override;
	void OnFrameStage(int stage) override;
	// CUserMessages::DispatchUserMessage.
	bool RouteUserMessage(int messageType, CBitReader &message) override;
	// Saved games (client/core/hlclient_save.cpp): the client's buffer, its
	// field lists, and its block set's passes.
	CSaveRestoreBuffer *InitSaveData(int size) override;
	void WriteSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject, DataDescMap *map,
		FieldDesc *fields, int fieldCount) override;
	void ReadSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject, DataDescMap *map,
		FieldDesc *fields, int fieldCount) override;
	void PrepareSave(CSaveRestoreBuffer *save) override;
	void SaveBlocks(CSaveRestoreBuffer *save) override;
	void WriteBlockHeaders(CSaveRestoreBuffer *save) override;
	void ReadBlockHeaders(CSaveRestoreBuffer *save) override;
	void RestoreBlocks(CSaveRestoreBuffer *save, bool createPlayers) override;
	// Each entity on the restored list that still exists is filed in the
	// spatial partition again; the list is emptied.
	void NotifyEntitiesRestored() override;
	// The five standard receive proxies.
	StandardReceiveProxies *GetRecvProxyTable() override;
	// The view renderer's save-game screenshot (180 x 100, or of the size
	// given), written to "//MOD/<fileName>".
	void WriteSaveScreenshot(const char *fileName) override;
	// While "closecaption" is on: the sentence's caption text (from the
	// engine) and a caption token go to the close-caption display.
	void ShowSentenceCaption(int sentenceIndex) override;
	void ShowCaption(const char *token, float duration) override;
	// The client mode's answer (true without a mode).
	bool CanRecordDemoNow(char *messageBuffer, int length) override;
	void WriteSaveScreenshotSized(const char *fileName, int width, int height) override;
	// The view renderer draws a view with its what-to-draw bits (clear flags
	// 0).
	void RenderViewWithFlags(const CViewSetupRecord &view, int drawFlags) override;
	// The main view of the frame; true.
	bool CopyCurrentViewSetup(CViewSetupRecord &out) override;

	// Gives back every precached material's reference, last first, and
	// empties the list.
	void ReleasePrecachedMaterials();
	bool IsLevelStarted() const { return m_bLevelStarted; }
	// Precaches a material by name (a ".vmt" ending and what follows is cut
	// off) and keeps its reference until the level ends.
	void PrecacheMaterial(const char *name);

private:
	void OnRenderStart();
	void UpdateVisibilityNotifiers();

	CUtlVector<IMaterial *> m_CachedMaterials;
	bool m_bLevelStarted;
	bool m_bCacheMaterialsRequested = false;
};

// The one client object.
CHLClient *HLClient();

// The string tables the client keeps (null until the engine creates them).
extern INetworkStringTable *g_pStringTableVguiScreen;
extern INetworkStringTable *g_pStringTableMaterials;
extern INetworkStringTable *g_pStringTableEffectDispatch;
extern INetworkStringTable *g_pStringTableInfoPanel;
extern INetworkStringTable *g_pStringTableClientSideChoreoScenes;
// Whether a level is loaded (from its start to its unload).
extern bool g_bLevelInitialized;

// Runs the material precache of the "Materials" table for a name.
void PrecacheMaterialByName(const char *name);

// The entities a restore brought back (the entity block handler fills it);
// NotifyEntitiesRestored empties it.
CUtlVector<CBaseHandle> &RestoredEntities();

// The client's three saved-game blocks join its block set at start-up
// (entities, "Physics", "ViewEffects") and leave it in reverse at shutdown.
void AddClientSaveRestoreBlockHandlers();
void RemoveClientSaveRestoreBlockHandlers();

// Per-class level-shutdown hooks: objects built at load link themselves at
// the head of one list; UnloadLevel calls each, in list order, after the
// entities are released.
class C_BaseEntityClassList
{
public:
	C_BaseEntityClassList();
	virtual ~C_BaseEntityClassList() = default;
	virtual void ClearAtLevelUnload() = 0;
	C_BaseEntityClassList *m_pNextClassList;
};
extern C_BaseEntityClassList *s_pClassLists;

// The initializer list: objects the client creates at start-up (after the
// console variables are registered) and destroys at shutdown. Entries join
// at load; none does in this system.
typedef void *(*ClientInitializerCreateFn)();
typedef void (*ClientInitializerDestroyFn)(void *object);
class CClientInitializer
{
public:
	// place may be null (nothing kept, nothing destroyed).
	CClientInitializer(void **place, ClientInitializerCreateFn create, ClientInitializerDestroyFn destroy);

	void **m_pPlace;
	ClientInitializerCreateFn m_pCreate;
	ClientInitializerDestroyFn m_pDestroy;
	CClientInitializer *m_pNext;
};
// Creates every entry's object in list order; an entry with a place whose
// create yields nothing destroys every kept object again and answers false.
bool ClientInitializers_Create();
// Destroys every kept object in list order and clears its place.
void ClientInitializers_Destroy();
