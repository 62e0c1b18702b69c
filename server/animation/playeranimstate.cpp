/*
 * Turns a player's eye angles and velocity into the animation seen on the model: main sequence,
 * upper-body layers, pose parameters, entity yaw and playback rate. Update drives one pass in a
 * fixed order, in which later steps read what earlier ones stored, such as the main activity, the
 * top ground speed and the feet yaw. Derived states supply the choice of activities and sequences,
 * while the configuration picks the movement mode and the body-yaw limit. Between passes the state
 * keeps the feet yaw and the layer queues, so turns and transitions run over several updates. The
 * debug display and its log come last.
 */
#include "server/animation/playeranimstate.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <set>
#include <string>

#include "engine/iengineserver.h"
#include "engine/ifilesystem.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/studiomodelheader.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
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
ConVar sv_showanimstate("sv_showanimstate", "-1", FCVAR_CHEAT,
	"Show the (server) animation state for the specified entity (-1 for none).");
ConVar sv_showanimstate_log("sv_showanimstate_log", "0", FCVAR_CHEAT,
	"1 to output sv_showanimstate to Msg(). 2 to store in AnimStateServer.log. 3 for both.");

// The last pose values written, shared by all animation states. Update calls ShowDebugState at its
// end, so the display reads values from that same pass. A model without the pose parameter leaves
// the pitch or move yaw of an earlier pass here.
float g_flShownBodyPitch = 0.0f;
float g_flShownBodyYaw = 0.0f;
float g_flShownMoveYaw = 0.0f;

namespace
{
// Shared activities the base state knows by number.
const int ACT_IDLE = 1;
const int ACT_WALK = 6;
const int ACT_RUN = 10;
const int ACT_RUN_CROUCH = 12;
const int ACT_RUNTOIDLE = 481;

const float RADIANS_TO_DEGREES = 57.29578f;

float Now()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

float Clamp(float value, float low, float high)
{
	return value < low ? low : (value > high ? high : value);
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
	  m_flMaxGroundSpeed(0.0f), m_eMainActivity(ACT_IDLE), m_flMovementYaw(0.0f), m_flMoveX(0.0f), m_flMoveY(0.0f)
{
}

void CBasePlayerAnimState::Init(CBaseAnimatingOverlay *player, const PlayerAnimStateConfig &config)
{
	// The player must be stored before the reset, because TurnOffAllLayers does nothing while it
	// is null.
	m_pPlayer = player;
	m_Config = config;
	static_cast<IPlayerAnimState *>(this)->ResetState();
}

void CBasePlayerAnimState::ResetState()
{
	TurnOffAllLayers();
	// Makes the next UpdateFeetAndBodyYaw put the feet straight under the eyes instead of turning
	// them there from an old yaw.
	m_bFeetYawValid = false;
}

Vector CBasePlayerAnimState::PlayerVelocity()
{
	if (!m_pPlayer)
		return Vector(0.0f, 0.0f, 0.0f);
	return m_pPlayer->CurrentAbsVelocity();
}

float CBasePlayerAnimState::HorizontalSpeed()
{
	const Vector velocity = PlayerVelocity();
	return std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
}

void CBasePlayerAnimState::RestartMainSequence()
{
	// Needs a bound player; there is no null test here, unlike in PlayerVelocity.
	m_pPlayer->StoreAnimTime(Now());
	m_pPlayer->StoreCycle(0.0f);
}

// ---------------------------------------------------------------------------
// The base operations.

void CBasePlayerAnimState::TurnOffAllLayers()
{
	if (!m_pPlayer)
		return;
	// Five layers: layer 0, the idle pair in 1 and 2, and the moving pair in 3 and 4.
	m_pPlayer->SetLayerCount(5);
	for (CAnimationLayer &layer : m_pPlayer->m_AnimOverlay)
	{
		// An order of MAX_OVERLAYS takes the layer out of the blend, and zero flags make it
		// inactive.
		layer.StoreOrder(MAX_OVERLAYS);
		layer.m_fFlags = 0;
	}
}

bool CBasePlayerAnimState::ShouldAnimate()
{
	// Update asks this before it touches the player, so the steps after it rely on a non-null
	// m_pPlayer.
	return m_pPlayer && m_pPlayer->m_lifeState == 0;
}

bool CBasePlayerAnimState::IsMovingMainActivity()
{
	return m_eMainActivity == ACT_WALK || m_eMainActivity == ACT_RUN || m_eMainActivity == ACT_RUN_CROUCH ||
		   m_eMainActivity == ACT_RUNTOIDLE;
}

float CBasePlayerAnimState::ApplyBodyYaw(float value)
{
	StudioModelHeader *model = m_pPlayer->StudioHeader();
	const int index = m_pPlayer->FindPoseParameter(model, "body_yaw");
	// A model without "body_yaw" gives 0; otherwise the answer is the value passed in.
	if (index < 0)
		return 0.0f;
	m_pPlayer->AssignPoseParameter(model, index, value);
	return value;
}

int CBasePlayerAnimState::SequenceForActivity(int activity)
{
	return m_pPlayer->SelectWeightedSequence(activity);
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
	// The key is lower case, so spellings that differ only in case warn once between them. The
	// cast to unsigned char matters because tolower is undefined for negative values.
	for (char &c : key)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	if (WarnedSequenceNames().insert(key).second)
		Warning("CalcSequenceIndex: can't find '%s'.\n", name);
	// A missing sequence gives 0, so callers get an index they can play and never see -1.
	return 0;
}

// ---------------------------------------------------------------------------
// A. Update.

void CBasePlayerAnimState::Update(float eyeYaw, float eyePitch)
{
	// Every pass starts with no active layers; a player that should not animate is left that way.
	TurnOffAllLayers();
	if (!ShouldAnimate())
	{
		static_cast<IPlayerAnimState *>(this)->ResetState();
		return;
	}
	StudioModelHeader *model = m_pPlayer->StudioHeader();
	m_flEyeYaw = NormalizeAngle180(eyeYaw);
	m_flEyePitch = NormalizeAngle180(eyePitch);
	// The order matters. ComputeAnimation sets the top ground speed that the movement rate divides
	// by, and UpdateFeetAndBodyYaw sets the feet yaw that ApplyMovePoseParameters gives to the
	// entity.
	ComputeAnimation(model);
	ApplyBodyPitch(model);
	UpdateFeetAndBodyYaw();
	ApplyMovePoseParameters(model);
	ApplyMovementPlaybackRate();
	if (sv_showanimstate.GetInt() == m_pPlayer->EntityIndex())
		ShowDebugState(20);
}

void CBasePlayerAnimState::ComputeAnimation(StudioModelHeader *model)
{
	// The layers come last because they need both results: the main activity decides whether the
	// moving pair is built, and the top ground speed scales its weight.
	ChooseMainSequence();
	m_flMaxGroundSpeed = CurrentMaxGroundSpeed();
	if (m_Config.m_bUpperBodyLayers)
		UpdateUpperBodyLayers();
}

// B.
void CBasePlayerAnimState::ChooseMainSequence()
{
	m_eMainActivity = ChooseMainActivity();
	const int sequence = SequenceForActivity(MapActivity(m_eMainActivity));
	// Compares activities, not sequences. An activity can have several weighted sequences, and the
	// pick may differ from one update to the next; comparing the sequences would restart the
	// animation each time that happened.
	if (m_pPlayer->ActivityOfSequence(m_pPlayer->m_nSequence) == m_pPlayer->ActivityOfSequence(sequence))
		return;
	// An activity without a sequence falls back to sequence 0.
	m_pPlayer->ResetSequence(sequence < 0 ? 0 : sequence);
}

// C.
void CBasePlayerAnimState::UpdateUpperBodyLayers()
{
	const float cycle = m_pPlayer->m_flCycle;
	UpdateLayerPair(cycle, 1, true, m_IdleLayerQueue, 1.0f);
	if (IsMovingMainActivity())
	{
		bool moving = false;
		// The rate becomes the weight scale of the moving pair: at 0.4 of top speed it reaches at
		// most 0.4 and the idle pair shows through. Rates above 1 are held to full weight by
		// UpdateLayerPair.
		const float rate = MovementPlaybackRate(&moving);
		if (moving)
			UpdateLayerPair(cycle, 3, false, m_MovingLayerQueue, rate);
	}
	TrimHiddenLayers(1, 4);
}

// C2.
void CBasePlayerAnimState::UpdateLayerPair(float cycle, int first, bool idle, CSequenceTransitionQueue &queue,
	float weightScale)
{
	float weight = 1.0f;
	// The weight is passed by reference, so the choice of sequence can lower the whole pair's
	// weight as well.
	int sequence = ChooseUpperBodySequence(cycle, weight, idle);
	if (sequence == -1)
		sequence = 0;
	StudioModelHeader *model = m_pPlayer->StudioHeader();
	queue.NoteSequenceChange(model, sequence, false, true);
	queue.UpdateCurrentSequence(model, sequence, cycle, m_pPlayer->m_flPlaybackRate, Now());

	CAnimationLayer *a = m_pPlayer->LayerAtClamped(first);
	CAnimationLayer *b = m_pPlayer->LayerAtClamped(first + 1);
	if (!a || !b)
		return;
	// The records are copied without their owner (the queue's have none);
	// the layers stay the player's, and the copy counts as a change.
	if (queue.Count() >= 1)
		m_pPlayer->MarkEdictChanged();
	// One entry means no transition is running: the first layer carries the sequence alone, and
	// the second stays inactive, as TurnOffAllLayers left it.
	if (queue.Count() == 1)
	{
		*a = queue.Entry(0);
		a->m_pOwnerEntity = m_pPlayer;
		a->StoreWeight(1.0f);
		b->StoreWeight(0.0f);
		a->StoreOrder(first);
		a->m_fFlags |= ANIM_LAYER_ACTIVE;
	}
	else if (queue.Count() >= 2)
	{
		*a = queue.Entry(0);
		*b = queue.Entry(1);
		a->m_pOwnerEntity = m_pPlayer;
		b->m_pOwnerEntity = m_pPlayer;
		// The two entries cross-fade and share a weight of 1: with the first at 0.3 the second
		// gets 0.7.
		b->StoreWeight(1.0f - a->m_flWeight);
		a->StoreOrder(first);
		b->StoreOrder(first + 1);
		a->m_fFlags |= ANIM_LAYER_ACTIVE;
		b->m_fFlags |= ANIM_LAYER_ACTIVE;
	}
	// Scales the pair as a whole and keeps its ratio. Weights 0.3 and 0.7 with a weight of 1 and a
	// scale of 0.5 become 0.15 and 0.35.
	a->StoreWeight(Clamp(weight * weightScale * a->m_flWeight, 0.0f, 1.0f));
	b->StoreWeight(Clamp(weight * weightScale * b->m_flWeight, 0.0f, 1.0f));
	// Both layers take the main sequence's cycle in place of the queue's own, which keeps the
	// upper body in step with the legs.
	b->StoreCycle(cycle);
	a->StoreCycle(cycle);
}

// C3.
void CBasePlayerAnimState::TrimHiddenLayers(int first, int count)
{
	// Gives the layer only if it exists, is active and has some weight, so the loops below can
	// pass over the rest.
	auto shown = [this](int index) -> CAnimationLayer * {
		if (index < 0 || index >= m_pPlayer->m_AnimOverlay.Count())
			return nullptr;
		CAnimationLayer &layer = m_pPlayer->m_AnimOverlay[index];
		return layer.IsActive() && layer.m_flWeight > 0.0f ? &layer : nullptr;
	};
	// The lowest layer gets what the ones above it leave: if they add up to 0.3 it gets 0.7, and
	// if they reach 1 or more it gets 0.
	float sum = 0.0f;
	for (int i = first + 1; i < first + count; ++i)
	{
		if (const CAnimationLayer *layer = shown(i))
			sum += layer->m_flWeight;
	}
	if (CAnimationLayer *layer = shown(first))
	{
		const float rest = 1.0f - sum;
		layer->StoreWeight(rest > 0.0f ? rest : 0.0f);
	}
	// Looks from the top down for a layer at practically full weight, which hides those below it.
	// With first 1 and layer 3 at 1.0, full is 2, and layers 1 and 2 are switched off. With no
	// such layer full stays -1 and the last loop does not run.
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
		if (first + i >= m_pPlayer->m_AnimOverlay.Count())
			continue;
		CAnimationLayer &layer = m_pPlayer->m_AnimOverlay[first + i];
		layer.StoreOrder(MAX_OVERLAYS);
		layer.m_fFlags = 0;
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
		// Avoids dividing by a top speed of zero; the player still counts as moving, at the lowest
		// rate.
		if (m_flMaxGroundSpeed < 0.001f)
			return 0.01f;
		// A speed of 150 with a top speed of 300 gives 0.5.
		return Clamp(speed / m_flMaxGroundSpeed, 0.01f, 10.0f);
	}
	return 1.0f;
}

// D2.
void CBasePlayerAnimState::ApplyMovementPlaybackRate()
{
	// Only this mode shows speed through the main sequence's own rate; in XY mode the same rate
	// goes into the length of move_x and move_y.
	if (m_Config.m_eMovementMode != PLAYER_MOVEMENT_FACING)
		return;
	bool moving = false;
	const float rate = MovementPlaybackRate(&moving);
	m_pPlayer->StorePlaybackRate(moving ? rate : 1.0f);
}

// E.
void CBasePlayerAnimState::UpdateFeetAndBodyYaw()
{
	const Vector velocity = PlayerVelocity();
	const bool moving = HorizontalSpeed() > 0.5f;
	// On the first pass after a reset the feet start at the eye yaw, so no turn is played.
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
			// The sum is the cosine of the angle between view and movement. Below -0.01 the player
			// moves backwards, so the feet point the opposite way and the body does not twist
			// round. Looking along 0 and moving along 170 gives about -0.98 and a target of 350,
			// normalized to -10.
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
		// The feet have stood still for longer than mp_facefronttime, so they now turn to face
		// where the player looks.
		m_flFeetYawTarget = m_flEyeYaw;
	}
	else
	{
		// Standing, the feet stay put until the view is further off than the limit, then the
		// target moves by the whole limit. With a limit of 45, a target of 0 and the eyes at 60, d
		// is -60 and the target becomes 45.
		const float d = NormalizeAngle180(m_flFeetYawTarget - m_flEyeYaw);
		if (std::fabs(d) > m_Config.m_flMaxBodyYaw)
			m_flFeetYawTarget += d > 0.0f ? -m_Config.m_flMaxBodyYaw : m_Config.m_flMaxBodyYaw;
	}
	m_flFeetYawTarget = NormalizeAngle180(m_flFeetYawTarget);
	if (m_flFeetYaw != m_flFeetYawTarget)
	{
		ConvergeYawToward(m_flFeetYawTarget, mp_feetyawrate.GetFloat(), m_Config.m_flMaxBodyYaw,
			gpGlobals ? gpGlobals->m_flFrameTime : 0.0f, m_flFeetYaw);
		// Stamped on every pass that turns the feet, so the mp_facefronttime wait counts from the
		// last turn.
		m_flLastFeetTurnTime = Now();
	}
	// What the feet do not cover, the upper body twists: eyes at 60 over feet at 45 give 15.
	const float bodyYaw = NormalizeAngle180(m_flEyeYaw - m_flFeetYaw);
	m_angRender = QAngle(0.0f, m_flFeetYaw, 0.0f);
	ApplyBodyYaw(bodyYaw);
	g_flShownBodyYaw = bodyYaw;
}

// E2.
int CBasePlayerAnimState::ConvergeYawToward(float target, float rate, float largestGap, float timeStep,
	float &current)
{
	// Normalizing the difference makes the turn take the shorter way round: from 170 to -170 it is
	// 20, not -340.
	const float delta = NormalizeAngle180(target - current);
	const float a = std::fabs(delta);
	float scale = 1.0f;
	// Within the last 45 degrees the turn slows in proportion: a gap of 22.5 halves the rate. The
	// floor of 0.01 keeps it from stalling just short of the target.
	if (a <= 45.0f)
		scale = Clamp(a * 0.022222223f, 0.01f, 1.0f);
	// At a rate of 720 and a time step of 0.01, a gap of 22.5 gives a step of 3.6 degrees.
	float step = scale * rate * timeStep;
	// A gap over the limit is cut to the limit at once, whatever the rate: a gap of 100 with a
	// limit of 45 steps 55.
	if (a > largestGap)
		step = a - largestGap;
	// Lands exactly on the target when the step would overshoot it. The answer is 0 on arrival, 1
	// after turning towards higher yaw and 2 towards lower.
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
	const int index = m_pPlayer->FindPoseParameter(model, "body_pitch");
	if (index < 0)
		return;
	m_pPlayer->AssignPoseParameter(model, index, pitch);
	g_flShownBodyPitch = pitch;
}

// G.
void CBasePlayerAnimState::UpdateMovementYaw()
{
	// At rest the velocity has no useful direction, so the last movement yaw is kept and the pose
	// does not jump as the player stops.
	if (HorizontalSpeed() <= 0.5f)
		return;
	const Vector velocity = PlayerVelocity();
	m_flMovementYaw = NormalizeAngle180(std::atan2(velocity.y, velocity.x) * RADIANS_TO_DEGREES);
}

void CBasePlayerAnimState::ApplyMovePoseParameters(StudioModelHeader *model)
{
	// In facing mode the entity turns with the feet and no movement pose parameter is written.
	if (m_Config.m_eMovementMode == PLAYER_MOVEMENT_FACING)
		m_pPlayer->AssignLocalAngles(QAngle(0.0f, m_flFeetYaw, 0.0f));
	if (m_Config.m_eMovementMode != PLAYER_MOVEMENT_XY && m_Config.m_eMovementMode != PLAYER_MOVEMENT_YAW)
		return;
	UpdateMovementYaw();
	float eye = m_flEyeYaw;
	if (eye > 180.0f)
		eye -= 360.0f;
	else if (eye < -180.0f)
		eye += 360.0f;
	const float x = m_flMovementYaw - eye;
	// Brings the movement direction relative to the eyes into -180 to 180. Moving along 170 with
	// the eyes at -170 gives 340, which becomes -20.
	float r = x - 360.0f * std::trunc(x / 360.0f);
	if (r < -180.0f)
		r += 360.0f;
	else if (r > 180.0f)
		r -= 360.0f;

	if (m_Config.m_eMovementMode == PLAYER_MOVEMENT_XY)
	{
		m_pPlayer->AssignLocalAngles(QAngle(0.0f, m_flFeetYaw, 0.0f));
		const int moveX = m_pPlayer->FindPoseParameter(model, "move_x");
		const int moveY = m_pPlayer->FindPoseParameter(model, "move_y");
		// Both parameters are needed; with one missing, neither is written.
		if (moveX < 0 || moveY < 0)
			return;
		bool moving = false;
		const float rate = MovementPlaybackRate(&moving);
		float valueX = 0.0f, valueY = 0.0f;
		if (moving)
		{
			// The direction becomes a point whose distance from the centre is the rate. Moving at
			// 90 degrees to the view at rate 0.5 gives move_x 0 and move_y -0.5. A standing player
			// writes zeros, which clears the last movement.
			valueX = std::cos(r / RADIANS_TO_DEGREES) * rate;
			valueY = -std::sin(r / RADIANS_TO_DEGREES) * rate;
		}
		m_pPlayer->AssignPoseParameter(model, moveX, valueX);
		m_pPlayer->AssignPoseParameter(model, moveY, valueY);
		m_flMoveX = valueX;
		m_flMoveY = valueY;
		return;
	}
	const int moveYaw = m_pPlayer->FindPoseParameter(model, "move_yaw");
	if (moveYaw >= 0)
	{
		m_pPlayer->AssignPoseParameter(model, moveYaw, r);
		g_flShownMoveYaw = r;
	}
}

// ---------------------------------------------------------------------------
// The debug display and its log.

void AnimStateLog(CBasePlayerAnimState *state, const char *format, ...)
{
	char text[4096];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	const int mode = sv_showanimstate_log.GetInt();
	if (mode == 1 || mode == 3)
		Msg("%s", text);
	if (mode < 2)
		return;
	if (!g_bAnimStateLogTried)
	{
		// Set before the attempt, so a failed open counts as tried too.
		g_bAnimStateLogTried = true;
		if (g_pFullFileSystem)
			g_hAnimStateLog = g_pFullFileSystem->Open("AnimStateServer.log", "wt", nullptr);
	}
	if (g_hAnimStateLog != FILESYSTEM_INVALID_HANDLE)
		g_pFullFileSystem->Write(text, static_cast<int>(strlen(text)), g_hAnimStateLog);
}

void CloseAnimStateLog()
{
	if (g_hAnimStateLog != FILESYSTEM_INVALID_HANDLE && g_pFullFileSystem)
		g_pFullFileSystem->Close(g_hAnimStateLog);
	g_hAnimStateLog = FILESYSTEM_INVALID_HANDLE;
	// Lets the next logged line open the file again; the "wt" mode then empties it, so earlier
	// lines are lost.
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
		m_pPlayer->SequenceCycleRate(m_pPlayer->m_nSequence), m_pPlayer->m_flPlaybackRate);
	if (m_Config.m_eMovementMode == PLAYER_MOVEMENT_YAW && m_pPlayer->m_AnimOverlay.Count() > 0)
	{
		const CAnimationLayer &idle = m_pPlayer->m_AnimOverlay[0];
		AnimStateShowLine(this, line++, "idle: %s, weight: %.2f\n", GetSequenceName(model, idle.m_nSequence),
			idle.m_flWeight);
	}
	// Inactive layers still print a row, with zeros, so the rows below keep their places on the
	// screen.
	for (int i = 1; i < m_pPlayer->m_AnimOverlay.Count(); ++i)
	{
		const CAnimationLayer &layer = m_pPlayer->m_AnimOverlay[i];
		const bool active = layer.IsActive();
		const char *label = active && layer.m_nSequence != 0 ? GetSequenceName(model, layer.m_nSequence) : "-- ";
		AnimStateShowLine(this, line++, "%s(%d), flags (%d), weight: %.2f, cycle: %.2f, order (%d), aim (%d)", label,
			active ? layer.m_nSequence : 0, active ? layer.m_fFlags : 0, active ? layer.m_flWeight : 0.0f,
			active ? layer.m_flCycle : 0.0f, active ? layer.m_nOrder : 0, i - 1);
	}
	AnimStateShowLine(this, line++, "vel: %.2f, time: %.2f, max: %.2f, animspeed: %.2f", speed, Now(),
		m_flMaxGroundSpeed, m_pPlayer->SequenceGroundSpeed(m_pPlayer->m_nSequence));
	if (m_Config.m_eMovementMode == PLAYER_MOVEMENT_YAW)
		AnimStateShowLine(this, line++, "ent yaw: %.2f, body_yaw: %.2f, move_yaw: %.2f, gait_yaw: %.2f, body_pitch: %.2f",
			m_angRender.y, g_flShownBodyYaw, g_flShownMoveYaw, m_flMovementYaw, g_flShownBodyPitch);
	else
		AnimStateShowLine(this, line++, "ent yaw: %.2f, body_yaw: %.2f, body_pitch: %.2f, move_x: %.2f, move_y: %.2f",
			m_angRender.y, g_flShownBodyYaw, g_flShownBodyPitch, m_flMoveX, m_flMoveY);

	// The pass has just changed the local angles, so the absolute transform is brought up to date
	// before the origin is read.
	m_pPlayer->RecomputeAbsoluteTransform();
	const Vector base = m_pPlayer->CurrentAbsOrigin() + Vector(0.0f, 0.0f, 3.0f);
	// Red points along the eye yaw and blue along the feet yaw the model is drawn with. The 0.01 s
	// lifetime suits arrows redrawn on each update.
	const struct
	{
		float yaw;
		int r, b;
	} arrows[] = {{m_flEyeYaw, 255, 0}, {m_angRender.y, 0, 255}};
	for (const auto &arrow : arrows)
	{
		Vector forward, right;
		AnglesToVectors(QAngle(0.0f, arrow.yaw, 0.0f), &forward, &right, nullptr);
		DebugDraw::Triangle(base + right * 5.0f, base - right * 5.0f, base + forward * 80.0f, arrow.r, 0, arrow.b, 255,
			false, 0.01f);
	}
}
