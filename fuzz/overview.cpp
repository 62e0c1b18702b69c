// The map overview from bytes. Byte 0 picks the picture (square, wide, none)
// and the map name (a plain one, or one with "..", '/', '\\' or ':'); the
// first line of the rest is the map file's text ("resource/overviews/fuzz.txt").
// The bytes after it are events of six bytes each: kind (the eight player
// and map events, then marker adds, edits and removals), index (-1 to 40),
// user id, team, the zoom's tenth and a name length up to 200, the name's
// bytes following. Then the overview paints in each mode. Whatever the
// bytes: nothing crashes, every stored name and marker text stays
// terminated within 31 characters, the clamped centre stays on the picture
// and no panel is left behind.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/menus/mapoverview.h"
#include "engine/edict.h"
#include "engine/igameevents.h"
#include "fuzzcheck.h"
#include "panels/panelprogram.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{

class CFuzzOverviewEvent final : public IGameEvent
{
public:
	const char *GetName() const override { return m_pName; }
	int GetInt(const char *key, int fallback) const override
	{
		auto it = m_Ints.find(key);
		return it == m_Ints.end() ? fallback : it->second;
	}
	const char *GetString(const char *key, const char *fallback) const override
	{
		auto it = m_Texts.find(key);
		return it == m_Texts.end() ? fallback : it->second.c_str();
	}
	float GetFloat(const char *, float fallback) const override { return fallback; }
	void SetInt(const char *key, int value) override { m_Ints[key] = value; }
	void SetString(const char *key, const char *value) override { m_Texts[key] = value; }
	void SetBool(const char *, bool) override {}
	void SetFloat(const char *, float) override {}

	const char *m_pName = "";
	std::map<std::string, int> m_Ints;
	std::map<std::string, std::string> m_Texts;
};

void CheckText(const char *text, size_t bytes, const char *what)
{
	if (!memchr(text, 0, bytes) || strlen(text) > 31)
		FuzzFail("overview", what);
}

void CheckState(CMapOverview &overview)
{
	for (int i = 0; i < CMapOverview::kMaxPlayers; ++i)
		CheckText(overview.PlayerRecord(i).m_szName, sizeof(overview.PlayerRecord(i).m_szName), "a name overran");
	for (int i = 0; i < overview.Markers().Count(); ++i)
		CheckText(overview.Markers()[i].m_szText, sizeof(overview.Markers()[i].m_szText), "a marker text overran");
	const Vector2D &centre = overview.ClampedMapCentre();
	if (!(centre.x >= 0.0f && centre.x <= 1024.0f && centre.y >= 0.0f && centre.y <= 1024.0f))
		FuzzFail("overview", "the clamped centre left the picture");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	static CEngineGlobals *s_pGlobals = new CEngineGlobals{};
	static PanelProgramHost &s_Host = []() -> PanelProgramHost & {
		PanelProgramHost &host = ConnectPanelProgram("overview");
		host.system.Services().SetFileSystem(&host.fileSystem);
		host.system.Surface().DefineTexture("overviews/square", 64, 64);
		host.system.Surface().DefineTexture("overviews/wide", 64, 32);
		g_pFullFileSystem = &host.fileSystem;
		gpGlobals = s_pGlobals;
		return host;
	}();
	s_pQuiet->Clear();
	if (size < 1)
		return 0;
	const int baseline = s_Host.system.LivePanelCount();
	const std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
	const size_t lineEnd = input.find('\n');
	const std::string mapFile = input.substr(0, lineEnd);
	size_t pos = lineEnd == std::string::npos ? input.size() : lineEnd + 1;

	static const char *const kPictures[] = {"overviews/square", "overviews/wide", "overviews/missing"};
	static const char *const kNames[] = {"fuzz", "../overviews/fuzz", "a/fuzz", "a\\fuzz", "c:fuzz", ""};
	s_Host.fileSystem.AddFile("resource/overviews/fuzz.txt",
		std::string("fuzz { material ") + kPictures[data[0] % 3] + " }\n" + mapFile);
	s_pGlobals->m_flCurTime = 1.0f;
	s_pGlobals->m_nMaxClients = 32;

	CMapOverview *overview = new CMapOverview("CMapOverview");
	overview->AttachToParentHandle(s_Host.system.GetRootPanel(2));
	overview->PlaceAndResize(0, 0, 256, 256);
	overview->LoadMapOverview(kNames[data[0] / 3 % 6]);

	static const char *const kEvents[] = {"game_newmap", "round_start", "player_connect", "player_info",
		"player_team", "player_spawn", "player_death", "player_disconnect"};
	std::map<int, int> markerKinds;
	while (pos + 6 <= input.size())
	{
		const uint8_t *e = reinterpret_cast<const uint8_t *>(input.data() + pos);
		pos += 6;
		const size_t nameLength = e[5] % 201;
		const std::string name = input.substr(pos, nameLength);
		pos += name.size();
		const int index = static_cast<int>(e[1] % 42) - 1;
		const int kind = e[0] % 12;
		s_pGlobals->m_flCurTime += 0.5f;
		overview->SetOverviewTime(s_pGlobals->m_flCurTime);
		if (kind < 8)
		{
			CFuzzOverviewEvent event;
			event.m_pName = kEvents[kind];
			event.SetInt("index", index);
			event.SetInt("userid", e[2]);
			event.SetInt("team", static_cast<int8_t>(e[3]));
			event.SetString("name", name.c_str());
			event.SetString("mapname", kind == 0 && e[2] & 1 ? name.c_str() : "fuzz");
			overview->FireGameEvent(&event);
			overview->SetPlayerPlacement(index, Vector(static_cast<float>(e[3]) * 37.0f, -static_cast<float>(e[4]) * 41.0f, 0.0f),
				QAngle(0.0f, static_cast<float>(e[4]) * 3.0f, 0.0f));
			overview->SetTeamColour(static_cast<int8_t>(e[3]), Color(e[2], e[3], e[4], 255));
		}
		else if (kind == 8)
			overview->AddMarker(name.c_str(), index, static_cast<float>(e[4] % 4));
		else if (kind == 9)
		{
			// Ids the overview never gave are ignored.
			const int id = static_cast<int>(e[2]) - 8;
			overview->SetMarkerText(id, name.c_str(), Color(e[3], e[4], 0, 255));
			overview->SetMarkerStatus(id, static_cast<float>(static_cast<int8_t>(e[3])) / 64.0f, Color(0, 255, 0, 255));
			overview->SetMarkerPlacement(id, Vector(static_cast<float>(e[3]) * 8.0f, 0.0f, 0.0f), QAngle(0.0f, e[4], 0.0f));
			overview->AddMarkerFlags(id, e[4]);
		}
		else if (kind == 10)
			overview->RemoveMarker(static_cast<int>(e[2]) - 8);
		else
		{
			overview->m_fZoom = static_cast<float>(static_cast<int8_t>(e[4])) / 10.0f;
			overview->SetMapCentre(Vector2D(static_cast<float>(e[2]) * 5.0f, static_cast<float>(e[3]) * 5.0f));
		}
		overview->UpdateTracks();
		CheckState(*overview);
	}
	for (int mode = 1; mode <= 2; ++mode)
	{
		overview->SetOverviewMode(mode);
		s_Host.system.RunFrame();
		CheckState(*overview);
	}
	delete overview;
	if (g_pMapOverview)
		FuzzFail("overview", "the overview outlived its panel");
	CheckNothingLeftBehind(s_Host, baseline, "overview");
	return 0;
}
