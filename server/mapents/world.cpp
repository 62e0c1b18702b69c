/*
 * Sets up and tears down what a level needs around its world entity. The constructor claims edict
 * 0, map keys fill the fields, and SpawnEntity settles the model before PrecacheAssets starts the
 * game rules, registries, light styles, node graph and registered precaches in a fixed order.
 * PrecacheAssets also makes the entity the current world, and the destructor undoes the shared
 * state only for that one. Small parsers at the top read the world's bounds strictly.
 */
#include "server/mapents/world.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "engine/icvar.h"
#include "engine/iengineserver.h"
#include "engine/imodelinfo.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/animeventregistry.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/core/gamesystem.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entityfactory.h"
#include "server/core/levellifecycle.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/decalemitter.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/effects/envmessage.h"
#include "server/effects/soundent.h"
#include "server/effects/tempentity.h"
#include "server/effects/tempentssystem.h"
#include "server/game/gameclient.h"
#include "server/game/gamerules.h"
#include "server/game/multiplayrules.h"
#include "server/mapents/brushes.h"
#include "server/player/baseplayer.h"
#include "server/player/precacheregistration.h"
#include "server/player/weaponeffects.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

ConVar sv_skyname("sv_skyname", "sky_urb01", FCVAR_ARCHIVE | FCVAR_REPLICATED, "Current name of the skybox texture");
// Settings the client library registers too; being replicated, the
// server's values are every client's. The server reads none of the three,
// and the client reads only r_VehicleViewDampen (the eye damping of its
// vehicle view).
ConVar sv_backspeed("sv_backspeed", "0.6", FCVAR_ARCHIVE | FCVAR_REPLICATED, "How much to slow down backwards motion");
ConVar sv_waterdist("sv_waterdist", "12", FCVAR_REPLICATED, "Vertical view fixup when eyes are near water plane.");
ConVar r_VehicleViewDampen("r_VehicleViewDampen", "1", FCVAR_CHEAT | FCVAR_NOTIFY | FCVAR_REPLICATED);

REGISTER_ENTITY_FACTORY(worldspawn, CWorld);

namespace
{
// Set by PrecacheAssets and cleared by the destructor of the same world, so CurrentWorldEntity
// returns null before the first and after the second.
CWorld *g_pCurrentWorld = nullptr;

constexpr int kWorldModelIndex = 1;
constexpr char kGameRulesClass[] = "CZYRGameRules";
// The light style the level's switchable lights start dark in.
constexpr int kDarkLightStyle = 63;
// The chapter title shows once, a second after the level starts.
constexpr float kChapterTitleDelay = 1.0f;

// The position in the array is the style number, 0 to 12. Inserting a pattern anywhere but at the
// end renumbers the ones after it.
const char *const kDefaultLightStyles[] = {
	"m",
	"mmnmmommommnonmmonqnmmo",
	"abcdefghijklmnopqrstuvwxyzyxwvutsrqponmlkjihgfedcba",
	"mmmmmaaaaammmmmaaaaaabcdefgabcdefg",
	"mamamamamama",
	"jklmnopqrstuvwxyzyxwvutsrqponmlkj",
	"nmonqnmomnmomomno",
	"mmmaaaabcdefgmmmmaaaammmaamm",
	"mmmaaammmaaammmabcdefaaaammmmabcdefmmmaaaa",
	"aaaaaaaazzzzzzzz",
	"mmamammmmammamamaaamammma",
	"abcdefghijklmnopqrrqponmlkjihgfedcba",
	"mmnnmmnnnmmnn",
};

// Does nothing when the console variable system or the variable is absent, so callers need no
// check of their own.
void SetConVarIfPresent(const char *name, const char *value)
{
	ConVar *var = g_pCVar ? g_pCVar->FindVar(name) : nullptr;
	if (var)
		var->SetStringValue(value);
}

// One decimal number: sign, digits with an optional point, an optional
// exponent. The text after it, or null when there is none.
const char *ScanDecimal(const char *text)
{
	// Accepts "5.", ".5" and "-1.5e3" but not ".", which has no digit. Names such as "inf" and
	// hexadecimal numbers, which strtof would take, are not scanned as whole numbers: "0x10" stops
	// at the x.
	const char *c = text;
	if (*c == '+' || *c == '-')
		++c;
	bool digits = false;
	while (isdigit(static_cast<unsigned char>(*c)))
	{
		++c;
		digits = true;
	}
	if (*c == '.')
	{
		++c;
		while (isdigit(static_cast<unsigned char>(*c)))
		{
			++c;
			digits = true;
		}
	}
	if (!digits)
		return nullptr;
	if (*c == 'e' || *c == 'E')
	{
		// The exponent is taken only if a digit follows. For "1e" the returned pointer stays on
		// the e, and ParseDecimalVector then refuses the number because no blank or end follows.
		const char *exponent = c + 1;
		if (*exponent == '+' || *exponent == '-')
			++exponent;
		if (isdigit(static_cast<unsigned char>(*exponent)))
		{
			while (isdigit(static_cast<unsigned char>(*exponent)))
				++exponent;
			c = exponent;
		}
	}
	return c;
}
} // namespace

#define WORLD_OFFSET(field) static_cast<int>(offsetof(CWorld, field))

// The wave height is squeezed into 8 bits over the range 0 to 8, so clients get it in steps of
// about 0.03 and larger heights do not fit. The occluder and prop limits go unscaled as full
// floats.
BEGIN_SEND_TABLE(DT_WORLD)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropFloat("m_flWaveHeight", WORLD_OFFSET(m_flWaveHeight), 4, 8, SPROP_ROUNDUP, 0.0f, 8.0f),
	MakeSendPropVector("m_WorldMins", WORLD_OFFSET(m_WorldMins), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_WorldMaxs", WORLD_OFFSET(m_WorldMaxs), 12, -1, SPROP_COORD),
	MakeSendPropInteger("m_bStartDark", WORLD_OFFSET(m_bStartDark), 1, 1, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flMaxOccludeeArea", WORLD_OFFSET(m_flMaxOccludeeArea), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flMinOccluderArea", WORLD_OFFSET(m_flMinOccluderArea), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flMaxPropScreenSpaceWidth", WORLD_OFFSET(m_flMaxPropScreenSpaceWidth), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flMinPropScreenSpaceWidth", WORLD_OFFSET(m_flMinPropScreenSpaceWidth), 4, 0, SPROP_NOSCALE),
	MakeSendPropPooledString("m_iszDetailSpriteMaterial", WORLD_OFFSET(m_iszDetailSpriteMaterial)),
	MakeSendPropInteger("m_bColdWorld", WORLD_OFFSET(m_bColdWorld), 1, 1, SPROP_UNSIGNED),
END_SEND_TABLE(DT_WORLD)

IMPLEMENT_SERVER_CLASS_RECORD(CWorld, DT_WORLD)

BEGIN_DATADESC(CWorld)
	DEFINE_KEYFIELD(m_iszChapterTitle, FIELD_STRING, "chaptertitle"),
	DEFINE_FIELD(m_flWaveHeight, FIELD_FLOAT),
	DEFINE_FIELD(m_WorldMins, FIELD_VECTOR),
	DEFINE_FIELD(m_WorldMaxs, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_flMaxOccludeeArea, FIELD_FLOAT, "maxoccludeearea"),
	DEFINE_KEYFIELD(m_flMinOccluderArea, FIELD_FLOAT, "minoccluderarea"),
	DEFINE_KEYFIELD(m_flMinPropScreenSpaceWidth, FIELD_FLOAT, "minpropscreenwidth"),
	DEFINE_KEYFIELD(m_flMaxPropScreenSpaceWidth, FIELD_FLOAT, "maxpropscreenwidth"),
	DEFINE_KEYFIELD(m_iszDetailSpriteMaterial, FIELD_STRING, "detailmaterial"),
	DEFINE_KEYFIELD(m_bStartDark, FIELD_BOOLEAN, "startdark"),
	DEFINE_KEYFIELD(m_bColdWorld, FIELD_BOOLEAN, "coldworld"),
	DEFINE_KEYFIELD(m_bDisplayTitle, FIELD_BOOLEAN, "gametitle"),
END_DATADESC()

CWorld *CurrentWorldEntity()
{
	return g_pCurrentWorld;
}

const char *GetDefaultLightStylePattern(int style)
{
	// Styles outside the table, such as -1 or 13, get the steady "m".
	return style >= 0 && style < static_cast<int>(ARRAYSIZE(kDefaultLightStyles)) ? kDefaultLightStyles[style] : "m";
}

// Returns how many leading components were read and leaves the others in out as they were. "1 2 x"
// returns 2 and keeps out[2]; "1 2 3 4" returns 3 and ignores the rest.
int ParseDecimalVector(const char *text, Vector &out)
{
	int count = 0;
	const char *c = text ? text : "";
	while (count < 3)
	{
		while (*c == ' ' || *c == '\t')
			++c;
		const char *end = ScanDecimal(c);
		// A number must be followed by a blank or the end, so "12abc" is refused instead of being
		// read as 12.
		if (!end || (*end && *end != ' ' && *end != '\t'))
			break;
		const float value = strtof(c, nullptr);
		// Text like "1e99" is a well-formed decimal but overflows a float to infinity, and a bound
		// must be finite.
		if (!std::isfinite(value))
			break;
		out[count++] = value;
		c = end;
	}
	return count;
}

CWorld::CWorld()
{
	// The automatic edict attachment is switched off because the world must have edict 0, which is
	// attached by hand below.
	AddEngineFlags(EFL_NO_AUTO_EDICT_ATTACH | EFL_HAS_PLAYER_CHILD);
	// Edict 0 is the world's; a second world finds it taken and gets none
	// (the entity list then refuses it).
	ServerEdict *edict = engine ? engine->CreateEdict(0) : nullptr;
	if (edict)
		NetworkProp()->AttachEdict(edict);
	ResetActivityNumbering();
	ResetAnimEventNumbering();
	CollisionProp()->SetSolidKind(SOLID_BSP);
	SetMoveKind(MOVETYPE_NONE);
	m_bColdWorld = false;
}

CWorld::~CWorld()
{
	// A world that never reached PrecacheAssets, such as a refused second one, must not free the
	// registries and rules the current world uses.
	if (g_pCurrentWorld != this)
		return;
	FreeAnimEventRegistry();
	FreeActivityRegistry();
	if (g_pGameRules)
	{
		// The rules get their shutdown call while they and the current world pointer are still
		// valid. The pointers are cleared afterwards, so later null checks find nothing to use.
		g_pGameRules->LevelShutdown();
		delete g_pGameRules;
		g_pGameRules = nullptr;
	}
	g_pCurrentWorld = nullptr;
}

CServerClassRecord *CWorld::GetNetworkClass()
{
	return &g_CWorld_ServerClass;
}

bool CWorld::ApplyKeyValue(const char *key, const char *value)
{
	if (!V_CompareNoCase(key, "skyname"))
	{
		// The sky's name lives in the console variable and not in a field of the world.
		SetConVarIfPresent("sv_skyname", value);
		return true;
	}
	if (!V_CompareNoCase(key, "newunit"))
	{
		if (atoi(value) != 0)
			SetOneWayTransition();
		return true;
	}
	if (!V_CompareNoCase(key, "world_mins") || !V_CompareNoCase(key, "world_maxs"))
	{
		// Has to be a reference, because the address passed to NoteNetworkVarChanged must be that
		// of the member itself.
		Vector &bound = !V_CompareNoCase(key, "world_mins") ? m_WorldMins : m_WorldMaxs;
		// Starts from the present bound, so a short value changes only its leading components: "10
		// 20" over (0, 0, 0) warns and still gives (10, 20, 0).
		Vector parsed = bound;
		if (ParseDecimalVector(value, parsed) != 3)
			Warning("worldspawn: %s \"%s\" is not three decimal numbers\n", key, value ? value : "");
		if (parsed != bound)
		{
			NoteNetworkVarChanged(&bound);
			bound = parsed;
		}
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CWorld::SetStartDark(bool startDark)
{
	if (m_bStartDark == startDark)
		return;
	NoteNetworkVarChanged(&m_bStartDark);
	m_bStartDark = startDark;
}

void CWorld::SpawnEntity()
{
	AssignLocalOrigin(Vector(0.0f, 0.0f, 0.0f));
	AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
	SetModelNumber(kWorldModelIndex);
	const EngineModel *model = modelinfo ? modelinfo->GetModel(kWorldModelIndex) : nullptr;
	// The name has to be known before PrecacheAssets, which hands it to the game systems as the
	// level's name.
	m_ModelName = model ? MakePooledString(modelinfo->GetModelName(model)) : nullptr;
	RefreshTransmitState();
	AddEntityFlags(FL_WORLDBRUSH);
	// Drops events left in the queue; doing it before PrecacheAssets leaves alone whatever
	// precaching may queue.
	g_EntityEventQueue.Clear();
	PrecacheAssets();
}

void CWorld::PrecacheAssets()
{
	// A new level: not over, and no spawn point used yet.
	SetGameOver(false);
	CBasePlayer::ForgetLastSpawnPoint();
	// Set early, so that code called from the steps below can already find the world through
	// CurrentWorldEntity.
	g_pCurrentWorld = this;

	// Put back at the start of each level, so a value changed during an earlier one does not carry
	// over.
	SetConVarIfPresent("sv_stepsize", "18");
	SetConVarIfPresent("room_type", "0");

	// The rules come first because several later steps call them. Those steps test the pointer, so
	// a level without rules still gets the rest of its setup.
	InitGameRules(kGameRulesClass);
	CSoundEnt::CreateGlobalInstance();
	// Precaching is allowed before the game systems start, since they may precache in their
	// level-load call.
	SetPrecacheAllowed(true);
	GameSystems_LevelLoadBeforeEntities(m_ModelName ? m_ModelName : "");
	if (g_pGameRules)
		g_pGameRules->CreateCoreEntities();

	// Both registries are emptied before the shared entries go in, so entries from an earlier
	// level do not mix with the new numbering.
	FreeActivityRegistry();
	RegisterSharedActivities();
	FreeAnimEventRegistry();
	RegisterSharedAnimEvents();

	InitCorpseQueue();
	LoadSentenceFile();

	PrecacheWeaponEffects();
	ClientPrecache();
	if (g_pGameRules)
		g_pGameRules->PrecacheAssets();
	CBaseTempEntity::PrecacheAll();

	SetConVarIfPresent("g_Language", "0");
	PrecacheModelFile("models/gibs/hgibs.mdl");
	PrecacheScriptSound("BaseEntity.EnterWater");
	PrecacheScriptSound("BaseEntity.ExitWater");

	if (engine)
	{
		// Fills styles 0 to 12; style 63 is set separately after the loop and the styles between
		// are not touched here.
		for (int style = 0; style < static_cast<int>(ARRAYSIZE(kDefaultLightStyles)); style++)
			engine->LightStyle(style, kDefaultLightStyles[style]);
		engine->LightStyle(kDarkLightStyle, "a");
	}

	// The level's node graph, then the NPCs' default schedules (which print
	// their own error and disable the AI when they fail to load).
	CAI_NetworkManager::CreateLevelNetwork();
	CAI_BaseNPC::InitDefaultSchedules();
	if (g_pGameRules)
		g_pGameRules->SetUpDefaultAiRelationships();

	// Runs the precaches that other source files registered through static objects, such as the
	// one for "vgui_screen".
	RunPrecacheRegistrations();

	if (m_iszChapterTitle)
	{
		DevMsg(2, "Chapter title: %s\n", m_iszChapterTitle);
		CBaseEntity *message =
			CreateSpawned("env_message", Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), nullptr);
		if (message)
		{
			message->ApplyKeyValue("message", m_iszChapterTitle);
			// Cleared once the message holds the text, so another PrecacheAssets call on this
			// world makes no second title. If the message could not be created, the title is kept.
			m_iszChapterTitle = nullptr;
			message->OrSpawnFlags(SF_MESSAGE_ONCE);
			// The message is shown by its own think, which uses it as a toggle after the delay:
			// with the time at 1.0 it fires at 2.0.
			message->SetThinkContext(&CBaseEntity::SUB_CallUseToggle, 0.0f, nullptr);
			message->ScheduleThink(gpGlobals->m_flCurTime + kChapterTitleDelay);
		}
	}
}

void CWorld::ApplyDecalTrace(CTraceResult *trace, const char *decalName)
{
	const int index = g_pDecalEmitterSystem->PickDecalIndex(decalName);
	// A negative index means the name gave no decal. The index is picked before the trace is
	// checked, so a null trace is harmless here.
	if (index < 0 || !trace)
		return;
	CBroadcastRecipientFilter filter;
	// On the world, a non-zero hitbox stands for a static prop, so the decal is sent for entity 0
	// with that number and the trace's start. A plain world hit needs only the end point.
	if (trace->m_nHitbox != 0)
		g_pTempEnts->Decal(filter, 0.0f, &trace->m_vecEnd, &trace->m_vecStart, 0, trace->m_nHitbox, index);
	else
		g_pTempEnts->WorldDecal(filter, 0.0f, &trace->m_vecEnd, index);
}
