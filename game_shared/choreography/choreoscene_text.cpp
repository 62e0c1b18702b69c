// The scene text file (".vcd"): reading, writing, the export and import of
// events, and the console dump.
//
// The reader takes its tokens from an ISceneTokenProcessor. Keywords are
// compared without regard to letter case; numbers are the leading decimal
// number of a token (0 without one); an optional value counts only when it
// stands on the same line. The reader never fails: each problem is reported
// through the token source's Error and reading goes on (or, for a top-level
// token it does not know and for a text that ends inside an actor or
// channel, ends), keeping what was read; the load-time steps run in every
// case. Over-long names are cut to their limits.
//
// The writer's first line is "// Choreo version 1"; what it writes reads
// back the same, with numbers kept to the precision of their formats.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "engine/ifilesystem.h"
#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/choreography/flexanimationtrack.h"
#include "game_shared/choreography/interpolatortypes.h"
#include "game_shared/choreography/iscenetokenprocessor.h"
#include "tier1/appsystems.h"
#include "tier1/strtools.h"
#include "tier1/utlbytebuffer.h"

namespace
{
// Names of tags, tracks and relative tags keep at most 127 characters;
// scale-setting names at most 255.
constexpr int kSceneNameSize = 128;
constexpr int kSettingNameSize = 256;

// Looks at the current token without moving on, so a chain of these tests can examine one token
// against many keywords.
bool Is(ISceneTokenProcessor *tokenizer, const char *keyword)
{
	return !V_CompareNoCase(tokenizer->CurrentToken(), keyword);
}

// The end of the text shows as an empty current token; there is no separate flag. Values that may
// be empty, such as the one after "param", are therefore taken without this test and stored as
// empty strings.
bool AtEnd(ISceneTokenProcessor *tokenizer)
{
	return !tokenizer->CurrentToken()[0];
}

void Next(ISceneTokenProcessor *tokenizer)
{
	// Moves on without regard to line ends. A parser that must stay on the line asks
	// TokenAvailable before calling this.
	tokenizer->NextToken(true);
}

// The leading decimal number of a text (blanks first are skipped): an
// optional sign, digits with an optional fraction and exponent; 0 without one.
float ParseNumber(const char *text)
{
	// The number is first picked out by hand and only then given to strtof, which by itself would
	// also accept forms such as "inf", "nan" or hexadecimal. Here "inf" gives 0, "0x10" gives 0
	// (the scan stops at the x) and "-1.5e3x" gives -1500.
	while (*text == ' ' || *text == '\t')
		++text;
	char number[64];
	int length = 0;
	auto take = [&](char c) {
		// Characters past the 63rd are scanned but not stored, which leaves room for the
		// terminating zero.
		if (length < static_cast<int>(sizeof(number)) - 1)
			number[length++] = c;
	};
	const char *p = text;
	if (*p == '+' || *p == '-')
		take(*p++);
	// Set by a digit on either side of the point: ".5" and "5." are numbers, while "-", "." and a
	// word are not and give 0.
	bool digits = false;
	while (*p >= '0' && *p <= '9')
	{
		take(*p++);
		digits = true;
	}
	if (*p == '.')
	{
		take(*p++);
		while (*p >= '0' && *p <= '9')
		{
			take(*p++);
			digits = true;
		}
	}
	if (!digits)
		return 0.0f;
	// The exponent counts only when a digit really follows it, with or without a sign: "2e+1" is
	// 20, but "2e" and "2e+" stay 2.
	if ((*p == 'e' || *p == 'E') &&
		((p[1] >= '0' && p[1] <= '9') || ((p[1] == '+' || p[1] == '-') && p[2] >= '0' && p[2] <= '9')))
	{
		take(*p++);
		if (*p == '+' || *p == '-')
			take(*p++);
		while (*p >= '0' && *p <= '9')
			take(*p++);
	}
	number[length] = '\0';
	return strtof(number, nullptr);
}

// The leading base-10 integer of a text (blanks first are skipped), held
// within the range of int; 0 without one.
int ParseInteger(const char *text)
{
	while (*text == ' ' || *text == '\t')
		++text;
	const bool negative = *text == '-';
	if (*text == '+' || *text == '-')
		++text;
	// Collected without its sign in a wider type. "12abc" gives 12 and "1.9" gives 1, since the
	// loop stops at the first character that is not a digit.
	long long value = 0;
	for (; *text >= '0' && *text <= '9'; ++text)
	{
		value = value * 10 + (*text - '0');
		// Held at 2147483648, one more than INT_MAX, so that the lowest int can still be reached
		// once the sign is applied. Holding it at every digit also keeps the multiplication by ten
		// far from overflowing, however long the token is.
		if (value > static_cast<long long>(INT_MAX) + 1)
			value = static_cast<long long>(INT_MAX) + 1;
	}
	if (negative)
		value = -value;
	// Brings the extra one back into range for positive input: "2147483648" becomes 2147483647,
	// while "-2147483648" is kept as it is.
	return static_cast<int>(std::clamp(value, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

// Moves first and then parses, so the number's own token is the current one afterwards. Callers
// must move on again before testing for the next keyword.
float NextNumber(ISceneTokenProcessor *tokenizer)
{
	Next(tokenizer);
	return ParseNumber(tokenizer->CurrentToken());
}

int NextInteger(ISceneTokenProcessor *tokenizer)
{
	Next(tokenizer);
	return ParseInteger(tokenizer->CurrentToken());
}

// A copy of the current token cut to size - 1 characters.
void TokenCopy(ISceneTokenProcessor *tokenizer, char *buffer, int size)
{
	// Names need a copy because the tokens after them are read before the name is used.
	V_CopyString(buffer, tokenizer->CurrentToken(), size);
}

// A curve type in its text form; 0 for text of another form.
int ParseCurveType(const char *text)
{
	// The comparison answers 0 for a match, so text that does not begin with "curve_" takes the
	// first branch. The result 0 is also what a sample without a curve type carries, and the
	// writer leaves it out.
	return V_CompareNoCaseN(text, "curve_", 6) ? 0 : ParseCurvePairName(text);
}

// Checks the token that opens a block; when it is another one, reports it
// and goes on as if it had been the brace.
void ExpectOpenBrace(ISceneTokenProcessor *tokenizer, const char *message)
{
	// Nothing is consumed here, so a missing brace costs the token standing in its place. For the
	// block text "a" 0.5 } without its brace, "a" is reported and passed over, and 0.5 is then
	// taken as the first entry's name.
	if (strcmp(tokenizer->CurrentToken(), "{"))
		tokenizer->Error("%s", message);
}

// The next entry of a block: false at its "}", and at the end of the text
// (reported with the block's message).
bool NextEntry(ISceneTokenProcessor *tokenizer, const char *endMessage)
{
	// On entry the current token is the opening brace or the last token of the previous entry;
	// when the answer is true it is the first token of the new entry. Entry parsers must therefore
	// stop on their own last token and not move past it.
	Next(tokenizer);
	if (AtEnd(tokenizer))
	{
		tokenizer->Error("%s", endMessage);
		return false;
	}
	// Both ways of ending answer false. A caller that has to tell them apart tests AtEnd
	// afterwards, since the empty token is still the current one.
	return !Is(tokenizer, "}");
}

// A sample as read, held until it is known whether the track it belongs to will be kept and by
// what its times are scaled.
struct ParsedSample_t
{
	float time;
	float value;
	int curveType;
};

// A sample line from its first token: time, value and, on the same line,
// an optional curve type (0 without one).
ParsedSample_t ParseSampleLine(ISceneTokenProcessor *tokenizer)
{
	ParsedSample_t sample;
	sample.time = ParseNumber(tokenizer->CurrentToken());
	sample.value = NextNumber(tokenizer);
	sample.curveType = 0;
	// Without this test the next sample's time, or the closing brace, would be swallowed as a
	// curve type.
	if (tokenizer->TokenAvailable())
	{
		Next(tokenizer);
		// A word that is not a curve type is consumed all the same and counts as 0.
		sample.curveType = ParseCurveType(tokenizer->CurrentToken());
	}
	return sample;
}

// "leftedge"/"rightedge" curve-type value: the edge becomes active.
void ParseRampEdge(ISceneTokenProcessor *tokenizer, CRampEdgeInfo *edge)
{
	// Entered on the word "leftedge" or "rightedge" and left on the value, so the caller moves on
	// itself.
	Next(tokenizer);
	edge->m_nCurveType = static_cast<uint16>(ParseCurveType(tokenizer->CurrentToken()));
	edge->m_flZeroValue = NextNumber(tokenizer);
	// This mark is what tells a given edge from an absent one: the track parser copies only marked
	// edges, and the writer puts out only active ones.
	edge->m_bActive = 1;
}

// The optional edges, then the sample lines of a ramp block; the current
// token is the block's header word on entry, the closing "}" on exit.
// Appends through add(time, value, curve type).
template <class AddFunc>
void ParseRampBlock(ISceneTokenProcessor *tokenizer, CRampEdgeInfo *left, CRampEdgeInfo *right, AddFunc add)
{
	Next(tokenizer);
	// The edges are looked for in this order, left before right, which is how the writer puts them
	// out. A left edge after a right one would meet the brace check instead.
	if (Is(tokenizer, "leftedge"))
	{
		ParseRampEdge(tokenizer, left);
		Next(tokenizer);
	}
	if (Is(tokenizer, "rightedge"))
	{
		ParseRampEdge(tokenizer, right);
		Next(tokenizer);
	}
	ExpectOpenBrace(tokenizer, "expecting {\n");
	while (NextEntry(tokenizer, "expecting ramp data\n"))
	{
		const ParsedSample_t sample = ParseSampleLine(tokenizer);
		add(sample.time, sample.value, sample.curveType);
	}
}

void ParseEventRampBlock(ISceneTokenProcessor *tokenizer, CChoreoEvent *event)
{
	// Cleared first, so a second ramp block in the same event replaces the samples of the first
	// instead of adding to them.
	event->ClearRamp();
	// The edges go straight into the event's own records, while the samples pass through the
	// callback one by one.
	ParseRampBlock(tokenizer, event->RampEdgeRecord(0), event->RampEdgeRecord(1),
		[event](float time, float value, int curveType) {
			if (CRampSample *sample = event->AddRampSample(time, value, false))
				sample->SetCurveType(curveType);
		});
	// Sorting waits until the whole block is read, so the samples may stand in the text in any
	// order.
	event->ResortRamp();
}

void ParseSceneRampBlock(ISceneTokenProcessor *tokenizer, CChoreoScene *scene)
{
	// Works as the event ramp does, on the scene's own samples and edge records: clear, append,
	// then sort once.
	scene->ClearRamp();
	ParseRampBlock(tokenizer, scene->RampEdgeRecord(0), scene->RampEdgeRecord(1),
		[scene](float time, float value, int curveType) {
			if (CRampSample *sample = scene->AddRampSample(time, value, false))
				sample->SetCurveType(curveType);
		});
	scene->SortRamp();
}

// One sample list of a track: "{", samples until "}". The current token is
// the list's opening brace on entry, its "}" on exit.
void ParseTrackSamples(ISceneTokenProcessor *tokenizer, CUtlVector<ParsedSample_t> &samples)
{
	// A text that ends inside the list is reported by NextEntry, and the samples read so far are
	// kept. The caller has to check AtEnd before reading anything more.
	ExpectOpenBrace(tokenizer, "expecting {\n");
	while (NextEntry(tokenizer, "expecting flex animation data\n"))
		samples.AddToTail(ParseSampleLine(tokenizer));
}

// The tracks of a flex animation event. The current token is the block's
// opening brace on entry, its "}" on exit.
void ParseFlexAnimationsBlock(ISceneTokenProcessor *tokenizer, CChoreoEvent *event, bool clear, bool samplesUseTime)
{
	if (clear)
	{
		event->RemoveAllFlexAnimationTracks();
		event->SetFlexControllersResolved(false);
	}
	ExpectOpenBrace(tokenizer, "expecting {\n");
	while (NextEntry(tokenizer, "expecting flex animation data\n"))
	{
		char name[kSceneNameSize];
		TokenCopy(tokenizer, name, sizeof(name));
		// These defaults are what the writer leaves out: an active track that is not a combo, with
		// the range 0 to 1.
		bool active = true, combo = false;
		float minimum = 0.0f, maximum = 1.0f;
		// Edges are gathered here because the track may not exist yet, and may turn out not to be
		// wanted.
		CRampEdgeInfo edges[2];
		Next(tokenizer);
		// The optional words are tested once each, in the order disabled, combo, range, leftedge,
		// rightedge. WriteFlexTrackText must keep to the same order, since a word out of place
		// ends up at the brace check of the sample list.
		if (Is(tokenizer, "disabled"))
		{
			active = false;
			Next(tokenizer);
		}
		if (Is(tokenizer, "combo"))
		{
			combo = true;
			Next(tokenizer);
		}
		if (Is(tokenizer, "range"))
		{
			minimum = NextNumber(tokenizer);
			maximum = NextNumber(tokenizer);
			Next(tokenizer);
		}
		if (Is(tokenizer, "leftedge"))
		{
			ParseRampEdge(tokenizer, &edges[0]);
			Next(tokenizer);
		}
		if (Is(tokenizer, "rightedge"))
		{
			ParseRampEdge(tokenizer, &edges[1]);
			Next(tokenizer);
		}
		// One list per sample type. The second stays empty for a track without "combo", so the
		// loops below can run over both without asking.
		CUtlVector<ParsedSample_t> lists[CFlexAnimationTrack::NUM_SAMPLE_TYPES];
		ParseTrackSamples(tokenizer, lists[0]);
		// Skips the balance list when the text already ended in the amount list, which would
		// otherwise be reported a second time.
		if (combo && !AtEnd(tokenizer))
		{
			// From the closing brace of the amount list to the opening brace of the balance list.
			Next(tokenizer);
			ParseTrackSamples(tokenizer, lists[1]);
		}

		// A disabled track without amount samples is dropped, but only after its whole entry has
		// been read, so that the next entry starts at the right token.
		if (active || lists[0].Count() > 0)
		{
			// Two entries with the same name end in one track: the samples of both are added up,
			// and the later entry's active mark, type and range replace the earlier ones.
			CFlexAnimationTrack *track = event->FindFlexAnimationTrack(name);
			if (!track)
				track = event->AddFlexAnimationTrack(name);
			track->SetTrackActive(active);
			track->SetComboType(combo);
			track->SetMin(minimum);
			track->SetMax(maximum);
			// Without "samples_use_time" the times are fractions of the event.
			const float scale = samplesUseTime ? 1.0f : event->Duration();
			// The scale uses the event's duration as known at this point, so the "time" line has
			// to stand before this block. For an event whose Duration() is 4, a stored fraction of
			// 0.25 becomes the time 1.0; with "samples_use_time" it stays 0.25.
			for (int type = 0; type < CFlexAnimationTrack::NUM_SAMPLE_TYPES; ++type)
			{
				for (const ParsedSample_t &parsed : lists[type])
				{
					if (CRampSample *sample = track->AddSample(parsed.time * scale, parsed.value, type))
						sample->SetCurveType(parsed.curveType);
				}
			}
			for (int side = 0; side < 2; ++side)
			{
				// An edge that was not given leaves the track's own edge as it is.
				if (!edges[side].m_bActive)
					continue;
				track->SetEdgeActive(side == 0, true);
				track->SetEdgeInfo(side == 0, edges[side].m_nCurveType, edges[side].m_flZeroValue);
			}
			// Both lists are sorted after the last sample is in, since the samples were added in
			// text order.
			track->Resort(CFlexAnimationTrack::SAMPLE_AMOUNT);
			track->Resort(CFlexAnimationTrack::SAMPLE_BALANCE);
		}
		// The sample list already reported a text that ended inside it.
		if (AtEnd(tokenizer))
			return;
	}
}

void ParseScaleSettingsBlock(ISceneTokenProcessor *tokenizer, CChoreoScene *scene)
{
	// Entered on the header word, unlike the track parsers, which are entered on the brace. The
	// same holds for tag blocks.
	Next(tokenizer);
	ExpectOpenBrace(tokenizer, "expecting {\n");
	while (NextEntry(tokenizer, "expecting scalesettings data\n"))
	{
		char name[kSettingNameSize];
		TokenCopy(tokenizer, name, sizeof(name));
		int value = NextInteger(tokenizer);
		// Catches zero, negative values and tokens without a number, which parse as 0: each of
		// them is stored as 100.
		if (value < 1)
			value = 100;
		scene->SetScaleSetting(name, value);
	}
}

// A block of tag entries: name then one number (pairs) or a number and an
// integer (triples), through add(name, fraction, integer).
template <class AddFunc>
void ParseTagBlock(ISceneTokenProcessor *tokenizer, bool triples, AddFunc add)
{
	// The current token on entry is the last one before the brace: the keyword itself, or the kind
	// name in the case of "absolutetags".
	Next(tokenizer);
	ExpectOpenBrace(tokenizer, "expecting {\n");
	while (NextEntry(tokenizer, "expecting relative tag\n"))
	{
		char name[kSceneNameSize];
		TokenCopy(tokenizer, name, sizeof(name));
		const float fraction = NextNumber(tokenizer);
		// In a block of triples the integer is required: it is read without asking whether it
		// stands on the same line. For pairs it is passed on as 0 and ignored by the callbacks.
		const int integer = triples ? NextInteger(tokenizer) : 0;
		add(name, fraction, integer);
	}
}
} // namespace

// ---------------------------------------------------------------------------
// Reading

bool CChoreoScene::ParseText(const char *fileName, ISceneTokenProcessor *tokenizer)
{
	SetFilename(fileName);
	// The block parsers take their tokens from this member, so it has to be set before the first
	// of them runs. It is cleared again at the end because the token source belongs to the caller
	// and is not used after the read.
	m_pTokenizer = tokenizer;
	if (tokenizer)
	{
		// Every branch leaves the last token it used as the current one, and the loop's own step
		// moves past it. A branch that moved one token too far would make the loop skip a keyword.
		for (Next(tokenizer); !AtEnd(tokenizer); Next(tokenizer))
		{
			if (Is(tokenizer, "event"))
			{
				// Without an actor and a channel the event is a global one, which the writers put
				// at the top level again.
				ParseEventBlock(nullptr, nullptr);
			}
			else if (Is(tokenizer, "actor"))
			{
				ParseActorBlock();
			}
			else if (Is(tokenizer, "mapname"))
			{
				Next(tokenizer);
				SetMapName(tokenizer->CurrentToken());
			}
			else if (Is(tokenizer, "fps"))
			{
				ParseFps();
			}
			else if (Is(tokenizer, "snap"))
			{
				Next(tokenizer);
				// Any word other than "on" turns snapping off.
				SetSnapEnabled(Is(tokenizer, "on"));
			}
			else if (Is(tokenizer, "scene_ramp"))
			{
				ParseSceneRampBlock(tokenizer, this);
			}
			else if (Is(tokenizer, "scalesettings"))
			{
				ParseScaleSettingsBlock(tokenizer, this);
			}
			else
			{
				tokenizer->Error("unexpected token %s\n", tokenizer->CurrentToken());
				// Nothing tells how long an unknown block is, so the reading stops here. What was
				// read before stays in the scene.
				break;
			}
		}
	}
	// Runs also without a token source and after an early stop, so the scene is brought into the
	// same state in every case.
	FinishLoad();
	m_pTokenizer = nullptr;
	return true;
}

void CChoreoScene::FinishLoad()
{
	// The order matters. Tied events move onto their tags first, and the gestures are then fitted
	// to the times that result from it. The duration comes last because it depends on the final
	// end times, and because Duration() answers with a stored value once that is not 0.
	ReconcileRelativeTags();
	ReconcileGestureTimes();
	ReconcileCloseCaptions();
	ComputeEventTypes();
	if (s_bCacheDurations)
		m_flPrecomputedDuration = Duration();
}

void CChoreoScene::ParseFps()
{
	// Out-of-range values are held at the nearer limit, and so is the 0 that a token without a
	// number gives.
	m_nSceneFPS = std::clamp(NextInteger(m_pTokenizer), MIN_FPS, MAX_FPS);
}

void CChoreoScene::ParseActorBlock()
{
	ISceneTokenProcessor *tokenizer = m_pTokenizer;
	// The actor belongs to the scene before its block is read, so an unfinished block still leaves
	// an actor with the channels completed so far.
	CChoreoActor *actor = NewActor();
	Next(tokenizer);
	actor->SetName(tokenizer->CurrentToken());
	Next(tokenizer);
	ExpectOpenBrace(tokenizer, "expecting {");
	for (;;)
	{
		Next(tokenizer);
		// A text that ends inside the block ends the block and the reading.
		if (AtEnd(tokenizer) || Is(tokenizer, "}"))
			return;
		if (Is(tokenizer, "channel"))
		{
			ParseChannelBlock(actor);
			// The channel parser stops on its own closing brace or on the end of the text; in the
			// second case there is nothing left to read for the actor either.
			if (AtEnd(tokenizer))
				return;
		}
		else if (Is(tokenizer, "faceposermodel"))
		{
			Next(tokenizer);
			actor->SetFaceposerModel(tokenizer->CurrentToken());
		}
		else if (Is(tokenizer, "active"))
		{
			// A token without a number parses as 0 and makes the actor inactive.
			actor->SetActive(NextInteger(tokenizer) != 0);
		}
		else
		{
			// The loop goes on with the next token, so an unknown entry of several words gives one
			// report for each word that is not a known key.
			tokenizer->Error("expecting channel got %s\n", tokenizer->CurrentToken());
		}
	}
}

void CChoreoScene::ParseChannelBlock(CChoreoActor *actor)
{
	ISceneTokenProcessor *tokenizer = m_pTokenizer;
	CChoreoChannel *channel = NewChannel();
	Next(tokenizer);
	channel->SetName(tokenizer->CurrentToken());
	Next(tokenizer);
	ExpectOpenBrace(tokenizer, "expecting {");
	for (;;)
	{
		Next(tokenizer);
		// Leaves the loop instead of the method, since the channel still has to be attached below.
		if (AtEnd(tokenizer) || Is(tokenizer, "}"))
			break;
		if (Is(tokenizer, "event"))
		{
			ParseEventBlock(actor, channel);
			if (AtEnd(tokenizer))
				break;
		}
		else if (Is(tokenizer, "active"))
		{
			channel->SetActive(NextInteger(tokenizer) != 0);
		}
		else
		{
			tokenizer->Error("expecting event got %s\n", tokenizer->CurrentToken());
		}
	}
	// Reached on both ways out of the loop, so a channel cut off by the end of the text is still
	// attached with the events it has.
	actor->AddChannel(channel);
	channel->SetActor(actor);
}

void CChoreoScene::ParseEventBlock(CChoreoActor *actor, CChoreoChannel *channel)
{
	ISceneTokenProcessor *tokenizer = m_pTokenizer;
	Next(tokenizer);
	const int type = EventTypeFromName(tokenizer->CurrentToken());
	Next(tokenizer);
	CChoreoEvent *event = NewEvent();
	// The type is set before any key is read, because it also sets the fixed-length default, which
	// a "fixedlength" key must be able to override.
	event->SetEventType(type);
	event->SetName(tokenizer->CurrentToken());

	// The old ramp values are only noted while the block is read: the duration they are scaled by
	// and an "event_ramp" block that overrides them may both come later.
	bool legacyRamp = false;
	float rampA = 1.0f, rampB = 1.0f, rampC = 1.0f;

	Next(tokenizer);
	ExpectOpenBrace(tokenizer, "expecting {\n");
	for (;;)
	{
		Next(tokenizer);
		if (AtEnd(tokenizer))
		{
			// The empty token stays current after this, which is how the channel parser learns
			// that it has to stop as well.
			tokenizer->Error("expecting more tokens!");
			break;
		}
		if (Is(tokenizer, "}"))
			break;

		if (Is(tokenizer, "time"))
		{
			const float start = NextNumber(tokenizer);
			// The end an event gets when its "time" line holds one number. The writer puts out
			// both numbers, with -1 for an event without an end.
			float end = 1.0f;
			if (tokenizer->TokenAvailable())
				end = NextNumber(tokenizer);
			event->SetStartTime(start);
			event->SetEndTime(end);
		}
		else if (Is(tokenizer, "ramp"))
		{
			legacyRamp = true;
			rampA = NextNumber(tokenizer);
			// The second and third values are optional and keep 1.0 when the line ends early:
			// "ramp 0.8" gives 0.8, 1 and 1.
			if (tokenizer->TokenAvailable())
			{
				rampB = NextNumber(tokenizer);
				if (tokenizer->TokenAvailable())
					rampC = NextNumber(tokenizer);
			}
		}
		else if (Is(tokenizer, "param"))
		{
			Next(tokenizer);
			event->SetParameters(tokenizer->CurrentToken());
		}
		else if (Is(tokenizer, "param2"))
		{
			Next(tokenizer);
			event->SetParameters2(tokenizer->CurrentToken());
		}
		else if (Is(tokenizer, "pitch"))
		{
			event->SetPitch(NextInteger(tokenizer));
		}
		else if (Is(tokenizer, "yaw"))
		{
			event->SetYaw(NextInteger(tokenizer));
		}
		else if (Is(tokenizer, "loopcount"))
		{
			event->SetLoopCount(NextInteger(tokenizer));
		}
		else if (Is(tokenizer, "resumecondition"))
		{
			// Keys of this kind stand alone: their presence sets the flag, no value follows, and
			// without the key the event keeps its default.
			event->SetResumeCondition(true);
		}
		else if (Is(tokenizer, "fixedlength"))
		{
			event->SetFixedLength(true);
		}
		else if (Is(tokenizer, "lockbodyfacing"))
		{
			event->SetLockBodyFacing(true);
		}
		else if (Is(tokenizer, "distancetotarget"))
		{
			event->SetDistanceToTarget(NextNumber(tokenizer));
		}
		else if (Is(tokenizer, "forceshortmovement"))
		{
			event->SetForceShortMovement(true);
		}
		else if (Is(tokenizer, "synctofollowinggesture"))
		{
			event->SetSyncToFollowingGesture(true);
		}
		else if (Is(tokenizer, "tags"))
		{
			ParseTagBlock(tokenizer, false,
				[event](const char *name, float fraction, int) { event->AddRelativeTag(name, fraction); });
		}
		else if (Is(tokenizer, "sequenceduration"))
		{
			event->SetGestureSequenceDuration(NextNumber(tokenizer));
		}
		else if (Is(tokenizer, "absolutetags"))
		{
			// Only as far as the kind name; ParseTagBlock itself moves on to the brace.
			Next(tokenizer);
			const int kind = AbsTagTypeFromName(tokenizer->CurrentToken());
			if (kind < 0)
				tokenizer->Error("expecting valid tag type!!!");
			// An unknown kind's entries are read to the block's end and dropped.
			ParseTagBlock(tokenizer, false, [event, kind](const char *name, float fraction, int) {
				if (kind >= 0)
					event->AddAbsoluteTag(kind, name, fraction);
			});
		}
		else if (Is(tokenizer, "flextimingtags"))
		{
			// The third number of an entry is the lock: the writer puts out 1 or 0, and any number
			// other than 0 counts as locked.
			ParseTagBlock(tokenizer, true, [event](const char *name, float fraction, int locked) {
				event->AddTimingTag(name, fraction, locked != 0);
			});
		}
		else if (Is(tokenizer, "relativetag"))
		{
			char tagName[kSceneNameSize], wavName[kSceneNameSize];
			Next(tokenizer);
			// The tag name comes first and the wav name second, and each must be copied before the
			// next token is read.
			TokenCopy(tokenizer, tagName, sizeof(tagName));
			Next(tokenizer);
			TokenCopy(tokenizer, wavName, sizeof(wavName));
			event->SetUsingRelativeTag(true, tagName, wavName);
		}
		else if (Is(tokenizer, "flexanimations"))
		{
			Next(tokenizer);
			// The word is optional, but the block parser expects to be entered on the brace, so
			// one more step is taken only when the word was there.
			const bool samplesUseTime = Is(tokenizer, "samples_use_time");
			if (samplesUseTime)
				Next(tokenizer);
			ParseFlexAnimationsBlock(tokenizer, event, true, samplesUseTime);
		}
		else if (Is(tokenizer, "event_ramp"))
		{
			ParseEventRampBlock(tokenizer, event);
		}
		else if (Is(tokenizer, "cctype"))
		{
			Next(tokenizer);
			event->SetCaptionType(CaptionTypeFromName(tokenizer->CurrentToken()));
		}
		else if (Is(tokenizer, "cctoken"))
		{
			Next(tokenizer);
			event->SetCaptionToken(tokenizer->CurrentToken());
		}
		else if (Is(tokenizer, "cc_usingcombinedfile"))
		{
			event->SetUsingCombinedFile(true);
		}
		else if (Is(tokenizer, "cc_combinedusesgender"))
		{
			event->SetCombinedUsesGender(true);
		}
		else if (Is(tokenizer, "cc_noattenuate"))
		{
			event->SetNoCaptionAttenuation(true);
		}
		// Any other token is skipped; the next one is taken as a key.
	}

	// The event joins its channel only after its block has been read, including a block cut off by
	// the end of the text.
	if (channel)
		channel->AddEvent(event);
	// Set to null for global events. The writers tell global events from channel events by exactly
	// this.
	event->SetActor(actor);
	event->SetChannel(channel);

	// The legacy three-value ramp becomes three samples when the event has no
	// ramp of its own.
	if (legacyRamp && event->NumRampSamples() == 0 && !(rampA == 1.0f && rampB == 1.0f && rampC == 1.0f))
	{
		// With the values 0.75, 0.5, 0.75 and a duration of 4, the ramp starts at (1 - 0.75) * 4 =
		// 1 and ends at 0.75 * 4 = 3, which gives samples at 1, 2 and 3, all with the value 0.5.
		// Three values of 1 add no samples.
		const float duration = event->Duration();
		const float rampIn = (1.0f - rampA) * duration;
		const float rampOut = rampC * duration;
		event->AddRampSample(rampIn, rampB, false);
		event->AddRampSample((rampIn + rampOut) * 0.5f, rampB, false);
		event->AddRampSample(rampOut, rampB, false);
		event->ResortRamp();
	}
}

void CChoreoScene::ImportEvents(ISceneTokenProcessor *tokenizer, CChoreoActor *actor, CChoreoChannel *channel)
{
	m_pTokenizer = tokenizer;
	if (tokenizer)
	{
		for (Next(tokenizer); !AtEnd(tokenizer); Next(tokenizer))
		{
			// Accepts nothing but event blocks at the top level, which is the form ExportEvents
			// writes. Anything else ends the import and keeps the events already added.
			if (!Is(tokenizer, "event"))
			{
				tokenizer->Error("unexpected token %s\n", tokenizer->CurrentToken());
				break;
			}
			// All imported events go to the one actor and channel the caller chose; the text does
			// not say where they came from.
			ParseEventBlock(actor, channel);
		}
	}
	// Goes over all channel events of the scene, not just the new ones. An event that already
	// starts at its tag is offset by 0 and stays in place.
	ReconcileRelativeTags();
	m_pTokenizer = nullptr;
}

// ---------------------------------------------------------------------------
// Writing

namespace
{
// One line: two spaces per level, then the formatted text (at most 2047
// characters).
void WriteIndentedText(CUtlByteBuffer &buffer, int level, const char *format, ...)
	__attribute__((format(printf, 3, 4)));
void WriteIndentedText(CUtlByteBuffer &buffer, int level, const char *format, ...)
{
	// The indentation goes into the buffer directly and does not count against the length limit of
	// the text.
	for (int i = 0; i < level; ++i)
		buffer.PutText("  ");
	char text[2048];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	// The buffer has to be in text mode: in binary mode PutText also writes a terminating zero, as
	// the binary scene form needs it.
	buffer.PutText(text);
}

void WriteSampleLines(CUtlByteBuffer &buffer, int level, const CRampSample *samples, int count)
{
	// With a count of 0 the pointer is never read, so callers may pass the address of the first
	// sample of an empty list as they get it.
	for (int i = 0; i < count; ++i)
	{
		const CRampSample &sample = samples[i];
		// A curve type of 0 is left out, and the reader gives 0 to a line without one. Times and
		// values are rounded to four decimals: 0.12346 is written as 0.1235.
		if (sample.CurveType())
			WriteIndentedText(buffer, level, "%.4f %.4f \"%s\"\n", sample.m_flTime, sample.m_flValue,
				DescribeCurvePair(sample.CurveType(), false));
		else
			WriteIndentedText(buffer, level, "%.4f %.4f\n", sample.m_flTime, sample.m_flValue);
	}
}

// Appends a formatted piece to a header line of at most 1023 characters.
void AppendHeader(char *line, int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
void AppendHeader(char *line, int size, const char *format, ...)
{
	// The piece is formatted by itself and then appended, so the line must already hold a
	// terminated string, even if an empty one.
	char piece[1024];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(piece, sizeof(piece), format, args);
	va_end(args);
	V_AppendString(line, piece, size);
}

void WriteRampText(CUtlByteBuffer &buffer, int level, const char *header, const CRampSample *samples, int count,
	const CRampEdgeInfo &left, const CRampEdgeInfo &right)
{
	char line[1024];
	// The header passed in must end with a blank, since the edge words are appended right behind
	// it.
	V_CopyString(line, header, sizeof(line) - 1);
	// The piece for the left edge ends with a blank, which keeps it apart from a right edge that
	// follows. Both stand before the brace, where the reader looks for them.
	if (left.m_bActive)
		AppendHeader(line, sizeof(line) - 1, "leftedge %s %.3f ", DescribeCurvePair(left.m_nCurveType, false),
			left.m_flZeroValue);
	if (right.m_bActive)
		AppendHeader(line, sizeof(line) - 1, "rightedge %s %.3f", DescribeCurvePair(right.m_nCurveType, false),
			right.m_flZeroValue);
	WriteIndentedText(buffer, level, "%s\n", line);
	WriteIndentedText(buffer, level, "{\n");
	WriteSampleLines(buffer, level + 1, samples, count);
	WriteIndentedText(buffer, level, "}\n");
}

void WriteEventRampText(CUtlByteBuffer &buffer, int level, CChoreoEvent *event)
{
	// Here the samples alone decide: without any, active edges are not written either. The scene
	// ramp below is treated differently.
	if (event->NumRampSamples() == 0)
		return;
	WriteRampText(buffer, level, "event_ramp ", event->RampSampleAt(0), event->NumRampSamples(),
		*event->RampEdgeRecord(0), *event->RampEdgeRecord(1));
}

void WriteSceneRampText(CUtlByteBuffer &buffer, int level, CChoreoScene *scene)
{
	// One active edge is enough to write the block, which then has an empty sample list.
	if (scene->RampSampleCount() == 0 && !scene->IsRampEdgeActive(true) && !scene->IsRampEdgeActive(false))
		return;
	WriteRampText(buffer, level, "scene_ramp ", scene->RampSampleAt(0), scene->RampSampleCount(),
		*scene->RampEdgeRecord(0), *scene->RampEdgeRecord(1));
}

void WriteFlexTrackText(CUtlByteBuffer &buffer, int level, CFlexAnimationTrack *track)
{
	// The same condition under which the reader would drop the track.
	if (!track->IsTrackActive() && track->NumSamples(CFlexAnimationTrack::SAMPLE_AMOUNT) == 0)
		return;
	char line[1024];
	// Makes the line an empty string, so the first append has an end to start from.
	line[0] = '\0';
	AppendHeader(line, sizeof(line) - 1, "\"%s\" ", track->FlexControllerName());
	if (!track->IsTrackActive())
		AppendHeader(line, sizeof(line) - 1, "disabled ");
	if (track->IsComboType())
		AppendHeader(line, sizeof(line) - 1, "combo ");
	// The range 0 to 1 is the reader's default and is left out; other ranges are kept to one
	// decimal.
	if (track->Min() != 0.0f || track->Max() != 1.0f)
		AppendHeader(line, sizeof(line) - 1, "range %.1f %.1f ", track->Min(), track->Max());
	for (int side = 0; side < 2; ++side)
	{
		const bool left = side == 0;
		if (!track->IsEdgeActive(left))
			continue;
		int curveType;
		float value;
		track->EdgeInfo(left, curveType, value);
		AppendHeader(line, sizeof(line) - 1, left ? "leftedge %s %.3f " : "rightedge %s %.3f ",
			DescribeCurvePair(curveType, false), value);
	}
	WriteIndentedText(buffer, level, "%s\n", line);
	// The number of lists must agree with the "combo" word written above, since the reader expects
	// a second list exactly when it has seen that word.
	const int lists = track->IsComboType() ? 2 : 1;
	for (int type = 0; type < lists; ++type)
	{
		WriteIndentedText(buffer, level, "{\n");
		WriteSampleLines(buffer, level + 1, track->SampleAt(0, type), track->NumSamples(type));
		WriteIndentedText(buffer, level, "}\n");
	}
}

void WriteFlexAnimationsText(CUtlByteBuffer &buffer, int level, CChoreoEvent *event)
{
	if (event->NumFlexAnimationTracks() == 0)
		return;
	// Marks the sample times as times and not fractions, so the reader takes them with a scale of
	// 1.
	WriteIndentedText(buffer, level, "flexanimations samples_use_time\n");
	WriteIndentedText(buffer, level, "{\n");
	for (int i = 0; i < event->NumFlexAnimationTracks(); ++i)
		WriteFlexTrackText(buffer, level + 1, event->FlexAnimationTrackAt(i));
	WriteIndentedText(buffer, level, "}\n");
}

void WriteEventText(CUtlByteBuffer &buffer, int level, CChoreoEvent *event)
{
	// The mark decides alone. WriteTextFile sets it on everything beforehand, while the other two
	// writers go by the marks they find.
	if (!event->IsMarkedForSave())
		return;
	WriteIndentedText(buffer, level, "event %s \"%s\"\n", EventTypeName(event->EventType()), event->Name());
	WriteIndentedText(buffer, level, "{\n");
	const int inner = level + 1;
	// Written ahead of the ramp and track blocks; a reader that scales track samples by the
	// duration needs the times first.
	WriteIndentedText(buffer, inner, "time %f %f\n", event->StartTime(), event->EndTime());
	WriteIndentedText(buffer, inner, "param \"%s\"\n", event->Parameters());
	// The first parameter string is written even when empty, the second only when it has text.
	// Most keys below are likewise left out when they hold nothing to store.
	if (event->Parameters2()[0])
		WriteIndentedText(buffer, inner, "param2 \"%s\"\n", event->Parameters2());
	WriteEventRampText(buffer, inner, event);
	if (event->Pitch())
		WriteIndentedText(buffer, inner, "pitch \"%i\"\n", event->Pitch());
	if (event->Yaw())
		WriteIndentedText(buffer, inner, "yaw \"%i\"\n", event->Yaw());
	if (event->HasResumeCondition())
		WriteIndentedText(buffer, inner, "resumecondition\n");
	if (event->LockBodyFacing())
		WriteIndentedText(buffer, inner, "lockbodyfacing\n");
	if (event->DistanceToTarget() > 0.0f)
		WriteIndentedText(buffer, inner, "distancetotarget %.2f\n", event->DistanceToTarget());
	if (event->ForceShortMovement())
		WriteIndentedText(buffer, inner, "forceshortmovement\n");
	if (event->SyncToFollowingGesture())
		WriteIndentedText(buffer, inner, "synctofollowinggesture\n");
	if (event->IsFixedLength())
		WriteIndentedText(buffer, inner, "fixedlength\n");

	if (event->NumRelativeTags() > 0)
	{
		WriteIndentedText(buffer, inner, "tags\n");
		WriteIndentedText(buffer, inner, "{\n");
		for (int i = 0; i < event->NumRelativeTags(); ++i)
		{
			CEventRelativeTag *tag = event->RelativeTagAt(i);
			WriteIndentedText(buffer, inner + 1, "\"%s\" %f\n", tag->Name(), tag->Fraction());
		}
		WriteIndentedText(buffer, inner, "}\n");
	}
	if (event->NumTimingTags() > 0)
	{
		WriteIndentedText(buffer, inner, "flextimingtags\n");
		WriteIndentedText(buffer, inner, "{\n");
		for (int i = 0; i < event->NumTimingTags(); ++i)
		{
			CFlexTimingTag *tag = event->TimingTagAt(i);
			// The lock is written for each tag; the binary form does not store it.
			WriteIndentedText(buffer, inner + 1, "\"%s\" %f %i\n", tag->Name(), tag->Fraction(), tag->IsLocked() ? 1 : 0);
		}
		WriteIndentedText(buffer, inner, "}\n");
	}
	for (int type = 0; type < NUM_ABS_TAG_TYPES; ++type)
	{
		// One block per kind that has tags, with the kind's name on the header line so the reader
		// knows where the entries belong.
		if (event->NumAbsoluteTags(type) == 0)
			continue;
		WriteIndentedText(buffer, inner, "absolutetags %s\n", AbsTagTypeName(type));
		WriteIndentedText(buffer, inner, "{\n");
		for (int i = 0; i < event->NumAbsoluteTags(type); ++i)
		{
			CEventAbsoluteTag *tag = event->AbsoluteTagAt(type, i);
			WriteIndentedText(buffer, inner + 1, "\"%s\" %f\n", tag->Name(), tag->Fraction());
		}
		WriteIndentedText(buffer, inner, "}\n");
	}
	// Filled by the call in the condition, and used only when that call answers true.
	float sequenceDuration;
	if (event->EventType() == CChoreoEvent::GESTURE && event->GestureSequenceDuration(sequenceDuration))
		WriteIndentedText(buffer, inner, "sequenceduration %f\n", sequenceDuration);
	if (event->IsUsingRelativeTag())
		WriteIndentedText(buffer, inner, "relativetag \"%s\" \"%s\"\n", event->RelativeTagName(),
			event->RelativeTagWavName());
	WriteFlexAnimationsText(buffer, inner, event);
	if (event->EventType() == CChoreoEvent::LOOP)
		WriteIndentedText(buffer, inner, "loopcount \"%i\"\n", event->LoopCount());
	if (event->EventType() == CChoreoEvent::SPEAK)
	{
		WriteIndentedText(buffer, inner, "cctype \"%s\"\n", CaptionTypeName(event->CaptionType()));
		WriteIndentedText(buffer, inner, "cctoken \"%s\"\n", event->CaptionToken());
		// The same condition as for flag 1 in the binary form: with captions disabled, the
		// combined-file mark is not stored.
		if (event->CaptionType() != CChoreoEvent::CC_DISABLED && event->IsUsingCombinedFile())
			WriteIndentedText(buffer, inner, "cc_usingcombinedfile\n");
		if (event->CombinedUsesGender())
			WriteIndentedText(buffer, inner, "cc_combinedusesgender\n");
		if (event->NoCaptionAttenuation())
			WriteIndentedText(buffer, inner, "cc_noattenuate\n");
	}
	WriteIndentedText(buffer, level, "}\n");
}

void WriteChannelText(CUtlByteBuffer &buffer, int level, CChoreoChannel *channel)
{
	// An unmarked channel leaves out all of its events, whatever their own marks say. Actors do
	// the same with their channels.
	if (!channel->IsMarkedForSave())
		return;
	WriteIndentedText(buffer, level, "channel \"%s\"\n", channel->Name());
	WriteIndentedText(buffer, level, "{\n");
	for (int i = 0; i < channel->EventCount(); ++i)
		WriteEventText(buffer, level + 1, channel->EventAt(i));
	// Written only for the inactive state, after the events; an active channel has no such line.
	if (!channel->IsActive())
		WriteIndentedText(buffer, level + 1, "active \"0\"\n");
	WriteIndentedText(buffer, level, "}\n");
}

void WriteActorText(CUtlByteBuffer &buffer, int level, CChoreoActor *actor)
{
	if (!actor->IsMarkedForSave())
		return;
	WriteIndentedText(buffer, level, "actor \"%s\"\n", actor->Name());
	WriteIndentedText(buffer, level, "{\n");
	for (int i = 0; i < actor->ChannelCount(); ++i)
		WriteChannelText(buffer, level + 1, actor->ChannelAt(i));
	if (actor->FaceposerModel()[0])
		WriteIndentedText(buffer, level + 1, "faceposermodel \"%s\"\n", actor->FaceposerModel());
	if (!actor->IsActive())
		WriteIndentedText(buffer, level + 1, "active \"0\"\n");
	WriteIndentedText(buffer, level, "}\n\n");
}

// The whole buffer to a file opened with mode "wt"; false when it cannot be
// opened.
bool WriteTextBuffer(const char *path, CUtlByteBuffer &buffer)
{
	IFileSystem *fileSystem = g_pFullFileSystem;
	// Without a file system the handle is the invalid one, so that case and a failed open share
	// the same way out.
	FileHandle_t file = fileSystem ? fileSystem->Open(path, "wt") : FILESYSTEM_INVALID_HANDLE;
	if (file == FILESYSTEM_INVALID_HANDLE)
		return false;
	fileSystem->Write(buffer.Base(), buffer.TellMaxPut(), file);
	fileSystem->Close(file);
	return true;
}
} // namespace

bool CChoreoScene::WriteTextFile(const char *path)
{
	// Marks everything so that no event, channel or actor is skipped below. The marks stay set
	// after the write.
	MarkAllForSave(true);

	CUtlByteBuffer buffer(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	WriteIndentedText(buffer, 0, "// Choreo version 1\n");
	for (CChoreoEvent *event : m_Events)
	{
		// Events with an actor are passed over here because they are written inside their channel
		// further down; without the test they would appear twice.
		if (!event->Actor())
			WriteEventText(buffer, 0, event);
	}
	for (CChoreoActor *actor : m_Actors)
	{
		if (actor)
			WriteActorText(buffer, 0, actor);
	}
	if (m_szMapname[0])
		WriteIndentedText(buffer, 0, "mapname \"%s\"\n", m_szMapname);
	WriteSceneRampText(buffer, 0, this);
	if (m_ScaleSettings.Count() > 0)
	{
		WriteIndentedText(buffer, 0, "scalesettings\n");
		WriteIndentedText(buffer, 0, "{\n");
		for (const ScaleSetting_t &setting : m_ScaleSettings)
			WriteIndentedText(buffer, 1, "\"%s\" \"%i\"\n", setting.name, setting.value);
		WriteIndentedText(buffer, 0, "}\n");
	}
	WriteIndentedText(buffer, 0, "fps %i\n", m_nSceneFPS);
	WriteIndentedText(buffer, 0, "snap %s\n", m_bUseFrameSnap ? "on" : "off");
	return WriteTextBuffer(path, buffer);
}

// Writes the same event and actor blocks as WriteTextFile but leaves the marks alone, and puts out
// no map name, scene ramp, scale settings, fps or snap.
bool CChoreoScene::WriteMarkedText(const char *path)
{
	CUtlByteBuffer buffer(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	WriteIndentedText(buffer, 0, "// Choreo version 1\n");
	for (CChoreoEvent *event : m_Events)
	{
		if (!event->Actor())
			WriteEventText(buffer, 0, event);
	}
	for (CChoreoActor *actor : m_Actors)
	{
		if (actor)
			WriteActorText(buffer, 0, actor);
	}
	return WriteTextBuffer(path, buffer);
}

void CChoreoScene::ExportEvents(const char *path, const CUtlVector<CChoreoEvent *> &events)
{
	CUtlByteBuffer buffer(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	WriteIndentedText(buffer, 0, "// Choreo version 1:  <%i> Exported Events\n", events.Count());
	for (CChoreoEvent *event : events)
	{
		// Takes channel events only and writes them at the top level without their actor and
		// channel, so that ImportEvents can place them elsewhere. Events not marked for saving are
		// skipped inside WriteEventText.
		if (event && event->Actor())
			WriteEventText(buffer, 0, event);
	}
	WriteTextBuffer(path, buffer);
}

// ---------------------------------------------------------------------------
// Console dump

void CChoreoScene::Print()
{
	// Shared by global events at level 0 and channel events at level 2. It shows the times and
	// parameters only and ignores the marks, so the dump is not a complete scene text.
	auto printEvent = [this](int level, CChoreoEvent *event) {
		PrintIndented(level, "event %s \"%s\"\n", EventTypeName(event->EventType()), event->Name());
		PrintIndented(level, "{\n");
		PrintIndented(level + 1, "time %f %f\n", event->StartTime(), event->EndTime());
		PrintIndented(level + 1, "param \"%s\"\n", event->Parameters());
		if (event->Parameters2()[0])
			PrintIndented(level + 1, "param2 \"%s\"\n", event->Parameters2());
		PrintIndented(level, "}\n");
	};
	for (CChoreoEvent *event : m_Events)
	{
		if (!event->Actor())
			printEvent(0, event);
	}
	for (CChoreoActor *actor : m_Actors)
	{
		if (!actor)
			continue;
		PrintIndented(0, "actor \"%s\"\n", actor->Name());
		PrintIndented(0, "{\n");
		for (int c = 0; c < actor->ChannelCount(); ++c)
		{
			CChoreoChannel *channel = actor->ChannelAt(c);
			PrintIndented(1, "channel \"%s\"\n", channel->Name());
			PrintIndented(1, "{\n");
			for (int e = 0; e < channel->EventCount(); ++e)
				printEvent(2, channel->EventAt(e));
			PrintIndented(1, "}\n");
		}
		PrintIndented(0, "}\n\n");
	}
}
