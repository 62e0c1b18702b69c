// Developer commentary: while commentary mode is on for a level, the map's
// "maps/<map>_commentary.txt" (a key-value file whose root is "Commentary")
// is read and each of its blocks spawns one entity: the block's name is the
// classname unless the block holds a "classname" key; every key is applied
// as a map key-value, the keys of a "connections" block (and of "connections"
// blocks inside it) too, and any other sub-block as one key with an empty
// value. Commentary nodes (point_commentary_node) are numbered 1, 2, ... in
// file order. A classname no factory knows is skipped with a warning; a
// missing file spawns nothing.
//
// The system (one per-frame game system, "CCommentarySystem") lets the local
// player start and stop nodes by aiming at them and pressing use, keeps the
// use bit out of the commands until the button is released, blocks movement
// while a node holds the view, and records every console variable that a
// node's commands change (name, value, value before the first change; each
// text at most 127 characters) so that switching commentary off puts them
// back. "commentary" 1 during a level spawns the file's entities at once
// (commentary_auto then fires "OnCommentaryMidGame"), 0 removes them.
//
// Saved games carry the block "Commentary": a 16-bit version (2) in the
// headers; the body is the mode flag, and when it is on the system's six
// saved fields and the AI's debug bits. Another version is ignored.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "server/core/io/entityoutput.h"
#include "tier1/utlvector.h"

class CBasePlayer;
class CPointCommentaryNode;
class ConVar;
class KeyValues;

// One console variable that commentary commands changed.
struct modifiedconvars_t
{
	DECLARE_DATADESC_MAP()

	char pszConvar[128];
	char pszCurrentValue[128];   // the value it was last set to by commentary
	char pszOrgValue[128];       // its value before commentary first changed it
};

class CCommentarySystem : public CAutoGameSystemPerFrame
{
public:
	DECLARE_DATADESC_MAP()

	CCommentarySystem();

	bool InitSystem() override { return true; }
	void OnLevelLoadBeforeEntities() override;
	void OnLevelLoadAfterEntities() override;
	void OnLevelUnloadBeforeEntities() override { TearDownCommentary(); }
	void OnRestoreGame() override;
	void BeforePlayerCommand() override;
	virtual DataDescMap *GetDataDescription() { return &m_DataMap; }

	void RefreshAvailability();
	void SpawnCommentaryEntities();
	void TearDownCommentary();
	void ChangeCommentaryMode(bool on);
	void ApplyKeyBlock(CBaseEntity *entity, KeyValues *block);
	void RecordVariableChange(ConVar *variable, const char *oldValue);
	CPointCommentaryNode *FindNodeInSight();

	int NodeCount() const { return m_iCommentaryNodeCount; }
	void SetVariablesChanging(bool changing) { m_bVariablesChanging = changing; }
	bool VariablesChanging() const { return m_bVariablesChanging; }
	bool EnabledMidGame() const { return m_bCommentaryEnabledMidGame; }
	CPointCommentaryNode *ActiveNode() const;
	void SetActiveNode(CPointCommentaryNode *node);
	const CUtlVector<modifiedconvars_t> &ModifiedConvars() const { return m_ModifiedConvars; }
	const CUtlVector<CHandle<CBaseEntity>> &SpawnedEntities() const { return m_hSpawnedEntities; }

private:
	int m_iLastButtons = 0;
	int m_iCommentaryNodeCount = 0;
	bool m_bVariablesChanging = false;
	int m_iSuppressedButtons = 0;
	bool m_bCommentaryEnabledMidGame = false;
	CUtlVector<modifiedconvars_t> m_ModifiedConvars;
	CUtlVector<CHandle<CBaseEntity>> m_hSpawnedEntities;
	CHandle<CBaseEntity> m_hCurrentNode;
	CHandle<CBaseEntity> m_hActiveCommentaryNode;
};

// The library's one system.
CCommentarySystem &CommentarySystem();

// Whether commentary is on for the current level.
bool IsCommentaryModeActive();
// Sets the mode flag directly (a restored save, tests).
void SetCommentaryMode(bool on);
// Whether a node is playing or still blending the view back.
bool IsCommentaryNodePlaying();
// True only while the system traces for the node under the crosshair: nodes
// answer ray tests only then, so every other trace passes through them.
bool IsTracingCommentaryNodes();
// The player commentary serves: client 1 when the server has more than one
// client slot, else the single-player host; none when neither exists.
CBasePlayer *UTIL_LocalPlayerOrHost();
// The engine's global change hook while commentary commands run.
void CommentaryVariableChangeHook(ConVar *variable, const char *oldValue);

// commentary_auto: 0.1 s after spawning fires "OnCommentaryMidGame" when
// commentary was switched on during the level, else "OnCommentaryNewGame",
// then removes itself.
class CCommentaryAuto : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CCommentaryAuto"; }
	void SpawnEntity() override;
	void RunThink() override;

	CBaseEntityOutput m_OnCommentaryNewGame;
	CBaseEntityOutput m_OnCommentaryMidGame;
};
