/*
 * Follows a networked active flag and turns its changes into sound, captions and panel display.
 * Each update saves the old flag before the new data arrives and compares the two afterwards; a
 * rise starts the commentary and a fall stops it. A restore sets a replay flag that forces a start
 * without a change. The sound patch is owned by the node, and its release goes through
 * DestroySound.
 */
#include "client/world/pointcommentarynode.h"

#include <cstddef>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/hud/hud.h"
#include "client/hud/hudclosecaption.h"
#include "client/hud/hudcommentary.h"
#include "client/player/baseplayer.h"
#include "engine/iengineclient.h"
#include "engine/ienginesound.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/ivrenderview.h"
#include "game/clientclass.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/sound/soundenvelope.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

extern ConVar closecaption;
extern ConVar english;

namespace
{
#define NODE_OFFSET(field) static_cast<int>(offsetof(C_PointCommentaryNode, field))

// The commentary plays as a speech sound.
constexpr int kCommentaryFlags = 128;

ReceiveProp s_NodeProps[10];
ReceivePropTable s_NodeTable;

struct NodeTables
{
	NodeTables()
	{
		ReceiveProp *p = s_NodeProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bActive", NODE_OFFSET(m_bActive));
		MakeReceivePropFloatDefault(p[n++], "m_flStartTime", NODE_OFFSET(m_flStartTime), 4);
		MakeReceivePropString(p[n++], "m_iszCommentaryFile", NODE_OFFSET(m_iszCommentaryFile), COMMENTARY_FILE_LENGTH);
		MakeReceivePropString(p[n++], "m_iszCommentaryFileNoHDR", NODE_OFFSET(m_iszCommentaryFileNoHDR),
			COMMENTARY_FILE_LENGTH);
		MakeReceivePropString(p[n++], "m_iszSpeakers", NODE_OFFSET(m_iszSpeakers), COMMENTARY_SPEAKERS_LENGTH);
		MakeReceivePropIntegerDefault(p[n++], "m_iNodeNumber", NODE_OFFSET(m_iNodeNumber), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_iNodeNumberMax", NODE_OFFSET(m_iNodeNumberMax), 4);
		MakeReceivePropIntegerWithProxy(p[n++], "m_hViewPosition", NODE_OFFSET(m_hViewPosition), 4,
			ReceiveProxyEntityHandle);
		s_NodeTable.Setup(p + 1, n - 1, "DT_PointCommentaryNode");
	}
} s_NodeTables;

CClientClassRecord s_NodeClass("CPointCommentaryNode", CreateNetworkedEntityOf<C_PointCommentaryNode>, nullptr,
	&s_NodeTable);

// Null when the HUD has no such element or it is of another type, so callers test the result.
CHudCommentary *CommentaryPanel()
{
	return dynamic_cast<CHudCommentary *>(gHUD.FindHudElement("CHudCommentary"));
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_PointCommentaryNode, s_NodeClass, s_NodeTable)

BEGIN_DATADESC(C_PointCommentaryNode)
	DEFINE_FIELD(m_bActive, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bWasActive, FIELD_BOOLEAN),
	DEFINE_SOUNDPATCH(m_sndCommentary),
END_DATADESC()

C_PointCommentaryNode::C_PointCommentaryNode() = default;

C_PointCommentaryNode::~C_PointCommentaryNode()
{
	DestroySound();
}

// Clearing the pointer lets the stop, restart, removal and destructor paths all call this in any
// order without destroying the patch twice.
void C_PointCommentaryNode::DestroySound()
{
	if (m_sndCommentary)
	{
		CSoundEnvelopeController::Instance().DestroyPatch(m_sndCommentary);
		m_sndCommentary = nullptr;
	}
}

void C_PointCommentaryNode::BeforeDataChange(int updateType)
{
	BaseClass::BeforeDataChange(updateType);
	// Has to be taken here, before the update overwrites m_bActive, or OnDataChanged could not see
	// a change.
	m_bWasActive = m_bActive;
}

void C_PointCommentaryNode::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	// Most updates leave the flag alone and end here, so a playing commentary is not restarted by
	// unrelated data.
	if (m_bActive == m_bWasActive && !m_bReplayAfterRestore)
		return;
	if (m_bActive && C_BasePlayer::LocalPlayer())
	{
		StartCommentary();
		return;
	}
	if (m_bWasActive)
	{
		DestroySound();
		CHudCommentary *panel = CommentaryPanel();
		if (panel && panel->ShowsNode(this))
			panel->ReleaseNode();
	}
	m_bReplayAfterRestore = false;
}

// Needs a local player, which OnDataChanged checks before calling: the player is the sound's only
// recipient and the last choice for its source.
void C_PointCommentaryNode::StartCommentary()
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	const bool noHDR =
		g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->GetHDRType() == HDR_TYPE_NONE;
	// The alternative sound is used only when the hardware reports no HDR and the node names one.
	// Without a hardware configuration the normal sound is chosen.
	const char *file = noHDR && m_iszCommentaryFileNoHDR[0] ? m_iszCommentaryFileNoHDR : m_iszCommentaryFile;
	if (!file[0])
	{
		if (engine)
			engine->ServerCmd("commentary_finishnode\n", true);
		return;
	}

	EmitSoundParams params;
	// The static channel at gunfire level: heard everywhere.
	params.m_nChannel = CHAN_STATIC;
	params.m_pSoundName = file;
	params.m_SoundLevel = SNDLVL_GUNFIRE;
	params.m_nFlags = kCommentaryFlags;

	// The source is picked in order: the node's view position entity, the entity the view is
	// rendered from, then the local player. One of them is always found, so source can be used
	// below without a test.
	C_BaseEntity *source = m_hViewPosition.Get();
	if (!source)
	{
		const int viewEntity = render ? render->GetViewEntity() : 0;
		C_BaseEntity *viewed = viewEntity > 0 && cl_entitylist ? cl_entitylist->GetEntityAtIndex(viewEntity) : nullptr;
		if (viewed)
		{
			source = viewed;
			// Replaces the gunfire level in this branch alone; the other two sources keep it.
			params.m_SoundLevel = 0;
		}
		else
		{
			source = local;
		}
	}

	// A start after a restore replaces the sound.
	DestroySound();
	CSingleUserRecipientFilter filter(local);
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	m_sndCommentary = controller.CreatePatch(filter, source->EntityIndex(), params);
	// Stays 0 when no patch was made or there is no sound engine; the panel then gets an end time
	// equal to its start time.
	float duration = 0.0f;
	if (m_sndCommentary)
	{
		controller.SetCaptionDuration(m_sndCommentary, -1.0f);
		// Full volume and normal pitch, with the node's start time handed on.
		controller.Play(m_sndCommentary, 1.0f, 100.0f, m_flStartTime);
		if (enginesound)
			duration = enginesound->GetSoundDuration(controller.GetPatchWaveName(m_sndCommentary));
	}

	auto *captions = dynamic_cast<CHudCloseCaption *>(gHUD.FindHudElement("CHudCloseCaption"));
	// A language other than English brings the caption up even when closecaption is 0.
	if (captions && (closecaption.GetInt() != 0 || english.GetInt() == 0))
	{
		captions->ResetElement();
		captions->QueueCommentaryCaption(file, duration, false);
		captions->LockCaptions();
	}
	// The end is an absolute time: a start at 10 with a 25 second sound gives 35.
	if (CHudCommentary *panel = CommentaryPanel())
		panel->BeginNode(this, m_iszSpeakers, m_iNodeNumber, m_iNodeNumberMax, m_flStartTime,
			m_flStartTime + duration);
	m_bReplayAfterRestore = false;
}

// After a restore both flags can already be true, and BeforeDataChange copies one to the other, so
// the comparison alone would never start the sound again. The replay flag gets past that test.
void C_PointCommentaryNode::UpdatePartitionEntry()
{
	BaseClass::UpdatePartitionEntry();
	if (m_bActive)
	{
		DestroySound();
		m_bReplayAfterRestore = true;
	}
}

void C_PointCommentaryNode::PrepareForRemoval()
{
	// The sound is released before the base class begins its removal work.
	DestroySound();
	BaseClass::PrepareForRemoval();
}
