// The interfaces the client library hands to the engine. The engine calls
// them by slot, so the order of the virtual operations is fixed.
#pragma once

#include "engine/edict.h"
#include "tier1/interface.h"

class CClientClassRecord;
class CBitReader;
class CBitWriter;
class CSaveRestoreBuffer;
struct DataDescMap;
struct FieldDesc;
struct EngineModel;
struct QAngle;
struct StandardReceiveProxies;
struct CViewSetupRecord;
struct ScreenFadeRecord;

#define CLIENT_DLL_INTERFACE_VERSION "VClient013"
#define GAMECLIENTEXPORTS_INTERFACE_VERSION "GameClientExports001"
#define CLIENT_DLL_SHARED_APPSYSTEMS "VClientDllSharedAppSystems001"

// A screen rectangle in pixels.
struct ClientRect
{
	int32 x, y, width, height;
};

// The frame stages the engine announces to the client, in their order.
enum ClientFrameStage
{
	FRAME_START = 0,
	FRAME_NET_UPDATE_START = 1,
	FRAME_NET_UPDATE_POSTDATAUPDATE_START = 2,
	FRAME_NET_UPDATE_POSTDATAUPDATE_END = 3,
	FRAME_NET_UPDATE_END = 4,
	FRAME_RENDER_START = 5,
	FRAME_RENDER_END = 6,
};

class IBaseClientDLL
{
public:
	// Start-up with the app-system (engine) factory, the physics factory and
	// the client's global-variables block; false: the engine unloads the
	// library again.
	virtual bool InitLibrary(InterfaceFactory appSystemFactory, InterfaceFactory physicsFactory,
		CEngineGlobals *globals) = 0;                                                         // 0
	virtual void ShutdownLibrary() = 0;                                                       // 1
	virtual void LoadLevelBeforeEntities(const char *mapName) = 0;                            // 2
	virtual void LoadLevelAfterEntities() = 0;                                                // 3
	virtual void UnloadLevel() = 0;                                                           // 4
	virtual CClientClassRecord *GetClientClassList() = 0;                                     // 5
	virtual bool ResetHudForVideoMode() = 0;                                                  // 6
	virtual void ProcessHudInput(bool active) = 0;                                            // 7
	virtual void UpdateHud(bool active) = 0;                                                  // 8
	virtual void ResetHud() = 0;                                                              // 9
	virtual void ShowHudText(const char *messageName) = 0;                                    // 10
	virtual void ActivateMouse() = 0;                                                         // 11
	virtual void DeactivateMouse() = 0;                                                       // 12
	virtual void ReportMouseButtons(int bits) = 0;                                            // 13
	virtual void AccumulateMouse() = 0;                                                       // 14
	virtual void ClearMouseState() = 0;                                                       // 15
	// false for an unknown button; else writes whether it is held.
	virtual bool IsButtonDown(const char *name, bool &down) = 0;                              // 16
	// 0 swallows the key, 1 lets the engine process it.
	virtual int FilterKeyEvent(int down, int keyNumber, const char *binding) = 0;             // 17
	virtual void BuildUserCommand(int sequenceNumber, float inputSampleTime, bool active) = 0; // 18
	virtual void SampleMouseBetweenCommands(float frameTime, bool active) = 0;                // 19
	virtual bool WriteUserCommandDelta(CBitWriter *buffer, int from, int to, bool isNewCommand) = 0; // 20
	virtual void EncodeUserCommand(CBitWriter *buffer, int slot) = 0;                         // 21
	virtual void DecodeUserCommand(CBitReader *buffer, int slot) = 0;                         // 22
	virtual void RenderFrame(const ClientRect &rect) = 0;                                     // 23
	virtual void RenderViewSetup(const CViewSetupRecord &view, int clearFlags, bool drawViewModel) = 0; // 24
	virtual void StartScreenFade(ScreenFadeRecord *fade) = 0;                                 // 25
	virtual void SetCrosshairAngles(const QAngle &angles) = 0;                                // 26
	virtual void InitSpriteModel(EngineModel *model, void *data) = 0;                          // 27
	virtual void ShutdownSpriteModel(EngineModel *model) = 0;                                 // 28
	// Bytes of the client's record of a sprite model.
	virtual int GetSpriteDataSize() = 0;                                                      // 29
	virtual void UpdateVoiceStatus(int entityIndex, int talking) = 0;                         // 30
	virtual void HookStringTable(const char *tableName) = 0;                                  // 31
	virtual void OnFrameStage(int stage) = 0;                                                 // 32
	// A user message of a registered type, its body in the reader; false
	// when no hook took it.
	virtual bool RouteUserMessage(int messageType, CBitReader &message) = 0;                  // 33
	// The client's save buffer for a saved game (a data area of size bytes;
	// below 1: 3145728), made from the engine's save memory; null without
	// any. The engine fills, positions and frees it.
	virtual CSaveRestoreBuffer *InitSaveData(int size) = 0;                                   // 34
	virtual void WriteSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject, DataDescMap *map,
		FieldDesc *fields, int fieldCount) = 0;                                               // 35
	virtual void ReadSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject, DataDescMap *map,
		FieldDesc *fields, int fieldCount) = 0;                                               // 36
	virtual void PrepareSave(CSaveRestoreBuffer *save) = 0;                                   // 37
	virtual void SaveBlocks(CSaveRestoreBuffer *save) = 0;                                    // 38
	virtual void WriteBlockHeaders(CSaveRestoreBuffer *save) = 0;                             // 39
	virtual void ReadBlockHeaders(CSaveRestoreBuffer *save) = 0;                              // 40
	virtual void RestoreBlocks(CSaveRestoreBuffer *save, bool createPlayers) = 0;             // 41
	virtual void NotifyEntitiesRestored() = 0;                                                // 42
	virtual StandardReceiveProxies *GetRecvProxyTable() = 0;                                  // 43
	virtual void WriteSaveScreenshot(const char *fileName) = 0;                               // 44
	virtual void ShowSentenceCaption(int sentenceIndex) = 0;                                  // 45
	virtual void ShowCaption(const char *token, float duration) = 0;                          // 46
	virtual bool CanRecordDemoNow(char *messageBuffer, int length) = 0;                       // 47
	virtual void WriteSaveScreenshotSized(const char *fileName, int width, int height) = 0;   // 48
	virtual void RenderViewWithFlags(const CViewSetupRecord &view, int drawFlags) = 0;         // 49
	virtual bool CopyCurrentViewSetup(CViewSetupRecord &out) = 0;                              // 50

protected:
	~IBaseClientDLL() = default;
};

// The engine's questions about players' voices ("GameClientExports001").
class IGameClientExports
{
public:
	virtual ~IGameClientExports() = default;                                                  // 0
	// Whether the player of a client index is voice-blocked.
	virtual bool IsPlayerGameVoiceMuted(int clientIndex) = 0;                                 // 1
	virtual void MutePlayerGameVoice(int clientIndex) = 0;                                    // 2
	virtual void UnmutePlayerGameVoice(int clientIndex) = 0;                                  // 3
};

// The libraries (and the interfaces in them) the engine loads for the client
// ("VClientDllSharedAppSystems001").
class IClientDLLSharedAppSystems
{
public:
	virtual int Count() = 0;                                                                  // 0
	virtual const char *GetDllName(int index) = 0;                                            // 1
	virtual const char *GetInterfaceName(int index) = 0;                                      // 2

protected:
	~IClientDLLSharedAppSystems() = default;
};
