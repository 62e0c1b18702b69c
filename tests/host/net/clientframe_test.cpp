// The client frame drives the client's prediction: per packet the commands
// it newly acknowledges (from the newest command the server ran), a full
// update first; per tick the Update with the newest snapshot and command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/edict.h"
#include "game/ibaseclientdll.h"
#include "game/iprediction.h"
#include "host/core/stringtables.h"
#include "host/net/clientframe.h"
#include "host/net/snapshotwriter.h"
#include "tier1/bitbuf.h"

namespace
{
// Records the calls the frame makes, in order.
class CRecordingPrediction final : public IPrediction
{
public:
	void InitPrediction() override {}
	void ShutdownPrediction() override {}
	void Update(int startFrame, bool validFrame, int incomingAcknowledged, int outgoingCommand) override
	{
		m_Calls.push_back("Update " + std::to_string(startFrame) + " " + (validFrame ? "valid" : "invalid") + " " +
			std::to_string(incomingAcknowledged) + " " + std::to_string(outgoingCommand));
	}
	void BeforeEntityPacket(int commandsAcknowledged, int incomingPacket) override
	{
		m_Calls.push_back("Before " + std::to_string(commandsAcknowledged) + " " + std::to_string(incomingPacket));
	}
	void AfterEntityPacket() override { m_Calls.push_back("AfterEntity"); }
	bool AfterNetworkData(int commandsAcknowledged) override
	{
		m_Calls.push_back("AfterNetwork " + std::to_string(commandsAcknowledged));
		return true;
	}
	void OnUncompressedPacket() override { m_Calls.push_back("Uncompressed"); }
	int GetWaterLevel() override { return 0; }
	void GetViewPosition(Vector &origin) override { origin.Init(); }
	void SetViewPosition(const Vector &) override {}
	void GetViewDirection(QAngle &angles) override { angles.Init(); }
	void SetViewDirection(const QAngle &) override {}
	void GetLocalViewDirection(QAngle &angles) override { angles.Init(); }
	void SetLocalViewDirection(const QAngle &) override {}

	std::vector<std::string> m_Calls;
};

// A packet of no entities at a tick, a delta from another (-1: a full
// update), telling the newest command the server ran.
std::vector<uint8> Packet(int sequence, int tick, int deltaFrom, int lastCommandRun)
{
	SnapshotFrame from;
	from.m_nTick = deltaFrom;
	SnapshotFrame to;
	to.m_nTick = tick;
	SnapshotSections sections;
	sections.m_nLastCommandRun = lastCommandRun;
	const std::vector<SnapshotClass> classes;
	return EncodeSnapshot(classes, deltaFrom >= 0 ? &from : nullptr, to, sequence, &sections);
}
} // namespace

TEST(ClientFramePrediction, PacketsTellThePredictionWhatTheyAcknowledge)
{
	CEngineGlobals globals{};
	globals.m_flIntervalPerTick = 0.015f;
	CNetworkStringTableContainer tables;
	CRecordingPrediction prediction;
	CClientFrame frame(nullptr, nullptr, &globals, &tables);
	frame.SetPrediction(&prediction);
	frame.BeginLevel({}, "test");

	// Before any snapshot the frame is not valid; the client has built
	// commands up to 8.
	frame.Predict(3, 8);
	const struct
	{
		std::vector<uint8> packet;
		std::vector<std::string> calls;
	} steps[] = {
		// A full update starts afresh: nothing counts as acknowledged.
		{Packet(1, 10, -1, 4), {"Uncompressed", "Before 0 1", "AfterNetwork 0"}},
		// Commands 5 and 6 ran.
		{Packet(2, 12, 10, 6), {"Before 2 2", "AfterNetwork 2"}},
		// The packet that told of 7 was lost: this one acknowledges 7 and 8.
		{Packet(4, 16, 12, 8), {"Before 2 4", "AfterNetwork 2"}},
		// Nothing new ran.
		{Packet(5, 18, 16, 8), {"Before 0 5", "AfterNetwork 0"}},
	};
	ASSERT_EQ(prediction.m_Calls, (std::vector<std::string>{"Update -1 invalid 0 8"}));
	for (const auto &step : steps)
	{
		prediction.m_Calls.clear();
		ASSERT_TRUE(frame.ProcessPacket(step.packet.data(), static_cast<int>(step.packet.size())));
		EXPECT_EQ(prediction.m_Calls, step.calls);
	}
	EXPECT_EQ(frame.GetLastCommandRun(), 8);
	prediction.m_Calls.clear();
	frame.Predict(20, 11);
	EXPECT_EQ(prediction.m_Calls, (std::vector<std::string>{"Update 18 valid 8 11"}));

	// A packet claiming a command never built acknowledges up to the newest
	// one built, so that prediction's command counts stay in range.
	prediction.m_Calls.clear();
	const std::vector<uint8> boast = Packet(6, 20, 18, 2147483647);
	ASSERT_TRUE(frame.ProcessPacket(boast.data(), static_cast<int>(boast.size())));
	EXPECT_EQ(prediction.m_Calls, (std::vector<std::string>{"Before 3 6", "AfterNetwork 3"}));
	prediction.m_Calls.clear();
	frame.Predict(21, 12);
	EXPECT_EQ(prediction.m_Calls, (std::vector<std::string>{"Update 20 valid 11 12"}));

	// A packet the reader drops tells the prediction nothing.
	prediction.m_Calls.clear();
	const std::vector<uint8> stale = Packet(7, 30, 29, 9);
	EXPECT_FALSE(frame.ProcessPacket(stale.data(), static_cast<int>(stale.size())));
	EXPECT_TRUE(prediction.m_Calls.empty());
	frame.EndLevel();
}

namespace
{
// Records the level and mouse calls the frame makes of the client, in order.
class CRecordingClient final : public IBaseClientDLL
{
public:
	bool InitLibrary(InterfaceFactory, InterfaceFactory, CEngineGlobals *globals) override { return false; }
	void ShutdownLibrary() override {}
	void LoadLevelBeforeEntities(const char *mapName) override { m_Calls.push_back("LoadLevelBeforeEntities"); }
	void LoadLevelAfterEntities() override { m_Calls.push_back("LoadLevelAfterEntities"); }
	void UnloadLevel() override { m_Calls.push_back("UnloadLevel"); }
	CClientClassRecord *GetClientClassList() override { return nullptr; }
	bool ResetHudForVideoMode() override { return false; }
	void ProcessHudInput(bool) override {}
	void UpdateHud(bool) override {}
	void ResetHud() override {}
	void ShowHudText(const char *messageName) override {}
	void ActivateMouse() override { m_Calls.push_back("ActivateMouse"); }
	void DeactivateMouse() override { m_Calls.push_back("DeactivateMouse"); }
	void ReportMouseButtons(int) override {}
	void AccumulateMouse() override {}
	void ClearMouseState() override {}
	bool IsButtonDown(const char *name, bool &down) override { return false; }
	int FilterKeyEvent(int, int, const char *binding) override { return 0; }
	void BuildUserCommand(int, float, bool) override {}
	void SampleMouseBetweenCommands(float, bool) override {}
	bool WriteUserCommandDelta(CBitWriter *buffer, int, int, bool) override { return false; }
	void EncodeUserCommand(CBitWriter *buffer, int) override {}
	void DecodeUserCommand(CBitReader *buffer, int) override {}
	void RenderFrame(const ClientRect &rect) override {}
	void RenderViewSetup(const CViewSetupRecord &view, int, bool) override {}
	void StartScreenFade(ScreenFadeRecord *fade) override {}
	void SetCrosshairAngles(const QAngle &angles) override {}
	void InitSpriteModel(EngineModel *model, void *data) override {}
	void ShutdownSpriteModel(EngineModel *model) override {}
	int GetSpriteDataSize() override { return 0; }
	void UpdateVoiceStatus(int, int) override {}
	void HookStringTable(const char *tableName) override {}
	void OnFrameStage(int) override {}
	bool RouteUserMessage(int, CBitReader &message) override { return false; }
	CSaveRestoreBuffer *InitSaveData(int) override { return nullptr; }
	void WriteSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject, DataDescMap *map, FieldDesc *fields, int) override {}
	void ReadSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject, DataDescMap *map, FieldDesc *fields, int) override {}
	void PrepareSave(CSaveRestoreBuffer *save) override {}
	void SaveBlocks(CSaveRestoreBuffer *save) override {}
	void WriteBlockHeaders(CSaveRestoreBuffer *save) override {}
	void ReadBlockHeaders(CSaveRestoreBuffer *save) override {}
	void RestoreBlocks(CSaveRestoreBuffer *save, bool) override {}
	void NotifyEntitiesRestored() override {}
	StandardReceiveProxies *GetRecvProxyTable() override { return nullptr; }
	void WriteSaveScreenshot(const char *fileName) override {}
	void ShowSentenceCaption(int) override {}
	void ShowCaption(const char *token, float) override {}
	bool CanRecordDemoNow(char *messageBuffer, int) override { return false; }
	void WriteSaveScreenshotSized(const char *fileName, int, int) override {}
	void RenderViewWithFlags(const CViewSetupRecord &view, int) override {}
	bool CopyCurrentViewSetup(CViewSetupRecord &out) override { return false; }

	std::vector<std::string> m_Calls;
};
} // namespace

// The game takes the mouse once the level's entities are in (after the
// first full update) and gives it back before the level is unloaded; a
// level left before any update never had it.
TEST(ClientFrameMouse, TheGameHoldsTheMouseWhileItsLevelIsInPlay)
{
	CEngineGlobals globals{};
	globals.m_flIntervalPerTick = 0.015f;
	CNetworkStringTableContainer tables;
	CRecordingClient client;
	CClientFrame frame(&client, nullptr, &globals, &tables);
	frame.BeginLevel({}, "test");
	const std::vector<uint8> full = Packet(1, 10, -1, 0);
	ASSERT_TRUE(frame.ProcessPacket(full.data(), static_cast<int>(full.size())));
	const std::vector<uint8> delta = Packet(2, 12, 10, 0);
	ASSERT_TRUE(frame.ProcessPacket(delta.data(), static_cast<int>(delta.size())));
	frame.EndLevel();
	EXPECT_EQ(client.m_Calls, (std::vector<std::string>{"LoadLevelBeforeEntities", "LoadLevelAfterEntities",
								  "ActivateMouse", "DeactivateMouse", "UnloadLevel"}));

	client.m_Calls.clear();
	frame.BeginLevel({}, "test");
	frame.EndLevel();
	EXPECT_EQ(client.m_Calls, (std::vector<std::string>{"LoadLevelBeforeEntities", "UnloadLevel"}));
}
