// An engine client for client-library code run without the host: the running
// console command's words (set by the caller), the view angles, and the
// commands sent to the server, the client commands and the numbered console
// lines (kept), whether the console is shown and the DirectX support level
// (set by the caller). Local player 1 (user id 2), in the game unless
// m_bInGame says otherwise, connected only when m_bConnected says so; the
// players the engine knows are those in m_Players.
//
//   CFakeEngineClient fake; engine = &fake;
//   fake.m_Args = {"+forward", "65"};
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/iengineclient.h"
#include "engine/textmessage.h"
#include "host/core/texttokens.h"

class CFakeEngineClient final : public IEngineClient
{
public:
	// The record of a player the test named in m_Players.
	bool GetPlayerInfo(int index, EnginePlayerInfo *info) override
	{
		for (const auto &[player, record] : m_Players)
		{
			if (player == index && info)
			{
				*info = record;
				return true;
			}
		}
		return false;
	}
	int Cmd_Argc() override { return static_cast<int>(m_Args.size()); }
	const char *Cmd_Argv(int index) override
	{
		return index >= 0 && index < static_cast<int>(m_Args.size()) ? m_Args[static_cast<size_t>(index)].c_str() : "";
	}
	void ClientCmd(const char *text) override { m_ClientCommands.push_back(text); }
	void FireEvents() override {}
	void GetViewAngles(QAngle &angles) override { angles = m_ViewAngles; }
	void SetViewAngles(const QAngle &angles) override { m_ViewAngles = angles; }
	int GetLocalPlayer() override { return 1; }
	bool IsInGame() override { return m_bInGame; }
	bool IsConnected() override { return m_bConnected; }
	int GetTickCount() override { return 0; }
	bool Con_IsVisible() override { return m_bConsoleVisible; }
	void Key_Event(int keyNumber, int down) override { m_KeyEvents.emplace_back(keyNumber, down); }
	void GetScreenSize(int &width, int &height) override
	{
		width = m_nScreenWidth;
		height = m_nScreenHeight;
	}
	// A named player whose record holds that user id, else client 1 for the
	// local player's.
	int GetPlayerForUserID(int userId) override
	{
		for (const auto &[player, record] : m_Players)
		{
			if (record.m_nUserID == userId && userId != 0)
				return player;
		}
		return userId == m_nLocalUserId ? 1 : 0;
	}
	bool IsDrawingLoadingImage() override { return m_bLoadingImage; }
	bool IsLevelMainMenuBackground() override { return m_bBackgroundLevel; }
	bool IsPlayingTimeDemo() override { return m_bTimeDemo; }
	void ServerCmd(const char *text, bool reliable) override { m_ServerCommands.push_back(text); }
	void Con_NPrintf(int position, const char *format, ...) override __attribute__((format(printf, 3, 4)))
	{
		char text[8192];
		va_list args;
		va_start(args, format);
		vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		m_NotifyLines.emplace_back(position, text);
	}
	// The same line list; the placement and look of each such line beside it.
	void Con_NXPrintf(const ConNPrintInfo *info, const char *format, ...) override __attribute__((format(printf, 3, 4)))
	{
		char text[8192];
		va_list args;
		va_start(args, format);
		vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		m_NotifyLines.emplace_back(info->index, text);
		m_NotifyInfos.push_back(*info);
	}

	// Zero-filled save memory, freed by SaveFreeMemory (a test frees what it
	// takes; a leak shows under the address sanitizer).
	void *SaveAllocMemory(size_t count, size_t size) override { return calloc(count ? count : 1, size ? size : 1); }
	void SaveFreeMemory(void *memory) override { free(memory); }
	bool IsHLTV() override { return m_bHLTV; }
	bool IsPlayingDemo() override { return m_bPlayingDemo; }
	bool IsPaused() override { return m_bPaused; }
	INetChannelInfo *GetNetChannelInfo() override { return m_pNetChannelInfo; }
	bool IsTakingScreenshot() override { return m_bTakingScreenshot; }
	const char *GetLevelName() override { return m_LevelName.c_str(); }
	void SetOcclusionParameters(float maxOccludeeArea, float minOccluderArea) override
	{
		m_OcclusionCalls.emplace_back(maxOccludeeArea, minOccluderArea);
	}
	void ActivateOccluder(int occluderIndex, bool active) override { m_OccluderCalls.emplace_back(occluderIndex, active); }
	const char *GetMapEntitiesString() override { return m_MapEntities.c_str(); }
	const char *GetGameDirectory() override { return m_GameDirectory.c_str(); }
	const char *ParseFile(const char *data, char *token, int maxLength) override
	{
		return HostParseToken(data, token, maxLength);
	}
	// The decal list: the position in m_Decals plus one, -1 for none.
	int DecalIndexByName(const char *name) override
	{
		for (size_t i = 0; name && i < m_Decals.size(); ++i)
		{
			if (m_Decals[i] == name)
				return static_cast<int>(i) + 1;
		}
		return -1;
	}
	Vector GetLightForPoint(const Vector &, bool) override { return m_Light; }
	bool IsBoxInViewCluster(const Vector &, const Vector &) override { return m_bBoxInViewCluster; }
	bool CullBox(const Vector &, const Vector &) override { return m_bBoxCulled; }
	int GetDXSupportLevel() override { return m_nDXSupportLevel; }
	// The title entries a test puts in m_Titles, by exact name.
	const TextMessageRecord *TextMessageGet(const char *name) override
	{
		for (const auto &[title, record] : m_Titles)
		{
			if (name && title == name)
				return &record;
		}
		return nullptr;
	}

	std::vector<std::string> m_Args;
	int m_nDXSupportLevel = 0;
	QAngle m_ViewAngles{0.0f, 0.0f, 0.0f};
	std::vector<std::string> m_ServerCommands;
	std::vector<std::string> m_ClientCommands;
	bool m_bConsoleVisible = false;
	// Whether the client watches a broadcast relay.
	bool m_bHLTV = false;
	bool m_bPlayingDemo = false;
	INetChannelInfo *m_pNetChannelInfo = nullptr;
	// Whether the engine draws its loading image.
	bool m_bLoadingImage = false;
	bool m_bPaused = false;
	bool m_bTakingScreenshot = false;
	std::string m_LevelName;
	std::vector<std::string> m_Decals;
	std::vector<std::pair<int, int>> m_KeyEvents;
	int m_nScreenWidth = 640;
	int m_nScreenHeight = 480;
	// The user id of the local player (client 1).
	int m_nLocalUserId = 2;
	bool m_bBackgroundLevel = false;
	bool m_bTimeDemo = false;
	std::vector<std::pair<int, std::string>> m_NotifyLines;
	std::vector<ConNPrintInfo> m_NotifyInfos;
	// Whether the client is in a game (true unless a test says otherwise).
	bool m_bInGame = true;
	// Whether the client is connected to a server (false unless a test says
	// otherwise: the engine's own answer without a connection).
	bool m_bConnected = false;
	// The players the engine knows, by client index (none unless named).
	std::vector<std::pair<int, EnginePlayerInfo>> m_Players;
	// The world's light at every point (unclamped).
	Vector m_Light{1.0f, 1.0f, 1.0f};
	// Each SetOcclusionParameters (largest occludee area, smallest occluder area), in order.
	std::vector<std::pair<float, float>> m_OcclusionCalls;
	// The level's entity text.
	std::string m_MapEntities;
	// The game directory the engine reports ("" for none).
	std::string m_GameDirectory;
	// Each ActivateOccluder (index, active), in order.
	std::vector<std::pair<int, bool>> m_OccluderCalls;
	// What the view's box queries answer.
	bool m_bBoxInViewCluster = true;
	bool m_bBoxCulled = false;
	std::vector<std::pair<std::string, TextMessageRecord>> m_Titles;
	// The models LoadModel answers, by exact name (none unless named); every
	// name asked for, in order.
	const EngineModel *LoadModel(const char *name, bool) override
	{
		m_LoadedModelNames.push_back(name ? name : "");
		for (const auto &[known, model] : m_LoadableModels)
		{
			if (name && known == name)
				return model;
		}
		return nullptr;
	}
	std::vector<std::pair<std::string, const EngineModel *>> m_LoadableModels;
	std::vector<std::string> m_LoadedModelNames;

	// The interface language ("english" unless a test sets another).
	void GetUILanguage(char *buffer, int size) override { snprintf(buffer, static_cast<size_t>(size), "%s", m_UILanguage.c_str()); }
	std::string m_UILanguage = "english";
	// The key names of the commands in m_KeyBindings (exact command text,
	// without a leading '+').
	const char *Key_LookupBinding(const char *binding) override
	{
		for (const auto &[command, key] : m_KeyBindings)
		{
			if (binding && command == binding)
				return key.c_str();
		}
		return nullptr;
	}
	std::vector<std::pair<std::string, std::string>> m_KeyBindings;
	// The caption texts of m_SentenceTexts, by sentence index.
	bool GetSentenceCaptionText(int sentenceIndex, char *buffer, int size) override
	{
		for (const auto &[index, text] : m_SentenceTexts)
		{
			if (index == sentenceIndex)
			{
				snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
				return true;
			}
		}
		buffer[0] = '\0';
		return false;
	}
	std::vector<std::pair<int, std::string>> m_SentenceTexts;
	// The world-to-screen matrix the engine gives (null: none yet).
	const Matrix4x4 *WorldToScreenMatrix() override { return m_pWorldToScreen; }
	const Matrix4x4 *m_pWorldToScreen = nullptr;
};
