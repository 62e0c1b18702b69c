/*
 * Keeps lists of active shakes and fades on one static object and reduces them to one view offset,
 * one roll and one blended colour. Requests come from user messages or direct calls, and saved
 * games refill the lists. The lists own their records, so code that takes a record out also
 * deletes it. UpdateShake has to run before ApplyShakeToView, which only adds the stored result,
 * while GetFadeColor runs its own update.
 */
#include "client/view/vieweffects.h"

#include <cmath>
#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/input/rumble.h"
#include "engine/iengineclient.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/core/usermessages.h"
#include "game/saverestoretypes.h"
#include "game_shared/util/gametime.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

// The fields marked FIELD_TIME are points on the clock that are compared with Now(); duration is a
// length and stays a plain float.
BEGIN_SIMPLE_DATADESC(screenshake_t)
	DEFINE_FIELD(endtime, FIELD_TIME),
	DEFINE_FIELD(duration, FIELD_FLOAT),
	DEFINE_FIELD(amplitude, FIELD_FLOAT),
	DEFINE_FIELD(frequency, FIELD_FLOAT),
	DEFINE_FIELD(nextShake, FIELD_TIME),
	DEFINE_FIELD(offset, FIELD_VECTOR),
	DEFINE_FIELD(angle, FIELD_FLOAT),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(screenfade_t)
	DEFINE_FIELD(Speed, FIELD_FLOAT),
	DEFINE_FIELD(End, FIELD_TIME),
	DEFINE_FIELD(Reset, FIELD_TIME),
	DEFINE_FIELD(r, FIELD_CHARACTER),
	DEFINE_FIELD(g, FIELD_CHARACTER),
	DEFINE_FIELD(b, FIELD_CHARACTER),
	DEFINE_FIELD(alpha, FIELD_CHARACTER),
	DEFINE_FIELD(Flags, FIELD_INTEGER),
END_DATADESC()

namespace
{
CViewEffects s_ViewEffects;

ConVar shake_show("shake_show", "0", 0, "Displays a list of the active screen shakes.");

void CC_ShakeStop()
{
	s_ViewEffects.ClearShakes();
}
ConCommand shake_stop("shake_stop", CC_ShakeStop, "Stops all active screen shakes.\n", FCVAR_CHEAT);

float RandomBetween(float lo, float hi)
{
	// Without a random stream the midpoint is used, which is 0 for the symmetric ranges passed
	// here, so such a shake leaves the view still.
	return random_stream ? random_stream->RandomFloat(lo, hi) : lo + (hi - lo) * 0.5f;
}

// A shake value that keeps the shake alive: a finite number above 0.
bool IsPositive(float value)
{
	return std::isfinite(value) && value > 0.0f;
}

// A fade's current alpha from the time left and its speed, truncated toward
// zero; the product is bounded first so that times restored from a damaged
// save (or a non-finite product) never overflow the conversion.
int FadingAlpha(const screenfade_t &fade, float now)
{
	// With alpha 255 over 2 seconds and 1 second left, a fade-out has speed -127.5 and gives -127
	// + 255 = 128; a fade-in gives 127. While a fade is holding, the result passes the full alpha
	// and is cut back to it below.
	float product = (fade.End - now) * fade.Speed;
	// NaN fails both comparisons below, so it has to be caught separately before the conversion.
	if (std::isnan(product))
		product = 0.0f;
	if (product > 65536.0f)
		product = 65536.0f;
	if (product < -65536.0f)
		product = -65536.0f;
	int alpha = static_cast<int>(product);
	if (fade.Flags & FFADE_OUT)
		alpha += fade.alpha;
	if (alpha > fade.alpha)
		alpha = fade.alpha;
	if (alpha < 0)
		alpha = 0;
	return alpha;
}
} // namespace

IViewEffects *vieweffects = &s_ViewEffects;

CViewEffects *ViewEffects()
{
	return &s_ViewEffects;
}

CViewEffects::~CViewEffects()
{
	ClearFades();
	ClearShakes();
}

void CViewEffects::Init()
{
	if (!g_pUserMessageRegistry)
		return;
	g_pUserMessageRegistry->HookMessage("Shake", &CViewEffects::HandleShakeMessage);
	g_pUserMessageRegistry->HookMessage("Fade", &CViewEffects::HandleFadeMessage);
}

void CViewEffects::ResetForLevel()
{
	ClearShakes();
	ClearFades();
}

void CViewEffects::HandleShakeMessage(CBitReader &message)
{
	// The reads consume the message in sequence, so their order is the wire format and must match
	// the sender's.
	ScreenShakeRecord shake;
	shake.command = message.ReadByte();
	shake.amplitude = message.ReadFloat();
	shake.frequency = message.ReadFloat();
	shake.duration = message.ReadFloat();
	s_ViewEffects.HandleShake(shake);
}

void CViewEffects::HandleFadeMessage(CBitReader &message)
{
	ScreenFadeRecord fade;
	fade.duration = static_cast<uint16>(message.ReadWord());
	fade.holdTime = static_cast<uint16>(message.ReadWord());
	fade.fadeFlags = static_cast<int16>(message.ReadShort());
	fade.r = static_cast<uint8>(message.ReadByte());
	fade.g = static_cast<uint8>(message.ReadByte());
	fade.b = static_cast<uint8>(message.ReadByte());
	fade.a = static_cast<uint8>(message.ReadByte());
	s_ViewEffects.HandleFade(fade);
}

void CViewEffects::ClearShakes()
{
	for (int i = 0; i < m_ShakeList.Count(); ++i)
		delete m_ShakeList[i];
	m_ShakeList.Purge();
}

void CViewEffects::ClearFades()
{
	for (int i = m_FadeList.Count() - 1; i >= 0; --i)
		delete m_FadeList[i];
	m_FadeList.Purge();
}

void CViewEffects::ClearStayOutFades()
{
	// Walking backwards keeps the index valid, since Remove(i) only shifts entries already
	// visited.
	for (int i = m_FadeList.Count() - 1; i >= 0; --i)
	{
		if (m_FadeList[i]->Flags & FFADE_STAYOUT)
		{
			delete m_FadeList[i];
			m_FadeList.Remove(i);
		}
	}
}

screenshake_t *CViewEffects::FindLongestShake()
{
	screenshake_t *longest = nullptr;
	for (int i = 0; i < m_ShakeList.Count(); ++i)
	{
		if (!longest || m_ShakeList[i]->duration > longest->duration)
			longest = m_ShakeList[i];
	}
	return longest;
}

void CViewEffects::HandleShake(const ScreenShakeRecord &shake)
{
	switch (shake.command)
	{
	case SHAKE_START:
	case SHAKE_START_RUMBLEONLY:
	{
		// Only starting a shake is limited; the stop, amplitude and frequency commands still work
		// when the list is full.
		if (m_ShakeList.Count() >= MAX_SHAKES)
			return;
		screenshake_t *made = new screenshake_t;
		made->duration = shake.duration;
		made->amplitude = shake.amplitude;
		made->frequency = shake.frequency;
		made->endtime = Now() + shake.duration;
		// A time of 0 lies in the past once the clock runs, so the first update draws the random
		// extents at once.
		made->nextShake = 0.0f;
		made->command = shake.command;
		m_ShakeList.AddToTail(made);
		break;
	}
	case SHAKE_STOP:
		ClearShakes();
		break;
	// Amplitude and frequency commands name no shake, so they change the one with the longest
	// total duration, not the longest time left. With no shakes they do nothing.
	case SHAKE_AMPLITUDE:
		if (screenshake_t *longest = FindLongestShake())
			longest->amplitude = shake.amplitude;
		break;
	case SHAKE_FREQUENCY:
		if (screenshake_t *longest = FindLongestShake())
			longest->frequency = shake.frequency;
		break;
	default:
		break;
	}
}

void CViewEffects::UpdateShake()
{
	// The totals are rebuilt from zero on each update, so offsets never pile up from one view to
	// the next.
	m_vecShakeAppliedOffset = Vector(0.0f, 0.0f, 0.0f);
	m_flShakeAppliedAngle = 0.0f;
	float rumble = 0.0f;
	const bool show = shake_show.GetInt() != 0;
	const float now = Now();

	for (int i = m_ShakeList.Count() - 1; i >= 0; --i)
	{
		screenshake_t *shake = m_ShakeList[i];
		if (shake->endtime == 0.0f)
			continue;
		if (now > shake->endtime || !IsPositive(shake->duration) || !IsPositive(shake->amplitude) ||
			!IsPositive(shake->frequency))
		{
			delete shake;
			// FastRemove fills the gap with the last entry, which this backward walk has already
			// handled, so no shake is skipped or advanced twice.
			m_ShakeList.FastRemove(i);
			continue;
		}

		if (show && engine)
		{
			ConNPrintInfo info{i + 2, 2.0f, {1.0f, 0.8f, 0.1f}, true};
			engine->Con_NXPrintf(&info, "%02d: dur(%8.2f) amp(%8.2f) freq(%8.2f)", i + 1,
				static_cast<double>(shake->duration), static_cast<double>(shake->amplitude),
				static_cast<double>(shake->frequency));
		}

		if (now > shake->nextShake)
		{
			// Frequency is known to be above 0 here. At 10, new extents are drawn about every 0.1
			// seconds; in between, the old ones are scaled by the wave.
			shake->nextShake = now + 1.0f / shake->frequency;
			for (int k = 0; k < 3; ++k)
				shake->offset[k] = RandomBetween(-shake->amplitude, shake->amplitude);
			shake->angle = RandomBetween(-shake->amplitude * 0.25f, shake->amplitude * 0.25f);
		}

		// The fraction of time left scales the wave by its square while the rate rises. At
		// frequency 40 with half the time left, the rate is 80 and the strength a quarter.
		const float fraction = (shake->endtime - now) / shake->duration;
		// The fraction is 0 when the end time is exactly now, as only later times were removed
		// above; the test avoids dividing by zero.
		const float rate = fraction != 0.0f ? shake->frequency / fraction : 0.0f;
		const float wave = fraction * fraction * std::sin(now * rate);

		if (shake->command != 5)
			rumble += wave * shake->angle;
		if (shake->command != SHAKE_START_RUMBLEONLY)
		{
			m_vecShakeAppliedOffset += shake->offset * wave;
			m_flShakeAppliedAngle += wave * shake->angle;
		}
		// Decay is applied per call using the frame time, so a second call in the same frame would
		// weaken the shake twice.
		shake->amplitude -= shake->amplitude * FrameTime() / (shake->frequency * shake->duration);
	}
	// Sent on every update, so the rumble is set to 0 once no shakes are left.
	RumbleShake(rumble);
}

void CViewEffects::ApplyShakeToView(Vector &origin, QAngle &angles, float scale)
{
	origin += m_vecShakeAppliedOffset * scale;
	angles[2] += m_flShakeAppliedAngle * scale;
}

void CViewEffects::HandleFade(const ScreenFadeRecord &fade)
{
	screenfade_t *made = new screenfade_t;
	// The message counts in 1/512 seconds: 1024 means 2 seconds.
	const float duration = static_cast<float>(fade.duration) / 512.0f;
	const float hold = static_cast<float>(fade.holdTime) / 512.0f;
	made->End = duration;
	made->Reset = hold;
	made->r = fade.r;
	made->g = fade.g;
	made->b = fade.b;
	made->alpha = fade.a;
	made->Flags = fade.fadeFlags;
	made->Speed = 0.0f;

	// The times are offset by now whatever the duration: a fade of duration
	// 0 still holds for its hold time from now (left at their bare values it
	// would lie in the past and be dropped at the next update).
	const float now = Now();
	// A fade-out ramps first and then holds; a fade-in holds first and then ramps. With now 10,
	// duration 2 and hold 1, a fade-out has End 12 and Reset 13, a fade-in Reset 11 and End 13.
	if (made->Flags & FFADE_OUT)
	{
		if (fade.duration)
			made->Speed = -static_cast<float>(made->alpha) / duration;
		made->End = now + duration;
		made->Reset = made->End + hold;
	}
	else
	{
		if (fade.duration)
			made->Speed = static_cast<float>(made->alpha) / duration;
		made->Reset = now + hold;
		made->End = made->Reset + duration;
	}

	// The new fade is not in the list yet, so it survives the purge it asks for.
	if (made->Flags & FFADE_PURGE)
		ClearFades();

	// Only the newest fades are kept: the oldest gives way.
	if (m_FadeList.Count() >= MAX_FADES)
	{
		// Index 0 is the oldest because fades are appended and removed in order; FastRemove would
		// break that.
		delete m_FadeList[0];
		m_FadeList.Remove(0);
	}
	m_FadeList.AddToTail(made);
}

void CViewEffects::UpdateFade()
{
	const float now = Now();
	for (int i = m_FadeList.Count() - 1; i >= 0; --i)
	{
		screenfade_t *fade = m_FadeList[i];
		// Reset is pushed ahead on every update, so a stay-out fade never expires by time; it goes
		// only when cleared or displaced by newer fades.
		if (fade->Flags & FFADE_STAYOUT)
			fade->Reset = now + 0.1f;
		// Both times must have passed because either can be the later one, depending on the fade's
		// direction.
		if (fade->Reset < now && fade->End < now)
		{
			delete fade;
			m_FadeList.Remove(i);
		}
	}

	// Colours are averaged but the strongest alpha wins: a red 255 fade and a black one give red
	// 127 at the higher alpha. A single modulating fade makes the whole blend modulate.
	m_FadeColorRGBA[0] = m_FadeColorRGBA[1] = m_FadeColorRGBA[2] = m_FadeColorRGBA[3] = 0;
	m_bModulate = false;
	for (int i = 0; i < m_FadeList.Count(); ++i)
	{
		const screenfade_t *fade = m_FadeList[i];
		m_FadeColorRGBA[0] += fade->r;
		m_FadeColorRGBA[1] += fade->g;
		m_FadeColorRGBA[2] += fade->b;
		const int alpha = (fade->Flags & (FFADE_IN | FFADE_OUT)) ? FadingAlpha(*fade, now) : fade->alpha;
		if (alpha > m_FadeColorRGBA[3])
			m_FadeColorRGBA[3] = alpha;
		if (fade->Flags & FFADE_MODULATE)
			m_bModulate = true;
	}
	if (const int count = m_FadeList.Count())
	{
		m_FadeColorRGBA[0] /= count;
		m_FadeColorRGBA[1] /= count;
		m_FadeColorRGBA[2] /= count;
	}
}

void CViewEffects::GetFadeColor(void *, uint8 *r, uint8 *g, uint8 *b, uint8 *a, bool *modulate)
{
	UpdateFade();
	*r = static_cast<uint8>(m_FadeColorRGBA[0]);
	*g = static_cast<uint8>(m_FadeColorRGBA[1]);
	*b = static_cast<uint8>(m_FadeColorRGBA[2]);
	*a = static_cast<uint8>(m_FadeColorRGBA[3]);
	*modulate = m_bModulate;
}

namespace
{
// A count, then one block per record with its described fields.
template <class T> void SaveRecords(ISave *save, const CUtlVector<T *> &records)
{
	const int32 count = records.Count();
	save->WriteInt(&count);
	for (int i = 0; i < count; ++i)
	{
		save->StartBlock();
		save->WriteAll(records[i], T::BuildDataDescMap());
		save->EndBlock();
	}
}

// The count comes from the saved game: reading stops at the first block the
// data do not hold.
template <class T> void RestoreRecords(IRestore *restore, CUtlVector<T *> &records)
{
	const int32 count = restore->ReadInt();
	for (int32 i = 0; i < count; ++i)
	{
		// A fresh record starts from its defaults, which remain in fields the description does not
		// list.
		T *record = new T;
		restore->StartBlock();
		const bool read = restore->ReadAll(record, T::BuildDataDescMap());
		restore->EndBlock();
		if (!read)
		{
			delete record;
			return;
		}
		records.AddToTail(record);
	}
}
} // namespace

void CViewEffects::SaveState(ISave *save)
{
	// Nothing marks which list is which, so RestoreState must read fades first and shakes second,
	// as written here.
	SaveRecords(save, m_FadeList);
	SaveRecords(save, m_ShakeList);
}

void CViewEffects::RestoreState(IRestore *restore, bool)
{
	// When the restore uses a landmark, nothing is read and the current fades and shakes stay.
	SaveRestoreGameInfo *info = restore->GetGameSaveRestoreInfo();
	if (info && info->fUseLandmark)
		return;
	// Restored records are appended, so the lists are emptied first.
	ClearFades();
	ClearShakes();
	// Restored shakes take command 0 (their constructor's).
	RestoreRecords(restore, m_FadeList);
	RestoreRecords(restore, m_ShakeList);
}
