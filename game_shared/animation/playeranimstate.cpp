#include "game_shared/animation/playeranimstate.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdarg>
#include <set>
#include <string>

#include "engine/ifilesystem.h"
#include "game_shared/animation/playeractivities.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/gametime.h"
#include "sharedanimating.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

extern IFileSystem *g_pFullFileSystem;

ConVar mp_feetyawrate("mp_feetyawrate", "720", FCVAR_REPLICATED,
	"How many degrees per second that we can turn our feet or upper body.");
ConVar mp_facefronttime("mp_facefronttime", "3", FCVAR_REPLICATED,
	"After this amount of time of standing in place but aiming to one side, go ahead and move feet to face upper "
	"body.");
ConVar mp_ik("mp_ik", "1", FCVAR_REPLICATED, "Use IK on in-place turns.");
#ifdef CLIENT_DLL
ConVar cl_showanimstate("cl_showanimstate", "-1", FCVAR_CHEAT,
	"Show the (client) animation state for the specified entity (-1 for none).");
ConVar cl_showanimstate_log("cl_showanimstate_log", "0", FCVAR_CHEAT,
	"1 to output cl_showanimstate to Msg(). 2 to store in AnimStateClient.log. 3 for both.");
#define SHOW_ANIM_STATE cl_showanimstate
#define SHOW_ANIM_STATE_LOG cl_showanimstate_log
#define ANIM_STATE_LOG_FILE "AnimStateClient.log"
#else
ConVar sv_showanimstate("sv_showanimstate", "-1", FCVAR_CHEAT,
	"Show the (server) animation state for the specified entity (-1 for none).");
ConVar sv_showanimstate_log("sv_showanimstate_log", "0", FCVAR_CHEAT,
	"1 to output sv_showanimstate to Msg(). 2 to store in AnimStateServer.log. 3 for both.");
#define SHOW_ANIM_STATE sv_showanimstate
#define SHOW_ANIM_STATE_LOG sv_showanimstate_log
#define ANIM_STATE_LOG_FILE "AnimStateServer.log"
#endif

float g_flShownBodyPitch = 0.0f;
float g_flShownBodyYaw = 0.0f;
float g_flShownMoveYaw = 0.0f;

namespace
{
const float RADIANS_TO_DEGREES = 57.29578f;
// Entries a layer queue has room for from the start: the current sequence
// and those still fading out.
constexpr int kLayerQueueRoom = 4;

float Clamp(float value, float low, float high)
{
	return value < low ? low : (value > high ? high : value);
}

// The pose parameters of the player's model by name and index, through each
// library's own access.
int PoseIndex(CBaseAnimatingOverlay *player, StudioModelHeader *model, const char *name)
{
#ifdef CLIENT_DLL
	return model ? player->LookupPoseParameter(name) : -1;
#else
	return player->FindPoseParameter(model, name);
#endif
}

#ifndef CLIENT_DLL
uint32 BitsOf(float value)
{
	uint32 bits;
	memcpy(&bits, &value, sizeof(bits));
	return bits;
}

// A networked layer field's store without its mark: like the setter, it
// leaves a field that compares equal as it is (+0 stays +0 when -0 comes).
template <class T>
void StoreUnmarked(T &field, T value)
{
	if (!(field == value))
		field = value;
}
#endif

// Layer stores: the server's go through the layers' networked setters
// (a change marks the player changed) and keep the active flag, unless the
// player was already marked changed as a whole in this update (`marked`):
// then a store without the mark leaves the same state. The client's layers
// are blended by order alone (order 15: not blended).
void StoreLayerWeight(CAnimationLayer &layer, float weight, bool marked)
{
#ifdef CLIENT_DLL
	layer.m_flWeight = weight;
#else
	if (marked)
		StoreUnmarked(layer.m_flWeight, weight);
	else
		layer.StoreWeight(weight);
#endif
}

void StoreLayerCycle(CAnimationLayer &layer, float cycle, bool marked)
{
#ifdef CLIENT_DLL
	layer.m_flCycle = cycle;
#else
	if (marked)
		StoreUnmarked(layer.m_flCycle, cycle);
	else
		layer.StoreCycle(cycle);
#endif
}

void ShowLayer(CAnimationLayer &layer, int order, bool marked)
{
#ifdef CLIENT_DLL
	layer.m_nOrder = order;
#else
	if (marked)
		StoreUnmarked(layer.m_nOrder, static_cast<int32>(order));
	else
		layer.StoreOrder(order);
	layer.m_fFlags |= ANIM_LAYER_ACTIVE;
#endif
}

void HideLayer(CAnimationLayer &layer, bool marked)
{
#ifdef CLIENT_DLL
	layer.m_nOrder = MAX_OVERLAYS;
#else
	if (marked)
		StoreUnmarked(layer.m_nOrder, static_cast<int32>(MAX_OVERLAYS));
	else
		layer.StoreOrder(MAX_OVERLAYS);
	layer.m_fFlags = 0;
#endif
}

bool IsLayerShown(const CAnimationLayer &layer)
{
#ifdef CLIENT_DLL
	return layer.m_nOrder != MAX_OVERLAYS;
#else
	return layer.IsActive();
#endif
}

// Sequence names CalcSequenceIndex has warned about (lower case).
std::set<std::string> &WarnedSequenceNames()
{
	static std::set<std::string> s_Names;
	return s_Names;
}

// The log file, opened on the first line meant for it; a file that cannot be
// opened is not tried again and its lines are dropped.
FileHandle_t g_hAnimStateLog = FILESYSTEM_INVALID_HANDLE;
bool g_bAnimStateLogTried = false;
} // namespace

// ---------------------------------------------------------------------------
// Construction and binding.

CBasePlayerAnimState::CBasePlayerAnimState()
	: m_Config{0.0f, 0, false}, m_pPlayer(nullptr), m_flEyeYaw(0.0f), m_flEyePitch(0.0f), m_flFeetYawTarget(0.0f),
	  m_flFeetYaw(0.0f), m_bFeetYawValid(false), m_flLastFeetTurnTime(0.0f), m_angRender(0.0f, 0.0f, 0.0f),
	  m_flMaxGroundSpeed(0.0f),
#ifdef CLIENT_DLL
	  m_flResetTime(0.0f), m_iIdleVariant(-1), m_iCrouchIdleVariant(-1),
#endif
	  m_eMainActivity(ACT_IDLE), m_flMovementYaw(0.0f), m_flMoveX(0.0f), m_flMoveY(0.0f)
{
	// The layer queues' room is made with the player, not at its first
	// sequence changes.
	m_IdleLayerQueue.m_Entries.EnsureCapacity(kLayerQueueRoom);
	m_MovingLayerQueue.m_Entries.EnsureCapacity(kLayerQueueRoom);
}

void CBasePlayerAnimState::Init(CBaseAnimatingOverlay *player, const PlayerAnimStateConfig &config)
{
	m_pPlayer = player;
	m_Config = config;
	static_cast<IPlayerAnimState *>(this)->ResetState();
}

void CBasePlayerAnimState::ResetState()
{
	TurnOffAllLayers();
	m_bFeetYawValid = false;
#ifdef CLIENT_DLL
	m_flResetTime = Now();
#endif
}

Vector CBasePlayerAnimState::PlayerVelocity()
{
	if (m_bInUpdate)
		return m_vecUpdateVelocity;
	if (!m_pPlayer)
		return Vector(0.0f, 0.0f, 0.0f);
#ifdef CLIENT_DLL
	return m_pPlayer->EstimatedVelocity();
#else
	return m_pPlayer->CurrentAbsVelocity();
#endif
}

float CBasePlayerAnimState::HorizontalSpeed()
{
	if (m_bInUpdate)
		return m_flUpdateSpeed;
	const Vector velocity = PlayerVelocity();
	return std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
}

StudioModelHeader *CBasePlayerAnimState::PlayerModel()
{
	if (m_bInUpdate)
		return m_pUpdateModel;
	return m_pPlayer ? m_pPlayer->StudioHeader() : nullptr;
}

const CBasePlayerAnimState::PoseIndices *CBasePlayerAnimState::PoseIndicesOf(StudioModelHeader *model)
{
	if (!model || !model->HasVirtualModelReady())
		return nullptr;
	const int modelNumber = m_pPlayer->GetModelNumber();
	PoseIndices &kept = m_PoseIndices;
	if (!kept.m_Model.Matches(model, modelNumber))
	{
		kept.m_Model.Assign(model, modelNumber);
		kept.m_nBodyYaw = PoseIndex(m_pPlayer, model, "body_yaw");
		kept.m_nBodyPitch = PoseIndex(m_pPlayer, model, "body_pitch");
		kept.m_nMoveX = PoseIndex(m_pPlayer, model, "move_x");
		kept.m_nMoveY = PoseIndex(m_pPlayer, model, "move_y");
		kept.m_nMoveYaw = PoseIndex(m_pPlayer, model, "move_yaw");
#ifndef CLIENT_DLL
		for (PoseIndices::Assigned &assigned : kept.m_Assigned)
			assigned.m_bKept = false;
#endif
		// The kept sequence lists name the model's data but not the model
		// number: another model gets lists of its own.
		for (ActivitySequences &list : m_ActivitySequences)
			list = ActivitySequences{};
	}
	return &kept;
}

int CBasePlayerAnimState::PoseIndexOf(StudioModelHeader *model, int PoseIndices::*field, const char *name)
{
	if (!model)
		return PoseIndex(m_pPlayer, model, name);
	// Within an update the numbers taken at its start serve (none taken: the
	// model was not ready, and PoseIndex asks it again).
	const PoseIndices *indices = m_bInUpdate && model == m_pUpdateModel ? m_pUpdatePoseIndices : PoseIndicesOf(model);
	return indices ? indices->*field : PoseIndex(m_pPlayer, model, name);
}

void CBasePlayerAnimState::AssignPose(StudioModelHeader *model, int index, float value)
{
#ifdef CLIENT_DLL
	m_pPlayer->SetPoseParameter(index, value);
#else
	// Without a model the player assigns nothing.
	if (!model)
		return;
	// Within an update on the model whose pose numbers are kept: the same
	// value assigned again to a parameter that still holds what the last
	// assignment left would encode to that again, storing and marking
	// nothing, and is skipped. A parameter left not-a-number is assigned
	// every time (it never compares equal, so each assignment stores it).
	PoseIndices::Assigned *assigned = nullptr;
	if (m_bInUpdate && model == m_pUpdateModel && m_pUpdatePoseIndices && index >= 0 && index < MAXSTUDIOPOSEPARAM)
	{
		assigned = &m_PoseIndices.m_Assigned[index];
		if (assigned->m_bKept && assigned->m_nValue == BitsOf(value) &&
			assigned->m_nStored == BitsOf(m_pPlayer->m_flPoseParameter[index]))
			return;
	}
	m_pPlayer->AssignPoseParameter(model, index, value);
	if (!assigned)
		return;
	const float stored = m_pPlayer->m_flPoseParameter[index];
	assigned->m_bKept = stored == stored;
	assigned->m_nValue = BitsOf(value);
	assigned->m_nStored = BitsOf(stored);
#endif
}

void CBasePlayerAnimState::RestartMainSequence()
{
#ifdef CLIENT_DLL
	m_pPlayer->m_flAnimTime = Now();
	m_pPlayer->AssignCycle(0.0f);
#else
	m_pPlayer->StoreAnimTime(Now());
	m_pPlayer->StoreCycle(0.0f);
#endif
}

#ifdef CLIENT_DLL
float CBasePlayerAnimState::TimeSinceReset()
{
	return Now() - m_flResetTime;
}

void CBasePlayerAnimState::SetPlayerPose(int index, float value)
{
	m_pPlayer->SetPoseParameter(index, value);
}

void CBasePlayerAnimState::RefreshGroundSpeed()
{
	m_flMaxGroundSpeed = CurrentMaxGroundSpeed();
}
#endif

// ---------------------------------------------------------------------------
// The base operations.

void CBasePlayerAnimState::TurnOffAllLayers()
{
	if (!m_pPlayer)
		return;
	if (m_pPlayer->m_AnimOverlay.Count() != 5)
		m_pPlayer->SetLayerCount(5);
	for (CAnimationLayer &layer : m_pPlayer->m_AnimOverlay)
		HideLayer(layer, false);
}

bool CBasePlayerAnimState::ShouldAnimate()
{
	return m_pPlayer && m_pPlayer->m_lifeState == 0;
}

bool CBasePlayerAnimState::IsMovingMainActivity()
{
	return m_eMainActivity == ACT_WALK || m_eMainActivity == ACT_RUN || m_eMainActivity == ACT_RUN_CROUCH ||
		   m_eMainActivity == ACT_RUNTOIDLE;
}

float CBasePlayerAnimState::ApplyBodyYaw(float value)
{
	StudioModelHeader *model = PlayerModel();
	const int index = PoseIndexOf(model, &PoseIndices::m_nBodyYaw, "body_yaw");
	if (index < 0)
		return 0.0f;
	AssignPose(model, index, value);
	return value;
}

int CBasePlayerAnimState::SequenceForActivity(int activity)
{
	if (!m_bInUpdate)
		return m_pPlayer->SelectWeightedSequence(activity);
	// The player's weighted choice on the update's model, walking the kept
	// list of the activity's sequences rather than the whole model.
	// Mostly the activity of the last update: its list is looked at first.
	int slot = m_nLastActivitySequences;
	if (m_ActivitySequences[slot].m_nActivity != activity)
	{
		slot = -1;
		for (int i = 0; i < kKeptActivities && slot < 0; ++i)
		{
			if (m_ActivitySequences[i].m_nActivity == activity)
				slot = i;
		}
		if (slot < 0)
		{
			slot = m_nNextActivitySequences;
			m_nNextActivitySequences = (m_nNextActivitySequences + 1) % kKeptActivities;
		}
	}
	m_nLastActivitySequences = slot;
	return SelectWeightedSequenceListed(m_pUpdateModel, activity, m_pPlayer->m_nSequence, m_ActivitySequences[slot]);
}

int CBasePlayerAnimState::CalcSequenceIndex(const char *format, ...)
{
	char name[512];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(name, sizeof(name), format, args);
	va_end(args);
	const int sequence = m_pPlayer->FindSequenceByName(name);
	if (sequence != -1)
		return sequence;
	std::string key(name);
	for (char &c : key)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	if (WarnedSequenceNames().insert(key).second)
		Warning("CalcSequenceIndex: can't find '%s'.\n", name);
	return 0;
}

// ---------------------------------------------------------------------------
// A. Update.

void CBasePlayerAnimState::Update(float eyeYaw, float eyePitch)
{
	TurnOffAllLayers();
	if (!ShouldAnimate())
	{
		static_cast<IPlayerAnimState *>(this)->ResetState();
		return;
	}
	StudioModelHeader *model = m_pPlayer->StudioHeader();
	// Nothing the steps do changes the model or the velocity: each is taken
	// once for all of them.
	m_pUpdateModel = model;
	m_vecUpdateVelocity = PlayerVelocity();
	m_flUpdateSpeed = std::sqrt(m_vecUpdateVelocity.x * m_vecUpdateVelocity.x +
								m_vecUpdateVelocity.y * m_vecUpdateVelocity.y);
	m_pUpdatePoseIndices = model ? PoseIndicesOf(model) : nullptr;
	m_bInUpdate = true;
	m_bPlayerMarked = false;
	m_flEyeYaw = NormalizeAngle180(eyeYaw);
	m_flEyePitch = NormalizeAngle180(eyePitch);
	ComputeAnimation(model);
	ApplyBodyPitch(model);
	UpdateFeetAndBodyYaw();
	ApplyMovePoseParameters(model);
	ApplyMovementPlaybackRate();
	ShowDebugFrame();
	m_bInUpdate = false;
	m_bPlayerMarked = false;
}

// The debug display of this update, when the display asks for this player.
void CBasePlayerAnimState::ShowDebugFrame()
{
#ifdef CLIENT_DLL
	// The entity index, or -2 for the local player (or the player it
	// watches in chase or eye view).
	const int shown = SHOW_ANIM_STATE.GetInt();
	int firstLine = -1;
	if (shown == m_pPlayer->EntityIndex())
	{
		firstLine = 5;
	}
	else if (shown == -2)
	{
		C_BasePlayer *local = C_BasePlayer::LocalPlayer();
		C_BaseEntity *watched = local;
		if (local && (local->GetObserverModeValue() == 3 || local->GetObserverModeValue() == 4))
		{
			C_BaseEntity *target = local->GetSpectatedTarget();
			if (dynamic_cast<C_BasePlayer *>(target))
				watched = target;
		}
		if (watched && watched == m_pPlayer)
			firstLine = 6;
	}
	if (firstLine < 0)
		return;
	AnimStateLog(this, "----------------- frame %d -----------------\n", gpGlobals ? gpGlobals->m_nFrameCount : 0);
	ShowDebugState(firstLine);
	AnimStateLog(this, "--------------------------------------------\n\n");
#else
	// -1 shows none: an entity without an edict, whose index is -1 too, is
	// not shown by it.
	const int shown = SHOW_ANIM_STATE.GetInt();
	if (shown >= 0 && shown == m_pPlayer->EntityIndex())
		ShowDebugState(20);
#endif
}

void CBasePlayerAnimState::ComputeAnimation(StudioModelHeader *model)
{
	ChooseMainSequence(model);
	m_flMaxGroundSpeed = CurrentMaxGroundSpeed();
	if (m_Config.m_bUpperBodyLayers)
		UpdateUpperBodyLayers(model);
}

// B.
void CBasePlayerAnimState::ChooseMainSequence(StudioModelHeader *model)
{
#ifdef CLIENT_DLL
	const int previous = m_eMainActivity;
#endif
	m_eMainActivity = ChooseMainActivity();
	const int sequence = SequenceForActivity(MapActivity(m_eMainActivity));
	if (ActivityOfSequence(model, m_pPlayer->m_nSequence) == ActivityOfSequence(model, sequence))
		return;
#ifdef CLIENT_DLL
	m_pPlayer->AssignSequence(sequence < 0 ? 0 : sequence);
	m_pPlayer->RefreshSequenceInfo();
	if ((previous == ACT_CROUCHIDLE || previous == ACT_IDLE) &&
		(m_eMainActivity == ACT_WALK || m_eMainActivity == ACT_RUN_CROUCH))
		RefreshGroundSpeed();
#else
	m_pPlayer->ResetSequence(sequence < 0 ? 0 : sequence);
#endif
}

// C.
void CBasePlayerAnimState::UpdateUpperBodyLayers(StudioModelHeader *model)
{
	const float cycle = m_pPlayer->m_flCycle;
	UpdateLayerPair(model, cycle, 1, true, m_IdleLayerQueue, 1.0f);
	if (IsMovingMainActivity())
	{
		bool moving = false;
		const float rate = MovementPlaybackRate(&moving);
		if (moving)
			UpdateLayerPair(model, cycle, 3, false, m_MovingLayerQueue, rate);
	}
	TrimHiddenLayers(1, 4);
}

// C2.
void CBasePlayerAnimState::UpdateLayerPair(StudioModelHeader *model, float cycle, int first, bool idle,
	CSequenceTransitionQueue &queue, float weightScale)
{
	float weight = 1.0f;
	int sequence = ChooseUpperBodySequence(cycle, weight, idle);
	if (sequence == -1)
		sequence = 0;
	queue.NoteSequenceChange(model, sequence, false, true);
	queue.UpdateCurrentSequence(model, sequence, cycle, m_pPlayer->m_flPlaybackRate, Now());

#ifdef CLIENT_DLL
	if (first + 1 >= m_pPlayer->m_AnimOverlay.Count())
		return;
	CAnimationLayer *a = m_pPlayer->LayerAt(first);
	CAnimationLayer *b = m_pPlayer->LayerAt(first + 1);
#else
	// The layers at the indices, clamped into the list (none when it is
	// empty).
	const int layerCount = m_pPlayer->m_AnimOverlay.Count();
	if (layerCount == 0)
		return;
	CAnimationLayer *const layers = m_pPlayer->m_AnimOverlay.Base();
	CAnimationLayer *a = &layers[first < 0 ? 0 : (first >= layerCount ? layerCount - 1 : first)];
	CAnimationLayer *b = &layers[first + 1 < 0 ? 0 : (first + 1 >= layerCount ? layerCount - 1 : first + 1)];
	// The records are copied without their owner (the queue's have none);
	// the layers stay the player's, and the copy counts as a change.
	if (queue.Count() >= 1)
	{
		m_pPlayer->MarkEdictChanged();
		m_bPlayerMarked = true;
	}
	// Nor do the queue's records know how far the layers' events have been
	// fired: a layer that goes on with its sequence keeps its place, so that
	// each event fires once a cycle rather than every tick from the cycle's
	// start; one that takes a new sequence fires from the cycle it shows.
	const int sequenceA = a->m_nSequence, sequenceB = b->m_nSequence;
	const float eventCheckA = a->m_flLastEventCheck, eventCheckB = b->m_flLastEventCheck;
	const auto keepEventCheck = [&](CAnimationLayer &layer) {
		if (layer.m_nSequence == sequenceA)
			layer.m_flLastEventCheck = eventCheckA;
		else if (layer.m_nSequence == sequenceB)
			layer.m_flLastEventCheck = eventCheckB;
		else
			layer.m_flLastEventCheck = cycle;
	};
#endif
	const bool marked = m_bPlayerMarked;
	if (queue.Count() == 1)
	{
		*a = queue.Entry(0);
#ifndef CLIENT_DLL
		keepEventCheck(*a);
#endif
		StoreLayerWeight(*a, 1.0f, marked);
		StoreLayerWeight(*b, 0.0f, marked);
		ShowLayer(*a, first, marked);
	}
	else if (queue.Count() >= 2)
	{
		*a = queue.Entry(0);
		*b = queue.Entry(1);
#ifndef CLIENT_DLL
		keepEventCheck(*a);
		keepEventCheck(*b);
#endif
		StoreLayerWeight(*b, 1.0f - a->m_flWeight, marked);
		ShowLayer(*a, first, marked);
		ShowLayer(*b, first + 1, marked);
	}
#ifndef CLIENT_DLL
	a->m_pOwnerEntity = m_pPlayer;
	b->m_pOwnerEntity = m_pPlayer;
#endif
	StoreLayerWeight(*a, Clamp(weight * weightScale * a->m_flWeight, 0.0f, 1.0f), marked);
	StoreLayerWeight(*b, Clamp(weight * weightScale * b->m_flWeight, 0.0f, 1.0f), marked);
	StoreLayerCycle(*b, cycle, marked);
	StoreLayerCycle(*a, cycle, marked);
}

// C3.
void CBasePlayerAnimState::TrimHiddenLayers(int first, int count)
{
	// Storing weights and orders leaves the layer list where it is: its start
	// and length are read once rather than after every store.
	CAnimationLayer *const layers = m_pPlayer->m_AnimOverlay.Base();
	const int layerCount = m_pPlayer->m_AnimOverlay.Count();
	auto shown = [layers, layerCount](int index) -> CAnimationLayer * {
		if (index < 0 || index >= layerCount)
			return nullptr;
		CAnimationLayer &layer = layers[index];
		return IsLayerShown(layer) && layer.m_flWeight > 0.0f ? &layer : nullptr;
	};
	float sum = 0.0f;
	for (int i = first + 1; i < first + count; ++i)
	{
		if (const CAnimationLayer *layer = shown(i))
			sum += layer->m_flWeight;
	}
	if (CAnimationLayer *layer = shown(first))
	{
		const float rest = 1.0f - sum;
		StoreLayerWeight(*layer, rest > 0.0f ? rest : 0.0f, m_bPlayerMarked);
	}
	int full = -1;
	for (int i = count - 1; i >= 0; --i)
	{
		const CAnimationLayer *layer = shown(first + i);
		if (layer && static_cast<double>(layer->m_flWeight) > 0.99)
		{
			full = i;
			break;
		}
	}
	for (int i = full - 1; i >= 0; --i)
	{
		if (first + i >= layerCount)
			continue;
		HideLayer(layers[first + i], m_bPlayerMarked);
	}
}

// D.
float CBasePlayerAnimState::MovementPlaybackRate(bool *moving)
{
	*moving = false;
	const float speed = HorizontalSpeed();
	if (speed > 0.5f && MovementDrivesRate())
	{
		*moving = true;
		if (m_flMaxGroundSpeed < 0.001f)
			return 0.01f;
		return Clamp(speed / m_flMaxGroundSpeed, 0.01f, 10.0f);
	}
	return 1.0f;
}

// D2.
void CBasePlayerAnimState::ApplyMovementPlaybackRate()
{
	if (m_Config.m_eMovementMode != PLAYER_MOVEMENT_FACING)
		return;
	bool moving = false;
	const float rate = MovementPlaybackRate(&moving);
#ifdef CLIENT_DLL
	m_pPlayer->m_flPlaybackRate = moving ? rate : 1.0f;
#else
	m_pPlayer->StorePlaybackRate(moving ? rate : 1.0f);
#endif
}

// E.
void CBasePlayerAnimState::UpdateFeetAndBodyYaw()
{
	const Vector velocity = PlayerVelocity();
	const bool moving = HorizontalSpeed() > 0.5f;
	if (!m_bFeetYawValid)
	{
		m_bFeetYawValid = true;
		m_flFeetYaw = m_flFeetYawTarget = m_flEyeYaw;
		m_flLastFeetTurnTime = 0.0f;
	}
	else if (moving)
	{
		if (m_Config.m_eMovementMode == PLAYER_MOVEMENT_FACING)
		{
			const float direction = std::atan2(velocity.y, velocity.x) * RADIANS_TO_DEGREES;
			m_flFeetYawTarget = direction;
			const float eye = m_flEyeYaw / RADIANS_TO_DEGREES;
			const float move = direction / RADIANS_TO_DEGREES;
			if (std::sin(eye) * std::sin(move) + std::cos(eye) * std::cos(move) < -0.01f)
				m_flFeetYawTarget = direction + 180.0f;
		}
		else
		{
			m_flFeetYawTarget = m_flEyeYaw;
		}
	}
	else if (Now() - m_flLastFeetTurnTime > mp_facefronttime.GetFloat())
	{
		m_flFeetYawTarget = m_flEyeYaw;
	}
	else
	{
		const float d = NormalizeAngle180(m_flFeetYawTarget - m_flEyeYaw);
		if (std::fabs(d) > m_Config.m_flMaxBodyYaw)
			m_flFeetYawTarget += d > 0.0f ? -m_Config.m_flMaxBodyYaw : m_Config.m_flMaxBodyYaw;
	}
	m_flFeetYawTarget = NormalizeAngle180(m_flFeetYawTarget);
	if (m_flFeetYaw != m_flFeetYawTarget)
	{
		ConvergeYawToward(m_flFeetYawTarget, mp_feetyawrate.GetFloat(), m_Config.m_flMaxBodyYaw, FrameTime(),
			m_flFeetYaw);
		m_flLastFeetTurnTime = Now();
	}
	const float bodyYaw = NormalizeAngle180(m_flEyeYaw - m_flFeetYaw);
	m_angRender = QAngle(0.0f, m_flFeetYaw, 0.0f);
	ApplyBodyYaw(bodyYaw);
	g_flShownBodyYaw = bodyYaw;
}

// E2.
int CBasePlayerAnimState::ConvergeYawToward(float target, float rate, float largestGap, float timeStep,
	float &current)
{
	const float delta = NormalizeAngle180(target - current);
	const float a = std::fabs(delta);
	float scale = 1.0f;
	if (a <= 45.0f)
		scale = Clamp(a * 0.022222223f, 0.01f, 1.0f);
	float step = scale * rate * timeStep;
	if (a > largestGap)
		step = a - largestGap;
	if (a < step)
	{
		current = NormalizeAngle180(target);
		return 0;
	}
	if (delta > 0.0f)
	{
		current = NormalizeAngle180(current + step);
		return 1;
	}
	current = NormalizeAngle180(current - step);
	return 2;
}

// F.
void CBasePlayerAnimState::ApplyBodyPitch(StudioModelHeader *model)
{
	float pitch = m_flEyePitch;
	if (pitch > 180.0f)
		pitch -= 360.0f;
	pitch = Clamp(pitch, -90.0f, 90.0f);
	const int index = PoseIndexOf(model, &PoseIndices::m_nBodyPitch, "body_pitch");
	if (index < 0)
		return;
	AssignPose(model, index, pitch);
	g_flShownBodyPitch = pitch;
}

// G.
void CBasePlayerAnimState::UpdateMovementYaw()
{
	if (HorizontalSpeed() <= 0.5f)
		return;
	const Vector velocity = PlayerVelocity();
	m_flMovementYaw = NormalizeAngle180(std::atan2(velocity.y, velocity.x) * RADIANS_TO_DEGREES);
}

void CBasePlayerAnimState::ApplyMovePoseParameters(StudioModelHeader *model)
{
#ifndef CLIENT_DLL
	// The server's player entity is turned to the feet (the client draws the
	// model at the render angles instead).
	if (m_Config.m_eMovementMode == PLAYER_MOVEMENT_FACING)
		m_pPlayer->AssignLocalAngles(QAngle(0.0f, m_flFeetYaw, 0.0f));
#endif
	if (m_Config.m_eMovementMode != PLAYER_MOVEMENT_XY && m_Config.m_eMovementMode != PLAYER_MOVEMENT_YAW)
		return;
	UpdateMovementYaw();
	float eye = m_flEyeYaw;
	if (eye > 180.0f)
		eye -= 360.0f;
	else if (eye < -180.0f)
		eye += 360.0f;
	const float x = m_flMovementYaw - eye;
	float r = x - 360.0f * std::trunc(x / 360.0f);
	if (r < -180.0f)
		r += 360.0f;
	else if (r > 180.0f)
		r -= 360.0f;

	if (m_Config.m_eMovementMode == PLAYER_MOVEMENT_XY)
	{
#ifndef CLIENT_DLL
		m_pPlayer->AssignLocalAngles(QAngle(0.0f, m_flFeetYaw, 0.0f));
#endif
		const int moveX = PoseIndexOf(model, &PoseIndices::m_nMoveX, "move_x");
		const int moveY = PoseIndexOf(model, &PoseIndices::m_nMoveY, "move_y");
		if (moveX < 0 || moveY < 0)
			return;
		bool moving = false;
		const float rate = MovementPlaybackRate(&moving);
		float valueX = 0.0f, valueY = 0.0f;
		if (moving)
		{
			valueX = std::cos(r / RADIANS_TO_DEGREES) * rate;
			valueY = -std::sin(r / RADIANS_TO_DEGREES) * rate;
		}
		AssignPose(model, moveX, valueX);
		AssignPose(model, moveY, valueY);
		m_flMoveX = valueX;
		m_flMoveY = valueY;
		return;
	}
	const int moveYaw = PoseIndexOf(model, &PoseIndices::m_nMoveYaw, "move_yaw");
	if (moveYaw >= 0)
	{
		AssignPose(model, moveYaw, r);
		g_flShownMoveYaw = r;
	}
#ifdef CLIENT_DLL
	UpdateIdleLayer();
#endif
}

#ifdef CLIENT_DLL
// G2. The eight-way idle: layer 0 plays an idle sequence (crouched when
// crouching) under the movement, at the weight movement leaves, advancing
// its own cycle.
void CBasePlayerAnimState::UpdateIdleLayer()
{
	if (m_pPlayer->m_AnimOverlay.Count() < 1)
		return;
	CAnimationLayer &layer = m_pPlayer->m_AnimOverlay[0];
	bool moving = false;
	const float rate = MovementPlaybackRate(&moving);
	layer.m_flWeight = moving ? 1.0f - rate : 1.0f;
	if (MayChangeIdleSequence())
	{
		if (layer.m_flWeight < 0.02f || m_iIdleVariant == -1)
		{
			m_iIdleVariant = m_pPlayer->SelectWeightedSequence(ACT_IDLE);
			m_iCrouchIdleVariant = m_pPlayer->SelectWeightedSequence(ACT_CROUCHIDLE);
		}
		const bool crouched = m_eMainActivity == ACT_CROUCHIDLE || m_eMainActivity == ACT_RUN_CROUCH;
		layer.m_nSequence = crouched ? m_iCrouchIdleVariant : m_iIdleVariant;
	}
	layer.m_flPlaybackRate = 1.0f;
	float cycle = layer.m_flCycle + m_pPlayer->SequenceCycleRate(m_pPlayer->StudioHeader(), layer.m_nSequence) * FrameTime();
	cycle -= std::floor(cycle);
	layer.m_flCycle = cycle;
	layer.m_nOrder = 0;
}
#endif

// ---------------------------------------------------------------------------
// The debug display and its log.

void AnimStateLog(CBasePlayerAnimState *state, const char *format, ...)
{
	char text[4096];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	const int mode = SHOW_ANIM_STATE_LOG.GetInt();
	if (mode == 1 || mode == 3)
		Msg("%s", text);
	if (mode < 2)
		return;
	if (!g_bAnimStateLogTried)
	{
		g_bAnimStateLogTried = true;
		if (g_pFullFileSystem)
			g_hAnimStateLog = g_pFullFileSystem->Open(ANIM_STATE_LOG_FILE, "wt", nullptr);
	}
	if (g_hAnimStateLog != FILESYSTEM_INVALID_HANDLE)
	{
		g_pFullFileSystem->Write(text, static_cast<int>(strlen(text)), g_hAnimStateLog);
		g_pFullFileSystem->Flush(g_hAnimStateLog);
	}
}

void CloseAnimStateLog()
{
	if (g_hAnimStateLog != FILESYSTEM_INVALID_HANDLE && g_pFullFileSystem)
		g_pFullFileSystem->Close(g_hAnimStateLog);
	g_hAnimStateLog = FILESYSTEM_INVALID_HANDLE;
	g_bAnimStateLogTried = false;
}

void AnimStateShowLine(CBasePlayerAnimState *state, int line, const char *format, ...)
{
	char text[4096];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	if (engine)
		engine->Con_NPrintf(line, "%s", text);
	AnimStateLog(state, "%s\n", text);
}

void CBasePlayerAnimState::ShowDebugState(int firstLine)
{
	if (!m_pPlayer)
		return;
	const float speed = HorizontalSpeed();
	StudioModelHeader *model = m_pPlayer->StudioHeader();
	int line = firstLine;
	AnimStateShowLine(this, line++, "main: %s(%d), cycle: %.2f cyclerate: %.2f playbackrate: %.2f\n",
		GetSequenceName(model, m_pPlayer->m_nSequence), m_pPlayer->m_nSequence, m_pPlayer->m_flCycle,
#ifdef CLIENT_DLL
		m_pPlayer->SequenceCycleRate(model, m_pPlayer->m_nSequence),
#else
		m_pPlayer->SequenceCycleRate(m_pPlayer->m_nSequence),
#endif
		m_pPlayer->m_flPlaybackRate);
	if (m_Config.m_eMovementMode == PLAYER_MOVEMENT_YAW && m_pPlayer->m_AnimOverlay.Count() > 0)
	{
		const CAnimationLayer &idle = m_pPlayer->m_AnimOverlay[0];
		AnimStateShowLine(this, line++, "idle: %s, weight: %.2f\n", GetSequenceName(model, idle.m_nSequence),
			idle.m_flWeight);
	}
	for (int i = 1; i < m_pPlayer->m_AnimOverlay.Count(); ++i)
	{
		const CAnimationLayer &layer = m_pPlayer->m_AnimOverlay[i];
		const bool active = IsLayerShown(layer);
		const char *label = active && layer.m_nSequence != 0 ? GetSequenceName(model, layer.m_nSequence) : "-- ";
#ifdef CLIENT_DLL
		AnimStateShowLine(this, line++, "%s(%d), weight: %.2f, cycle: %.2f, order (%d), aim (%d)", label,
			active ? layer.m_nSequence : 0, active ? layer.m_flWeight : 0.0f, active ? layer.m_flCycle : 0.0f,
			active ? layer.m_nOrder : 0, i - 1);
#else
		AnimStateShowLine(this, line++, "%s(%d), flags (%d), weight: %.2f, cycle: %.2f, order (%d), aim (%d)", label,
			active ? layer.m_nSequence : 0, active ? layer.m_fFlags : 0, active ? layer.m_flWeight : 0.0f,
			active ? layer.m_flCycle : 0.0f, active ? layer.m_nOrder : 0, i - 1);
#endif
	}
	AnimStateShowLine(this, line++, "vel: %.2f, time: %.2f, max: %.2f, animspeed: %.2f", speed, Now(),
#ifdef CLIENT_DLL
		m_flMaxGroundSpeed, m_pPlayer->SequenceGroundSpeed(model, m_pPlayer->m_nSequence));
#else
		m_flMaxGroundSpeed, m_pPlayer->SequenceGroundSpeed(m_pPlayer->m_nSequence));
#endif
	if (m_Config.m_eMovementMode == PLAYER_MOVEMENT_YAW)
		AnimStateShowLine(this, line++, "ent yaw: %.2f, body_yaw: %.2f, move_yaw: %.2f, gait_yaw: %.2f, body_pitch: %.2f",
			m_angRender.y, g_flShownBodyYaw, g_flShownMoveYaw, m_flMovementYaw, g_flShownBodyPitch);
	else
		AnimStateShowLine(this, line++, "ent yaw: %.2f, body_yaw: %.2f, body_pitch: %.2f, move_x: %.2f, move_y: %.2f",
			m_angRender.y, g_flShownBodyYaw, g_flShownBodyPitch, m_flMoveX, m_flMoveY);

#ifndef CLIENT_DLL
	m_pPlayer->RecomputeAbsoluteTransform();
#endif
	const Vector base = m_pPlayer->CurrentAbsOrigin() + Vector(0.0f, 0.0f, 3.0f);
	const struct
	{
		float yaw;
		int r, b;
	} arrows[] = {{m_flEyeYaw, 255, 0}, {m_angRender.y, 0, 255}};
	for (const auto &arrow : arrows)
	{
		Vector forward, right;
		AnglesToVectors(QAngle(0.0f, arrow.yaw, 0.0f), &forward, &right, nullptr);
#ifdef CLIENT_DLL
		if (debugoverlay)
			debugoverlay->AddTriangleOverlay(base + right * 5.0f, base - right * 5.0f, base + forward * 80.0f, arrow.r,
				0, arrow.b, 255, false, 0.01f);
#else
		DebugDraw::Triangle(base + right * 5.0f, base - right * 5.0f, base + forward * 80.0f, arrow.r, 0, arrow.b, 255,
			false, 0.01f);
#endif
	}
}
