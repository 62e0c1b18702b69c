// The response systems' place in the server: the game-wide rules (a game
// system that loads scripts/talker/response_rules.txt at start-up and resets
// its groups at every level load), script-specific rules, precaching, the
// saved-game block "ResponseSystem" and the reload command.
#include <cstdio>
#include <cstring>

#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "server/ai_behaviors/ai_responsesystem.h"
#include "server/core/entity/baseentity.h"
#include "server/scenes/scenecache.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

// ---------------------------------------------------------------------------
// Saved forms of the play state

struct ResponseGroupSave
{
	DECLARE_DATADESC_MAP()
	uint8 m_nDepletionCount;
	bool m_bEnabled;
	uint8 m_nCurrentIndex;
};

struct ResponseSave
{
	DECLARE_DATADESC_MAP()
	uint8 depletioncount;
};

BEGIN_SIMPLE_DATADESC(ResponseGroupSave)
	DEFINE_FIELD(m_nDepletionCount, FIELD_CHARACTER),
	DEFINE_FIELD(m_bEnabled, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nCurrentIndex, FIELD_CHARACTER),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(ResponseSave)
	DEFINE_FIELD(depletioncount, FIELD_CHARACTER),
END_DATADESC()

void CResponseSystem::SaveGroups(ISave *save)
{
	// The order of writes below is the saved format: RestoreGroups reads the same items in the
	// same sequence, so a change on one side needs the same change on the other.
	const int32 count = m_Responses.Count();
	save->WriteInt(&count);
	for (int g = m_Responses.First(); g != m_Responses.InvalidIndex(); g = m_Responses.Next(g))
	{
		// Only the play state is written. Texts, weights and options come from the scripts on each
		// load, so a save can meet rules that have been edited since.
		const ResponseGroup &group = *m_Responses[g];
		save->StartBlock("ResponseGroup");
		save->WriteString(m_Responses.GetElementName(g));
		// The cycle number has to travel with the responses' own counts, because a count means
		// something only by comparison: with the group at 3, a response at 3 is used up and one at
		// 2 is still open.
		ResponseGroupSave fields = {group.m_nDepletionCount, group.m_bEnabled != 0, group.m_nCurrentIndex};
		save->WriteAll(&fields, ResponseGroupSave::BuildDataDescMap());
		const int16 responses = static_cast<int16>(group.m_List.Count());
		save->WriteShort(&responses);
		// Each response is saved under its text and not its position, so reordered script lines
		// still find their counts again.
		for (int i = 0; i < group.m_List.Count(); i++)
		{
			save->StartBlock("Response");
			save->WriteString(group.m_List[i].value);
			ResponseSave response = {group.m_List[i].depletioncount};
			save->WriteAll(&response, ResponseSave::BuildDataDescMap());
			save->EndBlock();
		}
		save->EndBlock();
	}
}

// Lays saved play state over the groups that are loaded now. Groups and responses that the save
// does not mention keep the state they have, and saved ones that no longer exist are passed over.
void CResponseSystem::RestoreGroups(IRestore *restore)
{
	const int32 count = restore->ReadInt();
	// Every sub-block takes bytes: a count beyond what is left ends when the
	// reader stops moving.
	for (int32 g = 0; g < count; g++)
	{
		// The position is noted before the block is opened, so that the check at the end of the
		// turn measures the whole block. A negative count runs no turn at all.
		const int before = restore->GetReadPos();
		char blockName[32];
		restore->StartBlock(blockName);
		if (!strcmp(blockName, "ResponseGroup"))
		{
			char name[256];
			restore->ReadString(name, sizeof(name), 0);
			// A group that is gone from the scripts gives null here. Its body is then left unread
			// and control goes straight to the EndBlock that closes it.
			ResponseGroup *group = FindGroup(name);
			if (group)
			{
				// The saved form holds the enabled flag as a bool while the group keeps a uint8,
				// hence the conversion here and back again after reading.
				ResponseGroupSave fields = {group->m_nDepletionCount, group->m_bEnabled != 0, group->m_nCurrentIndex};
				restore->ReadAll(&fields, ResponseGroupSave::BuildDataDescMap());
				group->m_nDepletionCount = fields.m_nDepletionCount;
				group->m_bEnabled = fields.m_bEnabled ? 1 : 0;
				group->m_nCurrentIndex = fields.m_nCurrentIndex;
				const int16 responses = restore->ReadShort();
				for (int16 i = 0; i < responses; i++)
				{
					// The inner loop has the same guard as the outer one: a response block that
					// does not move the reader ends the loop, whatever the stored count says.
					const int responseStart = restore->GetReadPos();
					char responseBlock[32];
					restore->StartBlock(responseBlock);
					if (!strcmp(responseBlock, "Response"))
					{
						char value[256];
						restore->ReadString(value, sizeof(value), 0);
						Response *target = nullptr;
						// The search stops at the first response with this text, letter case
						// ignored.
						for (int r = 0; r < group->m_List.Count() && !target; r++)
						{
							if (!V_CompareNoCase(group->m_List[r].value, value))
								target = &group->m_List[r];
						}
						// The field is read even when no response matches, into a placeholder that
						// starts at 0 and is then dropped.
						ResponseSave field = {target ? target->depletioncount : static_cast<uint8>(0)};
						restore->ReadAll(&field, ResponseSave::BuildDataDescMap());
						if (target)
							target->depletioncount = field.depletioncount;
					}
					restore->EndBlock();
					if (restore->GetReadPos() <= responseStart)
						break;
				}
			}
		}
		restore->EndBlock();
		if (restore->GetReadPos() <= before)
			break;
	}
}

// ---------------------------------------------------------------------------
// Precaching

void CResponseSystem::PrecacheResponses()
{
	// Walks the groups directly and not through the rules, so a group reached only by way of
	// another group's response is covered too. Entries of the remaining types are passed over
	// here.
	for (int g = m_Responses.First(); g != m_Responses.InvalidIndex(); g = m_Responses.Next(g))
	{
		const ResponseGroup &group = *m_Responses[g];
		for (int i = 0; i < group.m_List.Count(); i++)
		{
			const Response &response = group.m_List[i];
			if (response.type == RESPONSE_SPEAK)
				CBaseEntity::PrecacheScriptSound(response.value);
			else if (response.type == RESPONSE_SCENE)
			{
				// A scene name may hold "$gender", which stands for two files.
				// "scenes/$gender/hi.vcd" is split into "scenes/" and "/hi.vcd" and precached as
				// "scenes/male/hi.vcd" and "scenes/female/hi.vcd". Only the first "$gender" in the
				// name is replaced.
				const char *gender = strstr(response.value, "$gender");
				if (!gender)
				{
					PrecacheSceneFile(response.value);
					continue;
				}
				// The size passed is the prefix length plus one for the terminator, 8 for
				// "scenes/", capped at the buffer. A prefix cut to 259 characters cannot yield a
				// wrong file name: with "male" added it has at least 263 characters, and the
				// length check below drops it.
				char before[260];
				V_CopyString(before, response.value, static_cast<int>(gender - response.value) + 1 < 260
				                                          ? static_cast<int>(gender - response.value) + 1
				                                          : 260);
				const char *after = gender + strlen("$gender");
				char name[260];
				// A name longer than the buffer names no scene file: skip it.
				if (snprintf(name, sizeof(name), "%smale%s", before, after) < static_cast<int>(sizeof(name)))
					PrecacheSceneFile(name);
				if (snprintf(name, sizeof(name), "%sfemale%s", before, after) < static_cast<int>(sizeof(name)))
					PrecacheSceneFile(name);
			}
		}
	}
}

// ---------------------------------------------------------------------------
// Script-specific systems

CInstancedResponseSystem::CInstancedResponseSystem(const char *fileName)
	: m_pszScriptFile(V_DuplicateN(fileName ? fileName : "", -1))
{
}

// The name is this object's own copy, so the string given to the constructor need not outlive the
// call.
CInstancedResponseSystem::~CInstancedResponseSystem()
{
	delete[] m_pszScriptFile;
}

// Destroys the object, so it must have been made with new, and the caller may not touch it
// afterwards. The game-wide system is a static object and overrides this with an empty body.
void CInstancedResponseSystem::ReleaseSystem()
{
	Clear();
	delete this;
}

// Returns true even when the file could not be read. LoadScriptFile reports that itself, and the
// system then simply has no rules.
bool CInstancedResponseSystem::LoadScript()
{
	LoadScriptFile(m_pszScriptFile);
	return true;
}

// ---------------------------------------------------------------------------
// The game-wide system

CDefaultResponseSystem *g_pResponseSystem = nullptr;

namespace
{
// The null given to g_pResponseSystem above is a constant initialization, done before any
// constructor runs, so it cannot overwrite the pointer that this object's constructor stores.
CDefaultResponseSystem s_DefaultResponseSystem;
} // namespace

IResponseSystem *GeneralResponseRules()
{
	return g_pResponseSystem;
}

CDefaultResponseSystem::CDefaultResponseSystem() : CAutoGameSystem("CDefaultResponseSystem"), m_InstancedSystems(true)
{
	g_pResponseSystem = this;
}

// The instanced systems go first, while the dictionary that lists them still exists. The global
// pointer is cleared only if it still names this object.
CDefaultResponseSystem::~CDefaultResponseSystem()
{
	ReleaseInstanced();
	if (g_pResponseSystem == this)
		g_pResponseSystem = nullptr;
}

bool CDefaultResponseSystem::InitSystem()
{
	LoadScriptFile(ScriptFile());
	return true;
}

void CDefaultResponseSystem::ShutdownSystem()
{
	ReleaseInstanced();
	Clear();
}

// Precaching depends on the flag, but the reset does not: groups begin each level in their
// load-time state, before entities can ask for a response.
void CDefaultResponseSystem::OnLevelLoadBeforeEntities()
{
	if (GetPrecacheOnLevelLoad())
		PrecacheResponses();
	ResetGroups();
}

// The dictionary keeps ownership, so callers share one system per file name, play state included,
// and must not delete it. Precaching is repeated for a system that is already loaded, since a
// later request may come in another level.
CResponseSystem *CDefaultResponseSystem::InstancedSystem(const char *fileName)
{
	const int index = m_InstancedSystems.Find(fileName);
	if (index != m_InstancedSystems.InvalidIndex())
	{
		m_InstancedSystems[index]->PrecacheResponses();
		return m_InstancedSystems[index];
	}
	CInstancedResponseSystem *system = new CInstancedResponseSystem(fileName);
	if (!system->LoadScript())
	{
		delete system;
		Error("CInstancedResponseSystem:  Failed to init response system from %s!", fileName);
		return nullptr;
	}
	m_InstancedSystems.Insert(fileName, system);
	system->PrecacheResponses();
	return system;
}

// ReleaseSystem deletes each object but leaves its pointer in the dictionary. Purge must therefore
// follow at once, before anything looks a name up.
void CDefaultResponseSystem::ReleaseInstanced()
{
	for (int i = m_InstancedSystems.Count() - 1; i >= 0; i--)
	{
		if (m_InstancedSystems.IsValidIndex(i))
			m_InstancedSystems[i]->ReleaseSystem();
	}
	m_InstancedSystems.Purge();
}

// Systems are emptied and refilled in place, not deleted, so pointers to them stay valid across a
// reload. Pointers to their groups or responses do not, as Clear frees those records.
void CDefaultResponseSystem::ReloadAll()
{
	Clear();
	InitSystem();
	for (int i = m_InstancedSystems.Count() - 1; i >= 0; i--)
	{
		if (!m_InstancedSystems.IsValidIndex(i))
			continue;
		m_InstancedSystems[i]->Clear();
		m_InstancedSystems[i]->LoadScript();
	}
}

namespace
{
void CC_RR_Reload()
{
	if (g_pResponseSystem)
		g_pResponseSystem->ReloadAll();
}
// A client could otherwise make the server rebuild its rules at will.
ConCommand rr_reloadresponsesystems("rr_reloadresponsesystems", CC_RR_Reload, "Reload all response system scripts.",
	FCVAR_CHEAT);

// ---------------------------------------------------------------------------
// The saved-game block

class CDefaultResponseSystemSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "ResponseSystem"; }

	void WriteSaveHeaders(ISave *save) override
	{
		const int16 version = RESPONSE_SYSTEM_SAVE_VERSION;
		save->WriteShort(&version);
	}

	// Must run before Restore, which relies on the flag set here. With a different version the
	// body is not interpreted and the groups keep their present state.
	void ReadRestoreHeaders(IRestore *restore) override
	{
		const int16 version = restore->ReadShort();
		m_bRestoreAllowed = version == RESPONSE_SYSTEM_SAVE_VERSION;
	}

	void Save(ISave *save) override
	{
		if (g_pResponseSystem)
			g_pResponseSystem->SaveGroups(save);
	}

	void Restore(IRestore *restore, bool) override
	{
		if (m_bRestoreAllowed && g_pResponseSystem)
			g_pResponseSystem->RestoreGroups(restore);
	}

private:
	static constexpr int16 RESPONSE_SYSTEM_SAVE_VERSION = 1;
	bool m_bRestoreAllowed = false;
};

CDefaultResponseSystemSaveRestoreBlockHandler g_DefaultResponseSystemSaveRestoreBlockHandler;
} // namespace

// ---------------------------------------------------------------------------
// A saved response-system pointer

namespace
{
// The system a field points at, when it is one whose groups the field
// carries (not none, not the game-wide system).
CResponseSystem *FieldSystem(const SaveRestoreFieldInfo &fieldInfo)
{
	// The field must be declared as exactly IResponseSystem *, because its address is read as a
	// pointer to that type. Both sides of the comparison below are base pointers for the same
	// reason.
	IResponseSystem *system = *static_cast<IResponseSystem **>(fieldInfo.pField);
	if (!system || system == static_cast<IResponseSystem *>(g_pResponseSystem))
		return nullptr;
	// Gives null for an implementation of the interface that is not a CResponseSystem, so such a
	// field counts as empty as well.
	return dynamic_cast<CResponseSystem *>(system);
}
} // namespace

void CResponseSystemSaveRestoreOps::Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save)
{
	if (CResponseSystem *system = FieldSystem(fieldInfo))
		system->SaveGroups(save);
}

// The pointer itself is not part of the saved data. The owner has to have set the field to its
// system before this runs, or nothing is read.
void CResponseSystemSaveRestoreOps::Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore)
{
	if (CResponseSystem *system = FieldSystem(fieldInfo))
		system->RestoreGroups(restore);
}

// Uses the same test as Save, so a field reported as empty is one for which Save would write
// nothing.
bool CResponseSystemSaveRestoreOps::IsEmpty(const SaveRestoreFieldInfo &fieldInfo)
{
	return FieldSystem(fieldInfo) == nullptr;
}

ISaveRestoreOps *ResponseSystemSaveRestoreOps()
{
	// The object has no state of its own, so one shared instance serves all the fields that use
	// these operations.
	static CResponseSystemSaveRestoreOps s_Ops;
	return &s_Ops;
}

ISaveRestoreBlockHandler *ResponseSystemSaveRestoreHandler()
{
	return &g_DefaultResponseSystemSaveRestoreBlockHandler;
}
